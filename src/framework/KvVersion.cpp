/*
 * Gives the build's version, compiled in as VARNELO_VERSION.
 */
#include "framework/KvVersion.h"

QString ProgramVersion()
{
    return QStringLiteral(VARNELO_VERSION);
}

QString ProgramVersionText(const QString& programName)
{
    return programName + u' ' + ProgramVersion() + u'\n';
}
