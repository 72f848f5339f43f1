#pragma once
// An X server of a test's own, of the screen size the test needs: Xvfb picks a free display
// number itself (many tests start at once) and says which once it accepts connections; it
// listens on no TCP port and goes away with this object.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <memory>

class XDisplay {
public:
    // `size` as Xvfb takes it: "2000x2000".
    explicit XDisplay(const QString& size);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // False when Xvfb is not installed or did not start within 10 s.
    bool start();
    // ":N" once started.
    QString name() const { return m_name; }
    // Sets the server's resource database, as a desktop does at log-in (for example
    // "Xft.dpi:\t144\n", how a HiDPI desktop sets its scale); false when it could not.
    bool setResources(const QByteArray& resources);

private:
    QString m_size;
    QString m_name;
    std::unique_ptr<QProcess> m_server;
};
