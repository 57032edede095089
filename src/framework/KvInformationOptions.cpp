/*
 * Answers the two information options: FindInformationOption scans the arguments in order and
 * reports whichever of "--help" or "--version" comes first, and ProgramHelpText builds the usage
 * text with the program name filled into its first line.
 */
#include "framework/KvInformationOptions.h"

EKvInformationOption FindInformationOption(const QStringList& arguments)
{
    // Arguments are checked in the order given and the first match returns at once, so "--version
    // --help" gives Version.
    for (const QString& argument : arguments) {
        // Only exact, case-sensitive matches count: "--HELP", "--help=x" or "-h" fall through to
        // the next argument.
        if (argument == u"--help")
            return EKvInformationOption::Help;
        if (argument == u"--version")
            return EKvInformationOption::Version;
    }
    // An empty list, or one with neither option, gives None, and the caller goes on with a normal
    // start.
    return EKvInformationOption::None;
}

QString ProgramHelpText(const QString& programName)
{
    // The text holds a single %1, in the usage line; arg puts programName there, so "prog" gives
    // "Usage: prog [SWITCH]... [FILE]". The rest is fixed text ending in a line break, written out
    // as it stands.
    return QStringLiteral("Usage: %1 [SWITCH]... [FILE]\n"
                          "Find songs on the video site, preview them and download them as tagged MP3 files.\n"
                          "\n"
                          "Switches:\n"
                          "  -h             start hidden, in the tray\n"
                          "  -s             stop the running copy and end\n"
                          "  -r             restart: stop the running copy, then start\n"
                          "  -d             keep a debug log (debug.log in the data folder, and stderr)\n"
                          "  -a             start only when log-on start is enabled (the autostart entry uses it)\n"
                          "  -i, -u         do nothing (left to the package manager)\n"
                          "      --help     show this help and end\n"
                          "      --version  show the version and end\n"
                          "\n"
                          "A switch may also start with \"/\", and its letter may be upper case.\n"
                          "Only one copy runs at a time: a second start shows the running copy and hands\n"
                          "FILE over to it.\n"
                          "\n"
                          "Settings, the download list and the debug log live in ~/.local/share/varnelo/\n"
                          "($XDG_DATA_HOME/varnelo), or in /var/lib/varnelo/ when that folder could be\n"
                          "written at the first start; varnelo-cli, the terminal companion, uses the same.\n"
                          "\n"
                          "Keys:\n"
                          "  Ctrl+F, /      put the focus into the search box (/ not inside a page)\n"
                          "  Space          play or pause the preview (not while typing in a field)\n"
                          "  Ctrl+L         show or hide the download list\n"
                          "  Ctrl+V         open the download dialog for a copied video link (not while\n"
                          "                 typing in a field)\n"
                          "  Delete         remove the selected task from the download list (asking first\n"
                          "                 while it downloads)\n"
                          "  F1             open the first steps (the README), or this manual page\n")
        .arg(programName);
}
