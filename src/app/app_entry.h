#ifndef KOLVANE_APP_ENTRY_H
#define KOLVANE_APP_ENTRY_H
/* What a host needs of the application module: a plain C interface, the same for the
 * Windows and the Linux host. A host describes the module's files (KolvaneProject),
 * creates an engine from them, hands the engine to a view controller of a physical size,
 * embeds the controller's view, shows its window on the first frame and releases the
 * controller at the end, which shuts the engine down. */

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(KOLVANE_APP_BUILD)
#define KOLVANE_ENTRY __declspec(dllexport)
#else
#define KOLVANE_ENTRY __declspec(dllimport)
#endif
#else
#define KOLVANE_ENTRY __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Paths are wide on Windows, UTF-8 elsewhere. */
#if defined(_WIN32)
typedef wchar_t KolvanePathChar;
#else
typedef char KolvanePathChar;
#endif

typedef struct KolvaneProject {
    const KolvanePathChar* assets_path;   /* the asset folder */
    const KolvanePathChar* icu_data_path; /* the ICU data file */
    const KolvanePathChar* module_path;   /* the application module */
    const char* entry_point;              /* NULL or "": the module's default entry */
    const char* const* arguments;         /* UTF-8, without the program name */
    int argument_count;
    int options[3];
} KolvaneProject;

typedef struct KolvaneEngine_* KolvaneEngine;
typedef struct KolvaneViewController_* KolvaneViewController;
typedef struct KolvaneView_* KolvaneView;
typedef struct KolvanePluginRegistrar_* KolvanePluginRegistrar;

typedef void (*KolvaneFrameCallback)(void* user_data);

/* An engine from the project (copied), or NULL. */
KOLVANE_ENTRY KolvaneEngine kolvane_engine_create(const KolvaneProject* project);
/* A view controller of width x height physical pixels that owns `engine` from now on,
 * also when it fails (NULL). */
KOLVANE_ENTRY KolvaneViewController kolvane_view_controller_create(int width, int height, KolvaneEngine engine);
KOLVANE_ENTRY KolvaneEngine kolvane_view_controller_engine(KolvaneViewController controller);
KOLVANE_ENTRY KolvaneView kolvane_view_controller_view(KolvaneViewController controller);
/* Windows: the view's HWND; elsewhere its QWindow. */
KOLVANE_ENTRY void* kolvane_view_native_window(KolvaneView view);
/* Runs `callback` once after the engine's next frame, also when its view is hidden (then
 * once the scene is ready to draw). It may run on another thread. False: not registered. */
KOLVANE_ENTRY int kolvane_engine_on_next_frame(KolvaneEngine engine, KolvaneFrameCallback callback, void* user_data);
KOLVANE_ENTRY void kolvane_view_controller_redraw(KolvaneViewController controller);
/* Offers a top-level window message; nonzero: handled, with *result the answer. */
KOLVANE_ENTRY int kolvane_view_controller_offer_message(KolvaneViewController controller, void* window,
                                                       unsigned message, uintptr_t wparam, intptr_t lparam,
                                                       intptr_t* result);
KOLVANE_ENTRY void kolvane_engine_reload_fonts(KolvaneEngine engine);
/* The registrar of a running engine for the plug-in registered under `name`, or NULL. */
KOLVANE_ENTRY KolvanePluginRegistrar kolvane_engine_registrar(KolvaneEngine engine, const char* name);
/* The DPI of a monitor (Windows: an HMONITOR; NULL: the primary one). */
KOLVANE_ENTRY unsigned kolvane_monitor_dpi(void* monitor);
/* Binds the module's own output streams again after the process's standard streams changed. */
KOLVANE_ENTRY void kolvane_rebind_standard_streams(void);
/* Releases the controller and thereby its engine. */
KOLVANE_ENTRY void kolvane_view_controller_release(KolvaneViewController controller);
/* The module's event loop, for a host without one: runs until the application ends and
 * returns its exit code. */
KOLVANE_ENTRY int kolvane_run_loop(void);

/* The whole start-up in one call: --self-test opens the window and quits after the first
 * frame. Returns the exit code. */
KOLVANE_ENTRY int kolvaneRun(int argc, char** argv);

#ifdef __cplusplus
}
#endif

#endif
