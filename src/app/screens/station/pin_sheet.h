#pragma once
// The one place where widget pins are made: a sheet over a station's lines as chips, in
// the station's line order. The chosen lines keep the order they were chosen in (a pin's id
// follows it); the station's pins already saved are listed with a delete button each.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "models/station.h"
#include "services/favorites_store.h"

class KOLVANE_APP_EXPORT PinSheet {
public:
    PinSheet() = delete;
    // The station's lines, first occurrences in the station's order.
    static QStringList chips(const Station& station);
    static WidgetPin pinOf(const Station& station, const QStringList& chosen);
    // "Save all lines", "Save 1 line", "Save 2 lines" / "2 Linie(n) hinterlegen".
    static QString saveLabel(qsizetype chosen);
    // “Label” saved for widgets / „Label“ für Widgets hinterlegt.
    static QString snackText(const WidgetPin& pin);
    // "All lines" or the pin's lines joined with ", ".
    static QString rowText(const WidgetPin& pin);
    static QList<WidgetPin> pinsOf(const QList<WidgetPin>& pins, int diva);
    // Adds the pin (an equal one is replaced and the new one goes last) and confirms it.
    static void save(FavoritesStore* store, const WidgetPin& pin);
};

class KOLVANE_APP_EXPORT PinSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Station station READ station WRITE setStation NOTIFY changed)
    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)
    Q_PROPERTY(QStringList selected READ selected NOTIFY changed)
    // Maps of key and text, one per saved pin of this station, in stored order.
    Q_PROPERTY(QVariantList existing READ existing NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit PinSheetModel(QObject* parent = nullptr);
    explicit PinSheetModel(FavoritesStore* favorites, QObject* parent = nullptr);

    Station station() const { return m_station; }
    // A new station starts with nothing chosen.
    void setStation(const Station& station);
    QStringList lines() const { return PinSheet::chips(m_station); }
    QStringList selected() const { return m_selected; }
    QVariantList existing() const;
    QString saveLabel() const { return PinSheet::saveLabel(m_selected.size()); }
    QVariantMap texts() const;

    Q_INVOKABLE void toggle(const QString& line);
    Q_INVOKABLE bool isSelected(const QString& line) const { return m_selected.contains(line); }
    // Saves the pin with the chosen lines (all lines when none) and shows the snack.
    Q_INVOKABLE void save();
    Q_INVOKABLE void removeExisting(int index);

signals:
    void changed();

private:
    void watch();
    QPointer<FavoritesStore> m_favorites;
    Station m_station;
    QStringList m_selected;
};

class KOLVANE_APP_EXPORT WidgetHowToModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString body READ body NOTIFY changed)
public:
    explicit WidgetHowToModel(QObject* parent = nullptr);
    static QString body();

signals:
    void changed();
};
