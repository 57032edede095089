#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "search/uPageColorScheme.h"

class QWebEnginePage;
class TDesktopColorScheme;

// Puts the light or dark colour set on the program's pages: the one the skin brings, or
// for the "Default" skin the desktop's preference. A page added here gets it before it is
// first drawn, and every open page follows a change at once.
class TPageColorScheme final : public QObject
{
    Q_OBJECT

public:
    TPageColorScheme(TDesktopColorScheme* desktop, const QString& skin, QObject* parent = nullptr);

    // The program's own, on the session bus and the engine's skin; made on first use.
    static TPageColorScheme& Application();

    void AddPage(QWebEnginePage* page);
    void SetSkin(const QString& skin);
    EPageColorScheme Scheme() const { return FScheme; }

private:
    void Update();
    void PutOn(QWebEnginePage* page, bool loaded) const;

    TDesktopColorScheme* FDesktop;
    QString FSkin;
    EPageColorScheme FScheme = EPageColorScheme::Light;
    QList<QPointer<QWebEnginePage>> FPages;
};
