#pragma once

#include <vector>

#include "ui/framework/KvLanguageForms.h"

// The program's translated forms: each form adds its line here, and varnelo-lang-harvest
// regenerates the built-in English pack from them.
std::vector<TKvLanguageForm> LanguageForms();
