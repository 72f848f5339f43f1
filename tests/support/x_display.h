#pragma once
// An X server of a test's own, of the screen size the test needs: Xvfb picks a free display
// number itself (many tests start at once) and says which once it accepts connections. It
// listens on no TCP port, admits only the holders of a fresh cookie of its own and goes away
// with this object, together with the window manager started on it.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <tuple>

class XDisplay {
public:
    // `size` as Xvfb takes it ("2000x2000"); `arguments` are Xvfb's own besides
    // ("-extension", "GLX": a server without GLX).
    explicit XDisplay(const QString& size, const QStringList& arguments = {});
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // False when Xvfb is not installed or did not start within 10 s.
    bool start();
    // openbox on this display, as a desktop frames its windows; true once it manages the
    // screen.
    bool startWindowManager();
    // ":N" once started.
    QString name() const { return m_name; }
    // `env` with this display and its cookie, for a program to be started on it.
    QProcessEnvironment environment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const;
    // Sets the server's resource database, as a desktop does at log-in (for example
    // "Xft.dpi:\t144\n", how a HiDPI desktop sets its scale); false when it could not.
    bool setResources(const QByteArray& resources);

private:
    QString m_size;
    QStringList m_arguments;
    QString m_name;
    QByteArray m_cookie;  // hex
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
};

// X servers started on first use and kept for the cases that share one: one per screen size,
// set of Xvfb's arguments and whether a window manager runs on it.
class XDisplays {
public:
    // Null when the server or its window manager did not start; the next call tries again.
    const XDisplay* get(const QString& size, const QStringList& arguments = {}, bool windowManager = false);

private:
    std::map<std::tuple<QString, QStringList, bool>, std::unique_ptr<XDisplay>> m_displays;
};

// `env` without the variables named in `unset`, then with `settings` ("NAME=value") set: a
// child's environment that the caller's own renderer or scale settings do not leak into.
QProcessEnvironment childEnvironment(QProcessEnvironment env, const QStringList& unset, const QStringList& settings);
