#include "ui/main/uLanguageForms.h"

#include <QWidget>

#include "ui/main/uMain.h"

std::vector<TKvLanguageForm> LanguageForms()
{
    return {
        {QStringLiteral("TfrmMain"), [] { return std::make_unique<TfrmMain>(); }},
    };
}
