#pragma once

#include <functional>

#include <QString>

#include "search/uCenterViewPages.h"

// The page a start without service information shows in place of the hot songs: what the
// program does, the update server it will ask, a field to change that address and
// "Connect", whose form comes back as the page link "xmd:?ACTION=Connect&URL=...".

enum class EWelcomeState
{
    Ready,
    Connecting,
    Failed,
};

struct TWelcomePage
{
    QString StoredAddress; // "URL.Update" as stored; empty before any
    QString FieldText;     // what the field holds (after a failure, what was typed)
    EWelcomeState State = EWelcomeState::Ready;
    QString Message; // the line under the form: the reason of a failure, or the progress
};

// The page from its template, in the language's words ("Welcome.*" entries of appString).
TPageBuild MakeWelcomeHtml(const TWelcomePage& page, const std::function<QString(const QString& name)>& appString,
                           const QString& templateFile);
