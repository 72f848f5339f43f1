#pragma once
// A position source the test drives: it answers requests when told to, or at once when set up so.

#include <QGeoPositionInfoSource>
#include <optional>

class FakePositionSource : public QGeoPositionInfoSource {
    Q_OBJECT
public:
    explicit FakePositionSource(QObject* parent = nullptr) : QGeoPositionInfoSource(parent) {}

    PositioningMethods methods = AllPositioningMethods;
    QGeoPositionInfo last;
    int requests = 0;
    bool updating = false;
    Error lastError = NoError;
    // Answers given from inside requestUpdate(), as some platform sources do (the Windows
    // one reports a refused access that way).
    std::optional<Error> failWhenRequested;
    std::optional<QGeoPositionInfo> fixWhenRequested;

    void setUpdateInterval(int msec) override { QGeoPositionInfoSource::setUpdateInterval(msec); }
    QGeoPositionInfo lastKnownPosition(bool = false) const override { return last; }
    PositioningMethods supportedPositioningMethods() const override { return methods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return lastError; }
    void startUpdates() override { updating = true; }
    void stopUpdates() override { updating = false; }
    void requestUpdate(int) override {
        ++requests;
        if (failWhenRequested) fail(*failWhenRequested);
        else if (fixWhenRequested) emit positionUpdated(*fixWhenRequested);
    }

    static QGeoPositionInfo at(double lat, double lon) {
        return QGeoPositionInfo(QGeoCoordinate(lat, lon), QDateTime::currentDateTimeUtc());
    }
    void deliver(double lat, double lon) { emit positionUpdated(at(lat, lon)); }
    void fail(Error error) {
        lastError = error;
        emit errorOccurred(error);
    }
};
