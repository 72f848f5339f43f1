// Which OpenGL renderers are software rasterizers, where Qt Quick's own software renderer
// draws instead.
#include <QtTest>

#include "render_backend.h"

// Checks RenderBackend::isSoftwareRasterizer() against renderer names as OpenGL drivers report
// them, one table row for each name, with no graphics context involved. A software name has to be
// found inside a longer one, as when zink wraps llvmpipe.
class TestRenderBackend : public QObject {
    Q_OBJECT
private slots:
    void softwareRasterizers_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("llvmpipe through zink") << "zink (llvmpipe (LLVM 15.0.6, 256 bits))" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("classic swrast") << "Software Rasterizer" << true;
        QTest::newRow("Windows without a driver") << "GDI Generic" << true;
        QTest::newRow("WSL on WARP") << "D3D12 (Microsoft Basic Render Driver)" << true;
        QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        // The hard case: a real GPU whose name mentions LLVM just as llvmpipe's does, so "LLVM"
        // alone must not decide.
        QTest::newRow("AMD") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)" << false;
        QTest::newRow("NVIDIA") << "NVIDIA GeForce GTX 1650/PCIe/SSE2" << false;
        QTest::newRow("virtual GPU") << "virgl (Mesa Intel(R) UHD Graphics 620)" << false;
        // An empty name is no evidence of software rendering.
        QTest::newRow("none") << "" << false;
    }
    void softwareRasterizers() {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(RenderBackend::isSoftwareRasterizer(renderer), software);
    }
};

QTEST_MAIN(TestRenderBackend)
#include "test_render_backend.moc"
