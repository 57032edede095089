#pragma once

#include <functional>

#include <QString>

// The words of the generated pages come from the language data: appString reads a name of
// "[AppRes]" in the chosen pack (over the built-in English one).
using TAppStringFunc = std::function<QString(const QString& name)>;

// The built-in English pack's "[AppRes]" words, for pages made without a chosen language
// (varnelo-cli).
TAppStringFunc BuiltInAppStrings();
