/*
 * Runs Xvfb and, if asked, openbox as child processes and hands out the environment through which
 * other programs reach them. start() puts one cookie into two files: the server's, written before
 * launch, and the clients', written once the display number is known. The display's name is set
 * last, and the window manager and the resource call refuse to work without it. XDisplays keeps
 * started displays by their settings.
 */
#include "x_display.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <xcb/xcb.h>

namespace {

// What `process` writes up to `text`, waiting up to 10 s at a time.
QByteArray readUntil(QProcess& process, const QByteArray& text) {
    // Also ends when the process does or when 10 s bring nothing new, and then returns what came
    // so far, so callers check the result themselves.
    QByteArray out = process.readAllStandardOutput();
    while (!out.contains(text) && process.waitForReadyRead(10000)) out += process.readAllStandardOutput();
    return out;
}

bool addCookie(const QString& file, const QString& display, const QByteArray& cookie) {
    QProcess xauth;
    xauth.setStandardErrorFile(QProcess::nullDevice());
    xauth.start(QStringLiteral("xauth"), {QStringLiteral("-q"), QStringLiteral("-f"), file, QStringLiteral("add"), display,
                                          QStringLiteral("MIT-MAGIC-COOKIE-1"), QString::fromLatin1(cookie)});
    return xauth.waitForFinished(10000) && xauth.exitStatus() == QProcess::NormalExit && xauth.exitCode() == 0;
}

// Asks first and kills after 5 s; the last wait lets the child be gone before its QProcess is
// destroyed. Does nothing for a process that was never made.
void end(std::unique_ptr<QProcess>& process) {
    if (!process) return;
    process->terminate();
    if (!process->waitForFinished(5000)) process->kill();
    process->waitForFinished(1000);
    process.reset();
}

}  // namespace

XDisplay::XDisplay(const QString& size, const QStringList& arguments) : m_size(size), m_arguments(arguments) {}

XDisplay::~XDisplay() {
    // The window manager goes first, while the server it is connected to still runs.
    end(m_windowManager);
    end(m_server);
}

bool XDisplay::start() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || !m_dir.isValid()) return false;
    // Four 32-bit words give 16 random bytes, kept as 32 hex digits because xauth takes them in
    // that form.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    m_cookie = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    // The server takes every cookie of its file, whatever display the entry names.
    if (!addCookie(m_dir.filePath(QStringLiteral("server")), QStringLiteral(":0"), m_cookie)) return false;
    m_server = std::make_unique<QProcess>();
    m_server->setStandardErrorFile(QProcess::nullDevice());
    // -noreset: the resources set stay when the client that set them disconnects.
    m_server->start(xvfb, QStringList{"-displayfd", "1", "-auth", m_dir.filePath(QStringLiteral("server")), "-screen",
                                      "0", m_size + "x24", "-nolisten", "tcp", "-noreset"} +
                              m_arguments);
    bool ok = false;
    // Reading up to the newline makes sure the number is whole: the "1" of "12\n" would convert
    // too. If the server ended without a word, the empty text fails to convert.
    const int number = readUntil(*m_server, "\n").trimmed().toInt(&ok);
    if (!ok) return false;
    const QString name = QStringLiteral(":%1").arg(number);
    if (!addCookie(m_dir.filePath(QStringLiteral("auth")), name, m_cookie)) return false;
    m_name = name;
    return true;
}

bool XDisplay::startWindowManager() {
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (m_name.isEmpty() || openbox.isEmpty()) return false;
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(environment());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    // The startup command inherits openbox's standard output, so its word can be read here as the
    // sign that openbox is up.
    m_windowManager->start(openbox, {"--sm-disable", "--startup", "echo managing"});
    return readUntil(*m_windowManager, "managing\n").contains("managing");
}

QProcessEnvironment XDisplay::environment(QProcessEnvironment env) const {
    env.insert(QStringLiteral("DISPLAY"), m_name);
    // Clients get the file whose entry names this display; they look their cookie up by display,
    // and the server's own file says ":0" whatever the number.
    env.insert(QStringLiteral("XAUTHORITY"), m_dir.filePath(QStringLiteral("auth")));
    return env;
}

bool XDisplay::setResources(const QByteArray& resources) {
    if (m_name.isEmpty()) return false;
    static char kind[] = "MIT-MAGIC-COOKIE-1";
    // xcb wants the raw 16 bytes, not the hex text. `auth` only points at `kind` and `cookie`, so
    // both must live until the connection is made.
    QByteArray cookie = QByteArray::fromHex(m_cookie);
    xcb_auth_info_t auth{int(sizeof kind - 1), kind, int(cookie.size()), cookie.data()};
    xcb_connection_t* connection = xcb_connect_to_display_with_auth_info(m_name.toLatin1().constData(), &auth, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        // A connection in error is still an allocated object and has to be released.
        if (connection) xcb_disconnect(connection);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_void_cookie_t done =
        xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                                    XCB_ATOM_STRING, 8, uint32_t(resources.size()), resources.constData());
    // Waits for the server's verdict, so the property is in place before the connection closes; no
    // error object means success.
    xcb_generic_error_t* error = xcb_request_check(connection, done);
    const bool set = error == nullptr;
    free(error);
    xcb_disconnect(connection);
    return set;
}

const XDisplay* XDisplays::get(const QString& size, const QStringList& arguments, bool windowManager) {
    // A new key starts with an empty pointer, and a failed start puts it back to empty. The map
    // owns the display, so the returned pointer holds only as long as this object.
    std::unique_ptr<XDisplay>& display = m_displays[{size, arguments, windowManager}];
    if (!display) {
        display = std::make_unique<XDisplay>(size, arguments);
        if (!display->start() || (windowManager && !display->startWindowManager())) {
            display.reset();
            return nullptr;
        }
    }
    return display.get();
}

QProcessEnvironment childEnvironment(QProcessEnvironment env, const QStringList& unset, const QStringList& settings) {
    for (const QString& name : unset) env.remove(name);
    // Only the first "=" separates: "A=b=c" sets A to "b=c". As removal comes first, a name in
    // both lists ends up set.
    for (const QString& setting : settings) env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    return env;
}
