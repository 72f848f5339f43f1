#pragma once
// A position source the test drives: it answers when told to, or at once when set up so.

#include <QGeoPositionInfoSource>
#include <functional>
#include <optional>

class FakePositionSource : public QGeoPositionInfoSource {
    Q_OBJECT
public:
    explicit FakePositionSource(QObject* parent = nullptr) : QGeoPositionInfoSource(parent) {}
    ~FakePositionSource() override { called("gone"); }

    // Sources started again after their stop, in this process: Qt's GeoClue2 plug-in crashes
    // on that, so the location service never does it.
    static inline int restartedAfterStop = 0;

    PositioningMethods methods = AllPositioningMethods;
    QGeoPositionInfo last;
    // Times the source was asked for positions (the stream started, or one position).
    int requests = 0;
    bool updating = false;
    bool stopped = false;
    Error lastError = NoError;
    // Answers given from inside startUpdates() and requestUpdate(), as some platform sources
    // do (the Windows one reports a refused access that way).
    std::optional<Error> failWhenRequested;
    std::optional<QGeoPositionInfo> fixWhenRequested;
    // Runs first in each call of the platform's interface ("methods", "last", "start",
    // "stop", "request") and as the source goes ("gone"), on the thread that calls: a test
    // holds a call there as a platform service that hangs would.
    std::function<void(const char* call)> onCall;

    void setUpdateInterval(int msec) override { QGeoPositionInfoSource::setUpdateInterval(msec); }
    QGeoPositionInfo lastKnownPosition(bool = false) const override {
        called("last");
        return last;
    }
    PositioningMethods supportedPositioningMethods() const override {
        called("methods");
        return methods;
    }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return lastError; }
    void startUpdates() override {
        called("start");
        if (stopped) ++restartedAfterStop;
        updating = true;
        answer();
    }
    void stopUpdates() override {
        called("stop");
        updating = false;
        stopped = true;
    }
    void requestUpdate(int) override {
        called("request");
        answer();
    }

    static QGeoPositionInfo at(double lat, double lon) {
        return QGeoPositionInfo(QGeoCoordinate(lat, lon), QDateTime::currentDateTimeUtc());
    }
    void deliver(double lat, double lon) { emit positionUpdated(at(lat, lon)); }
    void fail(Error error) {
        lastError = error;
        emit errorOccurred(error);
    }

private:
    void called(const char* call) const {
        if (onCall) onCall(call);
    }
    void answer() {
        ++requests;
        if (failWhenRequested) fail(*failWhenRequested);
        else if (fixWhenRequested) emit positionUpdated(*fixWhenRequested);
    }
};
