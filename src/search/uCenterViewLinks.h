#pragma once

#include <optional>

#include <QString>

#include "search/uUrlInfo.h"

struct TPageRequest;

// The "xmd:" links of the generated pages and of the hot-songs page: what a link asks for,
// and whether a browser may follow, must act on or must refuse a navigation.

enum class EPageLinkKind
{
    Categories, // fetch and show one category's keyword list
    Category,   // show the category overview again
    HotSongs,   // load the hot-songs page again
    Connect,    // the welcome page's form: ask the update server at Address
    Action,     // everything else, carried out through ExecuteURLAction
};

struct TPageLink
{
    EPageLinkKind Kind = EPageLinkKind::Action;
    // Action: Action, Id, Long, Title, Page and PId from the link; SC_Key is the caller's.
    TUrlInfo Info;
    QString Keyword; // "Search": KEYWORD read as UTF-8
    // "Categories": CATEGORYID (-1 when no number; its text names the address line) and
    // CATEGORYPAGE (1 when no number or missing).
    int CategoryID = -1;
    QString CategoryIDText;
    int CategoryPage = 1;
    QString Address; // "Connect": URL read as UTF-8
};

// The link that repeats a request: a search of the same words and page, the same keyword
// list page, or the hot-songs page.
QString PageRequestLink(const TPageRequest& request);

// Whether the address begins with "xmd:" in any letter case.
bool IsPageLink(const QString& url);
// Reads a page link. Nothing for an address that is no page link, and for a TITLE whose
// second decoding fails: such a link is ignored.
std::optional<TPageLink> ReadPageLink(const QString& url);

// The title a link carries, after the first decoding of its parameters: decoded once more,
// read as UTF-8 (as Latin-1 when the bytes are no UTF-8, as older pages send them) and
// HTML-unescaped. Nothing on a bad escape.
std::optional<QString> TitleFromLinkText(const QString& onceDecoded);

enum class ENavigationDecision
{
    Follow, // the browser navigates as usual
    Act,    // cancel it; the program carries out the link
    Refuse, // cancel it and do nothing
};

// A page may ask the program for an action only through a navigation the user started (a
// link clicked or a form sent); a script of a remote page cannot start a download or a
// search behind the user's back. A link that does nothing ("ACTION=Other") is followed.
ENavigationDecision DecideNavigation(const QString& url, bool userStarted);
