#pragma once

#include <QString>

// Addresses of the maker's pages and server, from the settings; the engine offers them to
// the forms, and varnelo-cli uses them without a window.

// The setting "URL." + page ("%exepath%" replaced by the program folder), or "URL.Redirect"
// when that is blank. With addParams, an http(s) address gets "ACTION=<page>&" and the
// installation query string appended.
QString MakerPageURL(const QString& page, bool addParams);

// Time stamp, "&PID=", "&LANG=", "&DAY=", "&RUNTIME=", "&VER=", "&SVER=", "&WVER=",
// "&WLANG=" and "&CHL=": what the maker's server learns about this installation.
QString InstallationQuery();
