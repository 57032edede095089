#pragma once

#include <QString>

// Addresses of the maker's pages and server, from the settings; the engine offers them to
// the forms, and varnelo-cli uses them without a window.

// The setting "URL." + page ("%exepath%" replaced by the program folder), or "URL.Redirect"
// when that is blank. With addParams, an http(s) address gets the request of MakerRequestURL.
QString MakerPageURL(const QString& page, bool addParams);
// address with "ACTION=<page>&" and the installation query string appended.
QString MakerRequestURL(const QString& address, const QString& page);

// What keeps a typed address of the maker's server from being asked: only http and https
// addresses with a host are, so a pasted "file:" or "javascript:" text never reaches a
// request.
enum class EServerAddressProblem
{
    None,
    Empty,
    NotWeb,  // another scheme, or none
    Invalid, // no host, spaces, a broken escape
};
EServerAddressProblem CheckServerAddress(const QString& address);
bool IsWebAddress(const QString& address);

// Time stamp, "&PID=", "&LANG=", "&DAY=", "&RUNTIME=", "&VER=", "&SVER=", "&WVER=",
// "&WLANG=" and "&CHL=": what the maker's server learns about this installation.
QString InstallationQuery();
