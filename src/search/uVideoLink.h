#pragma once

#include <QString>

// Which texts given to the main window (pasted, dropped) name a video of the site. The
// service information decides, through three patterns; the first group of an address
// pattern is the identifier.
struct TVideoLinkPatterns
{
    QString Watch; // "LinkPattern.watch": the site's watch address
    QString Short; // "LinkPattern.short": its short address
    QString Id;    // "LinkPattern.id": what a bare identifier looks like, matched whole

    static TVideoLinkPatterns FromSettings();
};

enum class EVideoLinkRefusal
{
    None,
    Empty,
    TooLong,
    NoPatterns,   // the service information has not brought the patterns yet
    NotVideoLink, // another site's address, another scheme, or no identifier
};

struct TVideoLink
{
    QString Id; // only letters, digits, "-" and "_"
    EVideoLinkRefusal Refusal = EVideoLinkRefusal::None;

    bool Ok() const { return Refusal == EVideoLinkRefusal::None; }
};

// A longer text is no address anyone copied.
inline constexpr int KMaxVideoLinkLength = 2048;

// The identifier a text names, or why it names none. Surrounding white space is dropped;
// only http and https addresses are read. Whatever the patterns let through, an identifier
// is a plain word, as it goes into addresses, pages and file names.
TVideoLink ReadVideoLink(const QString& text, const TVideoLinkPatterns& patterns);
// The application string ("Status.Link...") that words a refusal for the status line.
QString VideoLinkRefusalName(EVideoLinkRefusal refusal);
