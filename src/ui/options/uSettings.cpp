#include "ui/options/uSettings.h"

#include <QCoreApplication>

#include "app/TaskSession.h"
#include "app/uAutoRun.h"
#include "framework/KvEngine.h"
#include "framework/KvMessages.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "search/uServiceContact.h"
#include "ui_uSettings.h"

namespace
{
constexpr int KFormWidth = 425;
constexpr int KFormHeight = 430;

QString AppName()
{
    TKvEngine* engine = TKvEngine::AppEngine();
    return engine ? engine->AppName() : QString();
}

QString AppString(const QString& name)
{
    TKvEngine* engine = TKvEngine::AppEngine();
    return engine ? engine->GetAppString(name) : QString();
}

QString StoredServerAddress()
{
    return SettingsStore().GetSettingString(QStringLiteral("URL.Update"));
}
} // namespace

TfrmSettings::TfrmSettings(TTaskSession& session, QWidget* parent, TKvMultiLangData* languageData)
    : QDialog(parent), FUi(std::make_unique<Ui::frmSettings>()), FSession(session),
      FContact(std::make_unique<TServiceContact>())
{
    FUi->setupUi(this);
    resize(KFormWidth, KFormHeight);
    connect(FUi->btnOk, &QPushButton::clicked, this, [this] {
        if (SaveSettings())
            accept();
    });
    connect(FUi->btnCheckNow, &QPushButton::clicked, this, &TfrmSettings::btnCheckNowClick);
    FContact->OnDone = [this](const TServiceContactResult& result) { ContactDone(result); };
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
    FUi->cbNotify->setChecked(settings.GetSettingBool(QStringLiteral("Settings.Notify")));
    FUi->cbConvertStreaming->setChecked(settings.GetSettingBool(QStringLiteral("Convert.Streaming")));
    FUi->cbRestart->setChecked(settings.GetMessageShowAgainResult(KvMsg::ContinueLastTask.Number) == 1);
    FUi->edtMaxTasks->setValue(FSession.MaxTasks());
    FUi->edtUpdateURL->setText(StoredServerAddress());
    ShowLastContact();
}

void TfrmSettings::ShowLastContact()
{
    const QString last = LastContactText(SettingsStore().GetSettingString(QStringLiteral("Update.LastDate")));
    FUi->lblLastDate->setText(last.isEmpty() ? AppString(QStringLiteral("Contact.Never")) : last);
}

void TfrmSettings::btnCheckNowClick()
{
    FUi->btnCheckNow->setEnabled(false);
    if (const std::optional<TServiceContactResult> refused = FContact->Start(FUi->edtUpdateURL->text())) {
        ContactDone(*refused);
        return;
    }
    FUi->lblCheckResult->setText(
        AppString(QStringLiteral("Contact.Connecting")).arg(FUi->edtUpdateURL->text().trimmed()));
}

void TfrmSettings::ContactDone(const TServiceContactResult& result)
{
    FUi->btnCheckNow->setEnabled(true);
    FUi->lblCheckResult->setText(ServiceContactText(result, AppString));
    ShowLastContact();
}

bool TfrmSettings::SaveSettings()
{
    TKvSettings& settings = SettingsStore();
    const QString address = FUi->edtUpdateURL->text().trimmed();
    if (address != StoredServerAddress()) {
        if (const std::optional<TServiceContactResult> refused = RefusedAddress(address)) {
            FUi->lblCheckResult->setText(ServiceContactText(*refused, AppString));
            FUi->edtUpdateURL->setFocus();
            return false;
        }
        settings.SetSettingstring(QStringLiteral("URL.Update"), address);
    }
    const bool autoRun = FUi->cbAutoRun->isChecked();
    settings.SetSettingBool(QStringLiteral("Settings.AutoRun"), autoRun);
    QString reason;
    if (!SetAutoRun(autoRun, AppName(), QCoreApplication::applicationFilePath(), &reason) && OnAutoRunFailed)
        OnAutoRunFailed(reason);
    settings.SetSettingBool(QStringLiteral("Update.AutoCheck"), FUi->cbAutoUpdate->isChecked());
    FSession.SetMaxTasks(FUi->edtMaxTasks->value());
    settings.SetSettingInteger(QStringLiteral("Settings.MaxTasks"), FSession.MaxTasks());
    settings.SetMessageShowAgainResult(KvMsg::ContinueLastTask.Number, FUi->cbRestart->isChecked() ? 1 : 2);
    settings.SetSettingBool(QStringLiteral("Settings.ShowListWhenAddTask"), FUi->cbShowAddTask->isChecked());
    settings.SetSettingBool(QStringLiteral("Settings.Notify"), FUi->cbNotify->isChecked());
    // From the next task on: a conversion already following its transfer goes on.
    settings.SetSettingBool(QStringLiteral("Convert.Streaming"), FUi->cbConvertStreaming->isChecked());
    FSession.Conversion().Streaming = FUi->cbConvertStreaming->isChecked();
    return true;
}
