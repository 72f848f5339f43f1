#pragma once
// The sheet that saves a station for the home-screen widgets: the user picks none, some
// or all of its lines (none means all) and saves the pin; the station's existing pins
// are listed and can be deleted. QML uses PinSheetModel; WidgetHowToModel holds the
// texts of the widget hint.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "models/station.h"
#include "services/favorites_store.h"

class KOLVANE_APP_EXPORT PinSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Station station READ station WRITE setStation NOTIFY changed)
    // The station's lines in line order.
    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)
    Q_PROPERTY(QStringList selected READ selected NOTIFY changed)
    // Maps of key and label, one per pin of this station.
    Q_PROPERTY(QVariantList existing READ existing NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit PinSheetModel(QObject* parent = nullptr);
    explicit PinSheetModel(FavoritesStore* favorites, QObject* parent = nullptr);

    Station station() const { return m_station; }
    void setStation(const Station& station);
    QStringList lines() const;
    QStringList selected() const { return m_selected; }
    QVariantList existing() const;
    // "All lines" or the chosen lines.
    QString summary() const;
    QVariantMap texts() const;

    Q_INVOKABLE void toggle(const QString& line);
    Q_INVOKABLE bool isSelected(const QString& line) const { return m_selected.contains(line); }
    // Saves the pin with the chosen lines (all lines when none is chosen).
    Q_INVOKABLE void save();
    Q_INVOKABLE void removeExisting(int index);

signals:
    void changed();

private:
    QList<WidgetPin> pinsOfStation() const;

    QPointer<FavoritesStore> m_favorites;
    Station m_station;
    QStringList m_selected;
};

class KOLVANE_APP_EXPORT WidgetHowToModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
public:
    explicit WidgetHowToModel(QObject* parent = nullptr);
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    QString title() const;
    QString body() const;

signals:
    void changed();

private:
    bool m_compact = false;
};
