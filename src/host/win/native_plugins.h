#pragma once
// The two native plug-ins' registration names and entries, as their libraries publish them.

#include "app_entry.h"

#if defined(KOLVANE_PLUGIN_BUILD)
#define KOLVANE_PLUGIN_ENTRY __declspec(dllexport)
#else
#define KOLVANE_PLUGIN_ENTRY __declspec(dllimport)
#endif

#define KOLVANE_GEOLOCATION_PLUGIN_NAME "KolvaneGeolocationPlugin"
#define KOLVANE_LINKS_PLUGIN_NAME "KolvaneLinksPlugin"

#ifdef __cplusplus
extern "C" {
#endif
#if !defined(KOLVANE_PLUGIN_BUILD) || defined(KOLVANE_GEOLOCATION_BUILD)
KOLVANE_PLUGIN_ENTRY void kolvane_geolocation_plugin_register(KolvanePluginRegistrar registrar);
#endif
#if !defined(KOLVANE_PLUGIN_BUILD) || defined(KOLVANE_LINKS_BUILD)
KOLVANE_PLUGIN_ENTRY void kolvane_links_plugin_register(KolvanePluginRegistrar registrar);
#endif
#ifdef __cplusplus
}
#endif

// Registers both plug-ins with `engine`, geolocation first; a plug-in without a registrar
// is skipped.
void RegisterNativePlugins(KolvaneEngine engine);
