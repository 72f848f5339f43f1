/*
 * Hands each native plug-in its own registrar from the running engine. A missing registrar is
 * reported to the debugger output and does not stop the next plug-in.
 */
#include "native_plugins.h"

#include <windows.h>

namespace {

void RegisterOne(KolvaneEngine engine, const char* name, void (*entry)(KolvanePluginRegistrar)) {
    KolvanePluginRegistrar registrar = kolvane_engine_registrar(engine, name);
    if (!registrar) {
        OutputDebugStringA("kolvane: no registrar for plug-in ");
        OutputDebugStringA(name);
        OutputDebugStringA(", skipped\n");
        return;
    }
    // The entry is called only with a registrar that is not null.
    entry(registrar);
}

}  // namespace

void RegisterNativePlugins(KolvaneEngine engine) {
    RegisterOne(engine, KOLVANE_GEOLOCATION_PLUGIN_NAME, kolvane_geolocation_plugin_register);
    RegisterOne(engine, KOLVANE_LINKS_PLUGIN_NAME, kolvane_links_plugin_register);
}
