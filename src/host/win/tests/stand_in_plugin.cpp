// A native plug-in that only says it was registered.
#include "native_plugins.h"
#include "stand_in_log.h"

#if defined(KOLVANE_GEOLOCATION_BUILD)
extern "C" void kolvane_geolocation_plugin_register(KolvanePluginRegistrar registrar) {
    StandInLog("plugin_register geolocation %p", static_cast<void*>(registrar));
}
#else
extern "C" void kolvane_links_plugin_register(KolvanePluginRegistrar registrar) {
    StandInLog("plugin_register links %p", static_cast<void*>(registrar));
}
#endif
