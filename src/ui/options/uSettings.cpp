#include "ui/options/uSettings.h"

#include <QCoreApplication>

#include "app/uAutoRun.h"
#include "download/MultiDownloader.h"
#include "framework/KvEngine.h"
#include "framework/KvMessages.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "ui_uSettings.h"

namespace
{
constexpr int KFormWidth = 425;
constexpr int KFormHeight = 307;

QString AppName()
{
    TKvEngine* engine = TKvEngine::AppEngine();
    return engine ? engine->AppName() : QString();
}
} // namespace

TfrmSettings::TfrmSettings(TMultiDownloader& downloader, QWidget* parent, TKvMultiLangData* languageData)
    : QDialog(parent), FUi(std::make_unique<Ui::frmSettings>()), FDownloader(downloader)
{
    FUi->setupUi(this);
    resize(KFormWidth, KFormHeight);
    connect(FUi->btnOk, &QPushButton::clicked, this, [this] {
        SaveSettings();
        accept();
    });
    connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FUi->btnClearShowAgainFlag, &QPushButton::clicked, this, [] { SettingsStore().ClearShowAgainFlag(); });
    auto* language = new TKvMultiLang(this);
    if (languageData) {
        language->SetLanguageData(languageData);
        language->Loaded();
    }
    LoadSettings();
}

TfrmSettings::~TfrmSettings() = default;

void TfrmSettings::LoadSettings()
{
    TKvSettings& settings = SettingsStore();
    FUi->cbAutoRun->setChecked(settings.GetSettingBool(QStringLiteral("Settings.AutoRun")));
    FUi->cbAutoUpdate->setChecked(settings.GetSettingBool(QStringLiteral("Update.AutoCheck")));
    FUi->cbShowAddTask->setChecked(settings.GetSettingBool(QStringLiteral("Settings.ShowListWhenAddTask")));
    FUi->cbRestart->setChecked(settings.GetMessageShowAgainResult(KvMsg::ContinueLastTask.Number) == 1);
    FUi->edtMaxTasks->setValue(FDownloader.MaxTasks());
}

void TfrmSettings::SaveSettings()
{
    TKvSettings& settings = SettingsStore();
    const bool autoRun = FUi->cbAutoRun->isChecked();
    settings.SetSettingBool(QStringLiteral("Settings.AutoRun"), autoRun);
    QString reason;
    if (!SetAutoRun(autoRun, AppName(), QCoreApplication::applicationFilePath(), &reason) && OnAutoRunFailed)
        OnAutoRunFailed(reason);
    settings.SetSettingBool(QStringLiteral("Update.AutoCheck"), FUi->cbAutoUpdate->isChecked());
    FDownloader.SetMaxTasks(FUi->edtMaxTasks->value());
    settings.SetSettingInteger(QStringLiteral("Settings.MaxTasks"), FDownloader.MaxTasks());
    FDownloader.Resume();
    settings.SetMessageShowAgainResult(KvMsg::ContinueLastTask.Number, FUi->cbRestart->isChecked() ? 1 : 2);
    settings.SetSettingBool(QStringLiteral("Settings.ShowListWhenAddTask"), FUi->cbShowAddTask->isChecked());
}
