#include "ui/main/uLanguageForms.h"

#include <QWidget>

#include "search/uMDDef.h"
#include "ui/download/uPrepareDownload.h"
#include "ui/main/uMain.h"
#include "ui/main/uStatus.h"
#include "ui/search/uCenterView.h"
#include "ui/search/uSearchFrame.h"

std::vector<TKvLanguageForm> LanguageForms()
{
    return {
        {QStringLiteral("TfrmMain"), [] { return std::make_unique<TfrmMain>(); }},
        {QStringLiteral("TfrmCenterView"),
         [] {
             static TCurrentInfo currentInfo;
             return std::make_unique<TfrmCenterView>(currentInfo);
         }},
        {QStringLiteral("TfrmSearchFrame"), [] { return std::make_unique<TfrmSearchFrame>(); }},
        {QStringLiteral("TfrmStatus"), [] { return std::make_unique<TfrmStatus>(); }},
        {QStringLiteral("TfrmPrepareDownload"), [] { return std::make_unique<TfrmPrepareDownload>(); }},
    };
}
