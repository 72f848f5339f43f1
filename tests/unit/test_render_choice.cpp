// Which renderer draws, from what the platform says of itself: the rule as a table of
// platforms, switches, X servers and Windows adapters.
#include <QtTest>

#include "render_choice.h"

using RenderChoice::Inputs;
using RenderChoice::XServer;

namespace {

// X servers as they answer.
XServer xvfb() { return {.local = true, .glx = true}; }
// Fields not named here keep their defaults, so each of these servers differs from the others only
// in what it lists.
XServer xorgOnGpu() { return {.local = true, .glx = true, .dri3 = true, .dri2 = true}; }
XServer xorgOldDriver() { return {.local = true, .glx = true, .dri2 = true}; }
// Offers neither DRI2 nor DRI3; its own GLX has to be enough to count as direct rendering.
XServer nvidia() { return {.local = true, .glx = true, .nvidiaGlx = true}; }

// Fills in the platform and the server's answers only. Switches and environment settings stay
// unset, so a test row adds just the one it is about.
Inputs onX(XServer server) {
    Inputs inputs;
    inputs.platform = QStringLiteral("xcb");
    inputs.x = server;
    return inputs;
}

// An empty optional stands for a machine on which no adapter is listed at all.
Inputs onWindows(std::optional<DisplayAdapter> adapter) {
    Inputs inputs;
    inputs.platform = QStringLiteral("windows");
    inputs.adapter = adapter;
    return inputs;
}

// The fields are vendor, device and flags, in the order softwareAdapters() uses them below.
constexpr DisplayAdapter kWarp{0x1414, 0x8c, 0x2};
constexpr DisplayAdapter kIntel{0x8086, 0x9bc4, 0};

}  // namespace

// Lets Inputs travel through the test table, which stores its values as QVariant. The macro must
// stand outside any namespace, hence after the unnamed one has closed.
Q_DECLARE_METATYPE(RenderChoice::Inputs)

class TestRenderChoice : public QObject {
    Q_OBJECT
private slots:
    // The two answers are separate because software may draw without being asked for. The rows
    // hold three combinations: ask and draw in software, neither, or software drawing with nothing
    // to ask. Asking without software drawing does not occur.
    void choice_data() {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<bool>("askSoftware");    // the module asks for the software renderer
        QTest::addColumn<bool>("softwareDraws");  // what choose() answers

        QTest::newRow("Xvfb: GLX without direct rendering") << onX(xvfb()) << true << true;
        QTest::newRow("Xorg on a GPU") << onX(xorgOnGpu()) << false << false;
        QTest::newRow("a driver with DRI2 only") << onX(xorgOldDriver()) << false << false;
        QTest::newRow("NVIDIA's own GLX") << onX(nvidia()) << false << false;
        QTest::newRow("no GLX at all") << onX({.local = true}) << true << true;
        // A copy of the GPU server with only the local flag changed, so the distance to the
        // display alone turns the answer.
        XServer remote = xorgOnGpu();
        remote.local = false;
        QTest::newRow("a remote display, even on a GPU") << onX(remote) << true << true;
        {
            // onX() always stores a server, so it is emptied again. A server that was not asked is
            // different from one that answered without GLX: with no answer there is no reason to
            // leave the default.
            Inputs unasked = onX({});
            unasked.x.reset();
            QTest::newRow("the server not asked") << unasked << false << false;
        }
        {
            // The server could render directly, but without a GL integration Qt cannot make use of
            // it, so this setting outweighs the server's answers.
            Inputs none = onX(xorgOnGpu());
            none.xcbGlIntegration = QStringLiteral("none");
            QTest::newRow("Qt without OpenGL on X") << none << true << true;
            // GLX is left out on purpose. Without GLX the plain row above gives software; here
            // DRI3 together with the EGL integration is enough for the GPU.
            Inputs egl = onX({.local = true, .dri3 = true});
            egl.xcbGlIntegration = QStringLiteral("xcb_egl");
            QTest::newRow("EGL on a GPU needs no GLX") << egl << false << false;
        }
        // Mesa's own switches hold on a GPU too.
        for (const char* value : {"1", "true", "YES", "y"}) {
            // The spelling varies in case and length, so the value has to be read as a yes or no
            // and not compared with "1" alone.
            Inputs told = onX(xorgOnGpu());
            told.mesaAlwaysSoftware = QString::fromLatin1(value);
            QTest::addRow("LIBGL_ALWAYS_SOFTWARE=%s", value) << told << true << true;
        }
        for (const char* value : {"0", "false", ""}) {
            Inputs told = onX(xorgOnGpu());
            // A variable that is set to a negative or empty value must not count as switched on
            // just because it exists.
            told.mesaAlwaysSoftware = QString::fromLatin1(value);
            // The value goes into the row's name, so a failure shows which spelling was misread.
            QTest::addRow("LIBGL_ALWAYS_SOFTWARE=%s", value) << told << false << false;
        }
        for (const char* driver : {"llvmpipe", "softpipe", "swr"}) {
            Inputs told = onX(xorgOnGpu());
            told.galliumDriver = QString::fromLatin1(driver);
            QTest::addRow("GALLIUM_DRIVER=%s", driver) << told << true << true;
        }
        {
            // A driver override is not a sign of software by itself: zink draws through Vulkan,
            // here on the GPU.
            Inputs zink = onX(xorgOnGpu());
            zink.galliumDriver = QStringLiteral("zink");
            QTest::newRow("GALLIUM_DRIVER=zink, on the GPU") << zink << false << false;
        }

        // The user's choice stays, and the answer is what draws with it.
        {
            // The user has already chosen software, so there is nothing left to ask for, yet the
            // second answer must still report it.
            Inputs software = onX(xorgOnGpu());
            software.quickBackend = QStringLiteral("software");
            QTest::newRow("QT_QUICK_BACKEND=software on a GPU") << software << false << true;
            // On Xvfb the module would otherwise ask for software. An explicit backend stops that,
            // and the answer is then false because Qt Quick's own software renderer is not the one
            // drawing.
            Inputs opengl = onX(xvfb());
            opengl.rhiBackend = QStringLiteral("opengl");
            QTest::newRow("QSG_RHI_BACKEND=opengl on Xvfb") << opengl << false << false;
            Inputs rhi = onX(xvfb());
            rhi.quickBackend = QStringLiteral("rhi");
            QTest::newRow("QT_QUICK_BACKEND=rhi on Xvfb") << rhi << false << false;
            // Even a setup without any OpenGL does not override an explicit request for rhi.
            Inputs none = onX(xvfb());
            none.quickBackend = QStringLiteral("rhi");
            none.xcbGlIntegration = QStringLiteral("none");
            QTest::newRow("QT_QUICK_BACKEND=rhi without OpenGL") << none << false << false;
            // This object serves two rows. Each row copies it when it is added, so setting
            // quickBackend afterwards changes only the second row, which therefore carries both
            // settings. Offscreen, the rhi backend choice alone does not lead away from software,
            // while quickBackend does.
            Inputs offscreen;
            offscreen.platform = QStringLiteral("offscreen");
            offscreen.rhiBackend = QStringLiteral("opengl");
            QTest::newRow("QSG_RHI_BACKEND=opengl offscreen: software anyway") << offscreen << false << true;
            offscreen.quickBackend = QStringLiteral("rhi");
            QTest::newRow("QT_QUICK_BACKEND=rhi offscreen") << offscreen << false << false;
            Inputs windows = onWindows(kWarp);
            windows.rhiBackend = QStringLiteral("d3d11");
            QTest::newRow("QSG_RHI_BACKEND=d3d11 on WARP") << windows << false << false;
        }

        // Platforms on which Qt Quick draws in software anyway: nothing to ask.
        for (const char* platform : {"offscreen", "minimal", "vnc", "linuxfb"}) {
            // Nothing but the platform name is set, so the name alone must lead to this answer.
            Inputs inputs;
            inputs.platform = QString::fromLatin1(platform);
            QTest::addRow("%s", platform) << inputs << false << true;
        }

        // Wayland: a GPU device, or Mesa can only rasterize in software.
        {
            // The next rows are copies of this one with a single change each: another platform
            // name, or Mesa's switch, which also wins over a GPU device here.
            Inputs gpu;
            gpu.platform = QStringLiteral("wayland");
            gpu.gpuDevice = true;
            QTest::newRow("Wayland with a GPU device") << gpu << false << false;
            Inputs egl = gpu;
            egl.platform = QStringLiteral("wayland-egl");
            QTest::newRow("wayland-egl with a GPU device") << egl << false << false;
            Inputs told = gpu;
            told.mesaAlwaysSoftware = QStringLiteral("1");
            QTest::newRow("Wayland, Mesa told software") << told << true << true;
            // gpuDevice keeps its default, which counts as no device found.
            Inputs none;
            none.platform = QStringLiteral("wayland");
            QTest::newRow("Wayland without a GPU device") << none << true << true;
        }

        // Windows: Direct 3D 11 on the adapter DXGI lists first.
        QTest::newRow("WARP") << onWindows(kWarp) << true << true;
        // The flag is cleared, so the ids have to be enough to recognise it.
        QTest::newRow("WARP without the flag") << onWindows(DisplayAdapter{0x1414, 0x8c, 0}) << true << true;
        QTest::newRow("Intel") << onWindows(kIntel) << false << false;
        // With nothing listed there is no hardware for Direct 3D to draw on, so software is asked
        // for, as with WARP.
        QTest::newRow("no adapter") << onWindows(std::nullopt) << true << true;

        // Elsewhere Qt Quick's own default stands.
        for (const char* platform : {"eglfs", "cocoa"}) {
            Inputs inputs;
            inputs.platform = QString::fromLatin1(platform);
            QTest::addRow("%s", platform) << inputs << false << false;
        }
    }
    void choice() {
        QFETCH(Inputs, inputs);
        QFETCH(bool, askSoftware);
        QFETCH(bool, softwareDraws);
        const RenderChoice::Choice choice = RenderChoice::decide(inputs);
        QCOMPARE(choice.askSoftware, askSoftware);
        QCOMPARE(choice.softwareDraws, softwareDraws);
        // The reason is a C string, and reading its first character checks that it is not empty.
        // Each decision has to explain itself, including those that leave the default alone.
        QVERIFY(*choice.why);
    }

    // What DXGI says of an adapter: WARP by its flag or by its ids; Microsoft's other
    // adapters and every GPU are not.
    void softwareAdapters_data() {
        QTest::addColumn<unsigned>("vendor");
        QTest::addColumn<unsigned>("device");
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<bool>("software");
        QTest::newRow("WARP") << 0x1414u << 0x8cu << 0x2u << true;
        QTest::newRow("WARP, ids only") << 0x1414u << 0x8cu << 0u << true;
        // The ids belong to none of the other rows, so the flag has to be enough without them.
        QTest::newRow("a software adapter by its flag") << 0x1234u << 0x1111u << 0x2u << true;
        // Shares WARP's vendor id but not its device id, so a match on the vendor alone would
        // wrongly catch it.
        QTest::newRow("Microsoft's Hyper-V video") << 0x1414u << 0x5353u << 0u << false;
        QTest::newRow("NVIDIA") << 0x10deu << 0x1f82u << 0u << false;
        QTest::newRow("AMD") << 0x1002u << 0x73ffu << 0u << false;
        // Flags are set but the software bit 0x2 is not, so the test has to look at that bit and
        // not at whether the flags are zero.
        QTest::newRow("a remote adapter flag only") << 0x8086u << 0x9bc4u << 0x1u << false;
    }
    void softwareAdapters() {
        QFETCH(unsigned, vendor);
        QFETCH(unsigned, device);
        QFETCH(unsigned, flags);
        QFETCH(bool, software);
        QCOMPARE(isSoftwareAdapter(DisplayAdapter{vendor, device, flags}), software);
    }

    // This process's own inputs, offscreen: nothing of X, Wayland or Windows is asked.
    void gathersOnlyWhatThePlatformNeeds() {
        // Reads the running process, so the test has to be started on the offscreen platform; on
        // another one the first comparison fails.
        const Inputs inputs = RenderChoice::gather();
        QCOMPARE(inputs.platform, QStringLiteral("offscreen"));
        // Three empty answers show that the probes of the other platforms were skipped, and
        // decide() has to manage with the platform name alone.
        QVERIFY(!inputs.x);
        QVERIFY(!inputs.gpuDevice);
        QVERIFY(!inputs.adapter);
        QVERIFY(RenderChoice::decide(inputs).softwareDraws);
    }
};

QTEST_MAIN(TestRenderChoice)
#include "test_render_choice.moc"
