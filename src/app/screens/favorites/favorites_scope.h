#pragma once
// The services the favourites area reads from the running application's scope.

#include <memory>

#include "app_export.h"

class Clock;
class DepartureService;
class DisruptionStore;
class FavoritesStore;
class LocationService;
class ShellController;
class StationRepository;

struct KOLVANE_APP_EXPORT FavoritesScope {
    FavoritesStore* favorites = nullptr;
    LocationService* location = nullptr;
    DisruptionStore* disruptions = nullptr;
    DepartureService* departures = nullptr;
    ShellController* shell = nullptr;
    std::shared_ptr<const StationRepository> repository;
    Clock* clock = nullptr;

    // From AppScope::current(); empty members for what it does not provide.
    static FavoritesScope fromApp();
};
