#pragma once

#include <QString>

// Which colour set (res/page/style.css, res/player/player.css) the program's pages use.
enum class EPageColorScheme
{
    Light,
    Dark,
};

// The "Default" skin (the desktop's own look) and any skin not shipped with the program
// follow the desktop's colour preference; the shipped skins bring their own.
EPageColorScheme PageColorSchemeFor(const QString& skin, bool desktopPrefersDark);

// The statement that puts the scheme on a loaded page: the class "dark" on the document root.
QString PageColorSchemeScript(EPageColorScheme scheme);
// The same for a page still being made: it waits for the document root, so the page
// is never drawn in the other set first.
QString PageColorSchemeStartScript(EPageColorScheme scheme);
