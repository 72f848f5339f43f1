/*
 * Gives each screen test its own tile loader and empty cache folder over one fake tile server.
 * start() runs once, then begin() replaces whatever the previous test left.
 */
#include "screen_tiles.h"

#include "utils/hosts.h"
#include "widgets/map/tile_loader.h"

ScreenTiles::ScreenTiles() = default;

ScreenTiles::~ScreenTiles() {
    end();
    if (m_started) qunsetenv("KOLVANE_TILE_URL");
}

bool ScreenTiles::start() {
    if (!m_server.listen()) return false;
    m_tiles.install(m_server);
    qputenv("KOLVANE_TILE_URL", FakeTiles::urlTemplate(m_server).toUtf8());
    m_started = true;
    return true;
}

bool ScreenTiles::begin() {
    end();
    m_cache = std::make_unique<QTemporaryDir>();
    m_loader = std::make_unique<TileLoader>(Hosts::tileTemplate(), m_cache->path());
    TileLoader::setShared(m_loader.get());
    return m_cache->isValid() && m_loader->isUsable();
}

void ScreenTiles::end() {
    if (!m_loader && !m_cache) return;
    // The shared pointer is cleared before its loader is destroyed, and the loader goes before its
    // cache folder.
    TileLoader::setShared(nullptr);
    m_loader.reset();
    m_cache.reset();
}
