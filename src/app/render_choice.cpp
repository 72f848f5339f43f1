#include "render_choice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>

#if QT_CONFIG(xcb)
#include <sys/socket.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#endif

namespace RenderChoice {

namespace {

// Quiet unless asked for (QT_LOGGING_RULES="kolvane.renderer.debug=true").
Q_LOGGING_CATEGORY(lcRenderer, "kolvane.renderer", QtInfoMsg)

// Qt Quick 6.4 draws through no 3D API on these (their plug-ins lack RhiBasedRendering): the
// software renderer draws there unless the user asked Qt Quick for another backend.
bool drawsInSoftwareOnly(const QString& platform) {
    static const QStringList kSoftwareOnly{QStringLiteral("offscreen"), QStringLiteral("minimal"),
                                           QStringLiteral("vnc"), QStringLiteral("linuxfb")};
    return kSoftwareOnly.contains(platform);
}

// Mesa reads "1", "true", "yes" and "y", in any case, as on.
bool mesaOn(const QString& value) {
    static const QStringList kOn{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("y")};
    return kOn.contains(value.trimmed().toLower());
}

bool mesaInSoftware(const Inputs& inputs) {
    static const QStringList kRasterizers{QStringLiteral("llvmpipe"), QStringLiteral("softpipe"), QStringLiteral("swr")};
    return mesaOn(inputs.mesaAlwaysSoftware) || kRasterizers.contains(inputs.galliumDriver.trimmed().toLower());
}

Choice software(const char* why) { return {true, true, why}; }
Choice keep(const char* why) { return {false, false, why}; }

Choice onX(const Inputs& inputs) {
    if (mesaInSoftware(inputs)) return software("Mesa is told to rasterize in software");
    const QString integration = inputs.xcbGlIntegration.trimmed().toLower();
    // Qt Quick's OpenGL would abort at start: there is no OpenGL to draw with.
    if (integration == QLatin1String("none")) return software("Qt has no OpenGL on X");
    if (!inputs.x) return keep("the X server could not be asked");
    const XServer& x = *inputs.x;
    // Qt's EGL on X is the one way that needs no GLX.
    if (!x.glx && integration != QLatin1String("xcb_egl")) return software("the X server has no GLX");
    if (!x.local) return software("the X display is remote");
    if (!x.dri3 && !x.dri2 && !x.nvidiaGlx) return software("the X server renders on no GPU");
    return keep("the X server renders on a GPU");
}

}  // namespace

Choice decide(const Inputs& inputs) {
    if (!inputs.quickBackend.isEmpty() || !inputs.rhiBackend.isEmpty()) {
        // Qt Quick falls back to software on its own only where no backend was asked for
        // ("rhi" asks for its default way, through a 3D API).
        const bool software = inputs.quickBackend.isEmpty()
                                  ? drawsInSoftwareOnly(inputs.platform)
                                  : inputs.quickBackend == QLatin1String("software") ||
                                        inputs.quickBackend == QLatin1String("softwarecontext");
        return {false, software, "the user's choice"};
    }
    if (drawsInSoftwareOnly(inputs.platform)) return {false, true, "the platform draws in software only"};
    if (inputs.platform == QLatin1String("xcb")) return onX(inputs);
    if (inputs.platform.startsWith(QLatin1String("wayland"))) {
        // A compositor's buffers tell nothing of who rasterizes, and asking EGL loads the
        // driver: without a GPU device Mesa can only rasterize in software.
        if (mesaInSoftware(inputs)) return software("Mesa is told to rasterize in software");
        if (!inputs.gpuDevice) return software("no GPU device");
        return keep("a GPU device is there");
    }
    if (inputs.platform == QLatin1String("windows")) {
        // Direct 3D 11 would find no adapter to draw on.
        if (!inputs.adapter) return software("DXGI lists no adapter");
        if (isSoftwareAdapter(*inputs.adapter)) return software("Direct 3D draws on WARP");
        return keep("Direct 3D draws on a GPU");
    }
    return keep("Qt Quick's own default");
}

namespace {

// As Qt Quick reads it when its first window comes: a request made in code first, then the
// command line's --device=, then QMLSCENE_DEVICE and QT_QUICK_BACKEND.
QString requestedQuickBackend() {
    QString backend = QQuickWindow::sceneGraphBackend();
    const QStringList arguments = QCoreApplication::arguments();
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--device="))) {
            backend = argument.mid(9);
            break;
        }
    }
    if (backend.isEmpty()) backend = qEnvironmentVariable("QMLSCENE_DEVICE");
    if (backend.isEmpty()) backend = qEnvironmentVariable("QT_QUICK_BACKEND");
    return backend;
}

#if QT_CONFIG(xcb)
// Through the connection Qt has open: all four questions go out before the first answer is
// read, one round trip.
std::optional<XServer> askXServer() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection)) return std::nullopt;
    XServer server;
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    server.local = getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
                   address.ss_family == AF_UNIX;
    static constexpr const char* kNames[] = {"GLX", "DRI3", "DRI2", "NV-GLX"};
    bool* const offers[] = {&server.glx, &server.dri3, &server.dri2, &server.nvidiaGlx};
    xcb_query_extension_cookie_t cookies[std::size(kNames)];
    for (size_t i = 0; i < std::size(kNames); ++i)
        cookies[i] = xcb_query_extension(connection, uint16_t(std::strlen(kNames[i])), kNames[i]);
    for (size_t i = 0; i < std::size(kNames); ++i) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookies[i], nullptr);
        *offers[i] = reply && reply->present;
        std::free(reply);
    }
    return server;
}
#endif

bool hasGpuDevice() {
    const QDir dri(QStringLiteral("/dev/dri"));
    return !dri.entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty() ||
           QFile::exists(QStringLiteral("/dev/nvidiactl"));
}

}  // namespace

Inputs gather() {
    Inputs inputs;
    inputs.platform = QGuiApplication::platformName();
    inputs.quickBackend = requestedQuickBackend();
    inputs.rhiBackend = qEnvironmentVariable("QSG_RHI_BACKEND");
    inputs.mesaAlwaysSoftware = qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE");
    inputs.galliumDriver = qEnvironmentVariable("GALLIUM_DRIVER");
    inputs.xcbGlIntegration = qEnvironmentVariable("QT_XCB_GL_INTEGRATION");
    if (!inputs.quickBackend.isEmpty() || !inputs.rhiBackend.isEmpty()) return inputs;
#if QT_CONFIG(xcb)
    if (inputs.platform == QLatin1String("xcb")) inputs.x = askXServer();
#endif
    if (inputs.platform.startsWith(QLatin1String("wayland"))) inputs.gpuDevice = hasGpuDevice();
#if defined(_WIN32)
    if (inputs.platform == QLatin1String("windows")) {
        bool numbered = false;
        const int index = qEnvironmentVariableIntValue("QT_D3D_ADAPTER_INDEX", &numbered);
        DisplayAdapter adapter;
        if (displayAdapter(numbered && index > 0 ? unsigned(index) : 0u, &adapter)) inputs.adapter = adapter;
    }
#endif
    return inputs;
}

bool apply() {
    const Choice choice = decide(gather());
    if (choice.askSoftware) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCDebug(lcRenderer, "%s draws: %s", choice.softwareDraws ? "the software renderer" : "a 3D API", choice.why);
    return choice.softwareDraws;
}

}  // namespace RenderChoice
