#pragma once
// Base-map tiles for a test that shows a map: a fake tile server the application's tile
// address points at for the whole test case, and for each test function a fresh tile cache
// with the shared loader over it, so that no test function sees another's tiles.

#include <QTemporaryDir>
#include <memory>

#include "fake_server.h"

class TileLoader;

class ScreenTiles {
public:
    ScreenTiles();
    ScreenTiles(const ScreenTiles&) = delete;
    ScreenTiles& operator=(const ScreenTiles&) = delete;
    ~ScreenTiles();

    // In initTestCase: starts the server and points KOLVANE_TILE_URL at it; false when the
    // server cannot listen.
    bool start();
    // In init: a fresh cache and the shared loader over it; false when the loader cannot use
    // the cache.
    bool begin();
    // In cleanup, after the application has stopped: the loader unshared, the cache removed.
    void end();

    FakeTiles& tiles() { return m_tiles; }
    FakeOperatorServer& server() { return m_server; }
    TileLoader* loader() const { return m_loader.get(); }

private:
    FakeOperatorServer m_server;
    FakeTiles m_tiles;
    std::unique_ptr<QTemporaryDir> m_cache;
    std::unique_ptr<TileLoader> m_loader;
    bool m_started = false;
};
