#include "x_display.h"

#include <QStandardPaths>
#include <xcb/xcb.h>

XDisplay::XDisplay(const QString& size) : m_size(size) {}

XDisplay::~XDisplay() {
    if (!m_server) return;
    m_server->terminate();
    if (!m_server->waitForFinished(5000)) m_server->kill();
}

bool XDisplay::start() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return false;
    m_server = std::make_unique<QProcess>();
    m_server->setStandardErrorFile(QProcess::nullDevice());
    // -noreset: the resources set stay when the client that set them disconnects.
    m_server->start(xvfb, {"-displayfd", "1", "-screen", "0", m_size + "x24", "-nolisten", "tcp", "-noreset"});
    QByteArray out;
    while (!out.contains('\n') && m_server->waitForReadyRead(10000)) out += m_server->readAllStandardOutput();
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) return false;
    m_name = QStringLiteral(":%1").arg(number);
    return true;
}

bool XDisplay::setResources(const QByteArray& resources) {
    if (m_name.isEmpty()) return false;
    xcb_connection_t* connection = xcb_connect(m_name.toLatin1().constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_void_cookie_t cookie =
        xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                                    XCB_ATOM_STRING, 8, uint32_t(resources.size()), resources.constData());
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool done = error == nullptr;
    free(error);
    xcb_disconnect(connection);
    return done;
}
