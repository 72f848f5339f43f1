#pragma once
// Texts, colours and choices of the disruption card and tile.

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app_export.h"
#include "models/disruption.h"

// The colour that codes a notice's kind (cards, tiles and the station card's chips).
KOLVANE_APP_EXPORT QColor disruptionKindColor(DisruptionKind kind);
// "from …", "since …" or "until …" against `now`; none when there is nothing to say.
KOLVANE_APP_EXPORT std::optional<QString> disruptionTimeText(const Disruption& d, const QDateTime& now);
// Against timeSource()'s now.
KOLVANE_APP_EXPORT std::optional<QString> disruptionTimeText(const Disruption& d);

class KOLVANE_APP_EXPORT DisruptionCard {
public:
    DisruptionCard() = delete;
    static constexpr QRgb kPlannedAmber = 0xFFB45309;
    // Amber for planned works of a major or minor disruption, else the kind colour.
    static QColor accent(const Disruption& d);
    static QString category(const Disruption& d);
    static QStringList sortedLines(const Disruption& d);
    // "View line U1" for one line, "View lines" for several; empty without a button.
    static QString lineButtonLabel(const Disruption& d);
    // Compact form: title (lift outages only), description and time joined by " · ".
    static QString compactBody(const Disruption& d, const std::optional<QString>& time);
    static QString compactHeading(const Disruption& d);
    static QString showMoreLabel();
};

class KOLVANE_APP_EXPORT DisruptionTile {
public:
    DisruptionTile() = delete;
    // Amber for any planned works, else the kind colour.
    static QColor accent(const Disruption& d);
    static QString tag(const Disruption& d);
    // The tag, with " · " and the time text when there is one.
    static QString header(const Disruption& d, const std::optional<QString>& time);
    // The title without a leading list of the notice's own lines ("U1, U4: Kurzführung").
    static QString shortTitle(const Disruption& d);
    // The description up to its first line break, trimmed.
    static QString firstLine(const Disruption& d);
};

class KOLVANE_APP_EXPORT DisruptionCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Disruption disruption READ disruption WRITE setDisruption NOTIFY changed)
    // Read once, when the model is first given a notice; then only toggle() changes it.
    Q_PROPERTY(bool initiallyExpanded READ initiallyExpanded WRITE setInitiallyExpanded NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    // Whether the collapsed card leaves some of its text out (a title or body cut short, a
    // description past its lines): only the layout can tell, so the card's view says it.
    Q_PROPERTY(bool textCut READ textCut WRITE setTextCut NOTIFY changed)
    // A tap opens or closes the card: it is open, or it leaves text out.
    Q_PROPERTY(bool expandable READ expandable NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor kindColor READ kindColor NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString category READ category NOTIFY changed)
    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)
    Q_PROPERTY(QStringList badgeLines READ badgeLines NOTIFY changed)
    Q_PROPERTY(QString moreLines READ moreLines NOTIFY changed)
    Q_PROPERTY(QString time READ time NOTIFY changed)
    Q_PROPERTY(bool hasDescription READ hasDescription NOTIFY changed)
    Q_PROPERTY(bool showMore READ showMore NOTIFY changed)
    Q_PROPERTY(QString showMoreLabel READ showMoreLabel NOTIFY changed)
    Q_PROPERTY(QString lineButtonLabel READ lineButtonLabel NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool expandIcon READ expandIcon NOTIFY changed)
    Q_PROPERTY(QColor compactTint READ compactTint NOTIFY changed)
public:
    explicit DisruptionCardModel(QObject* parent = nullptr);

    Disruption disruption() const { return m_d; }
    void setDisruption(const Disruption& d);
    bool initiallyExpanded() const { return m_initiallyExpanded; }
    void setInitiallyExpanded(bool v);
    bool expanded() const { return m_expanded.value_or(m_initiallyExpanded); }
    bool textCut() const { return m_textCut; }
    // An open card shows everything, so what it says then is kept for when it closes again.
    void setTextCut(bool cut);
    bool expandable() const { return expanded() || m_textCut; }
    // Opens or closes the card; a card whose whole text shows does not react.
    Q_INVOKABLE void toggle();
    // The first of the sorted lines (the button's target).
    Q_INVOKABLE void openFirstLine() const;
    Q_INVOKABLE void openLine(const QString& line) const;

    QColor accent() const { return DisruptionCard::accent(m_d); }
    QColor kindColor() const { return disruptionKindColor(m_d.kind); }
    QString icon() const { return DisruptionKinds::icon(m_d.kind); }
    QString category() const { return DisruptionCard::category(m_d); }
    QStringList lines() const { return m_lines; }
    QStringList badgeLines() const { return m_lines.mid(0, 3); }
    QString moreLines() const;
    QString time() const { return m_time.value_or(QString()); }
    bool hasDescription() const { return !m_d.description.isEmpty(); }
    bool showMore() const { return !expanded() && m_textCut; }
    QString showMoreLabel() const { return DisruptionCard::showMoreLabel(); }
    QString lineButtonLabel() const { return DisruptionCard::lineButtonLabel(m_d); }
    QString heading() const { return DisruptionCard::compactHeading(m_d); }
    QString body() const { return DisruptionCard::compactBody(m_d, m_time); }
    bool expandIcon() const { return expandable(); }
    QColor compactTint() const;

signals:
    void changed();

private:
    void recompute();
    Disruption m_d;
    bool m_given = false;
    bool m_initiallyExpanded = false;
    std::optional<bool> m_expanded;
    bool m_textCut = false;
    QStringList m_lines;
    std::optional<QString> m_time;
};

class KOLVANE_APP_EXPORT DisruptionTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Disruption disruption READ disruption WRITE setDisruption NOTIFY changed)
    Q_PROPERTY(bool planned READ planned NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor boxTint READ boxTint NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QStringList badgeLines READ badgeLines NOTIFY changed)
    Q_PROPERTY(QString moreLines READ moreLines NOTIFY changed)
    Q_PROPERTY(QString shortTitle READ shortTitle NOTIFY changed)
    Q_PROPERTY(QString firstLine READ firstLine NOTIFY changed)
public:
    explicit DisruptionTileModel(QObject* parent = nullptr);
    Disruption disruption() const { return m_d; }
    void setDisruption(const Disruption& d);
    bool planned() const { return m_d.urgency() == 2; }
    QColor accent() const { return DisruptionTile::accent(m_d); }
    QColor boxTint() const;
    QString header() const { return DisruptionTile::header(m_d, m_time); }
    QStringList badgeLines() const { return m_lines.mid(0, 3); }
    QString moreLines() const;
    QString shortTitle() const { return DisruptionTile::shortTitle(m_d); }
    QString firstLine() const { return DisruptionTile::firstLine(m_d); }

signals:
    void changed();

private:
    void recompute();
    Disruption m_d;
    bool m_given = false;
    QStringList m_lines;
    std::optional<QString> m_time;
};
