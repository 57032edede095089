/*
 * Lists every translatable form with a factory that builds an instance without the running
 * program's objects. The harvest tool walks these entries. Forms that need a task session share
 * one empty static session; the frames that need a TCurrentInfo are given a static one.
 */
#include "ui/main/uLanguageForms.h"

#include <QWidget>

#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "framework/KvSettings.h"
#include "search/uMDDef.h"
#include "ui/download/uDownloadList.h"
#include "ui/download/uDownloadListForm.h"
#include "ui/download/uPrepareDownload.h"
#include "ui/library/uLibraryHistory.h"
#include "ui/main/uMain.h"
#include "ui/main/uStatus.h"
#include "ui/options/uSettings.h"
#include "ui/player/uPlayerFrame.h"
#include "ui/search/uCenterView.h"
#include "ui/search/uSearchFrame.h"

namespace
{
// The forms that show the download list are built over an empty one.
TTaskSession& HarvestSession()
{
    // It is built on first use and lives until the program ends, beyond every form made over it.
    static TTaskSession session;
    return session;
}
} // namespace

std::vector<TKvLanguageForm> LanguageForms()
{
    return {
        {QStringLiteral("TfrmMain"), [] { return std::make_unique<TfrmMain>(); }},
        {QStringLiteral("TfrmCenterView"),
         [] {
             // Each lambda has its own static, so the center view and the player frame never share
             // a TCurrentInfo.
             static TCurrentInfo currentInfo;
             return std::make_unique<TfrmCenterView>(currentInfo);
         }},
        {QStringLiteral("TfrmPlayerFrame"),
         [] {
             static TCurrentInfo currentInfo;
             return std::make_unique<TfrmPlayerFrame>(currentInfo);
         }},
        {QStringLiteral("TfrmSearchFrame"), [] { return std::make_unique<TfrmSearchFrame>(); }},
        {QStringLiteral("TfrmStatus"), [] { return std::make_unique<TfrmStatus>(); }},
        {QStringLiteral("TfrmPrepareDownload"), [] { return std::make_unique<TfrmPrepareDownload>(); }},
        {QStringLiteral("TfrmDownloadList"),
         [] { return std::make_unique<TfrmDownloadList>(HarvestSession(), nullptr); }},
        {QStringLiteral("TfrmDownloadListForm"), [] { return std::make_unique<TfrmDownloadListForm>(); }},
        {QStringLiteral("TfrmLibraryHistory"),
         [] { return std::make_unique<TfrmLibraryHistory>(LibraryHistoryFile(SettingsStore())); }},
        {QStringLiteral("TfrmSettings"), [] { return std::make_unique<TfrmSettings>(HarvestSession()); }},
    };
}
