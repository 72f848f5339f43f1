/*
 * Copies the service pointers of the current application scope into one value, or returns the
 * struct with its empty defaults when no scope is current.
 */
#include "screens/favorites/favorites_scope.h"

#include "app_scope.h"

FavoritesScope FavoritesScope::fromApp() {
    FavoritesScope out;
    AppScope* scope = AppScope::current();
    if (!scope) return out;
    out.favorites = scope->favorites();
    out.location = scope->location();
    out.disruptions = scope->disruptions();
    out.departures = scope->departures();
    out.shell = scope->shell();
    out.repository = scope->repository();
    out.clock = scope->clock();
    return out;
}
