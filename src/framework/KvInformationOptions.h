#pragma once

#include <QString>
#include <QStringList>

// The long options every Linux program answers: "--help" and "--version". They are
// answered before anything else happens (no setting read, no folder made, no display
// needed), so a packager's tools can run them at build time. "-h" is not one of them:
// it starts the program hidden.
enum class EKvInformationOption
{
    None,
    Help,
    Version,
};

// The first of the two among the arguments (without the program name).
EKvInformationOption FindInformationOption(const QStringList& arguments);
// The desktop program's "--help" text.
QString ProgramHelpText(const QString& programName);
