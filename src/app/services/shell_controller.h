#pragma once
// Which of the five home tabs is selected. The navigation bar sets it; screens switch
// tabs through it and compare `index` with their own tab to know whether they show.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class KOLVANE_APP_EXPORT ShellController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ShellController comes from the application scope")
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
public:
    enum Tab { Map = 0, Route = 1, Lines = 2, Favorites = 3, Disruptions = 4 };
    Q_ENUM(Tab)
    static constexpr int kTabCount = 5;

    explicit ShellController(int index = Route, QObject* parent = nullptr);

    int index() const { return m_index; }
    // Selects `index`; the same index, or one that is no tab, changes nothing.
    Q_INVOKABLE void go(int index);

signals:
    void indexChanged();

private:
    int m_index;
};
