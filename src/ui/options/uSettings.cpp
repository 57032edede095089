/*
 * Runs the options dialog: LoadSettings copies each stored setting, plus the session's task count,
 * into the form's controls, and SaveSettings writes them back only after the manual proxy address
 * and any changed update server address pass their checks. The service contact runs
 * asynchronously: btnCheckNowClick starts it, and ContactDone (reached at once when Start refuses,
 * or later through the contact's OnDone) re-enables the button and shows the answer with the date
 * of the last contact. The proxy radio buttons decide which proxy fields are enabled, and
 * ChosenProxyMode reads the mode back from them when checking and saving.
 */
#include "ui/options/uSettings.h"

#include <QCoreApplication>
#include <QUrl>

#include "app/TaskSession.h"
#include "app/uAutoRun.h"
#include "app/uPrepareDownloadRules.h"
#include "framework/KvEngine.h"
#include "framework/KvMessages.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "framework/KvTransferSettings.h"
#include "net/TransferProxy.h"
#include "search/uServiceContact.h"
#include "ui_uSettings.h"

namespace
{
// Initial dialog size in pixels, applied by resize after setupUi so it replaces whatever size
// setupUi gave the form.
constexpr int KFormWidth = 425;
// Room for two lines of the contact's answer below the eight choices of "General".
constexpr int KFormHeight = 530;

// With no engine the name is empty, and that empty name is what SetAutoRun then receives.
QString AppName()
{
    TKvEngine* engine = TKvEngine::AppEngine();
    return engine ? engine->AppName() : QString();
}

// Used both to fill the field and, in SaveSettings, to tell whether the user changed the address.
QString StoredServerAddress()
{
    return SettingsStore().GetSettingString(QStringLiteral("URL.Update"));
}

// The address as the user typed it, but for a password in it.
QString WithoutPassword(const QString& address)
{
    // QUrl drops only the password part; an address QUrl finds invalid gives an empty string, and
    // then the text is shown as typed.
    const QString shown = QUrl(address).toString(QUrl::RemovePassword);
    return shown.isEmpty() ? address : shown;
}
} // namespace

// The session is held by reference, so it must outlive the dialog; the contact object is owned by
// the dialog.
TfrmSettings::TfrmSettings(TTaskSession& session, QWidget* parent, TKvMultiLangData* languageData)
    : QDialog(parent), FUi(std::make_unique<Ui::frmSettings>()), FSession(session),
      FContact(std::make_unique<TServiceContact>())
{
    FUi->setupUi(this);
    resize(KFormWidth, KFormHeight);
    // OK closes the dialog only when SaveSettings succeeds; a rejected proxy or server address
    // keeps it open with the reason shown.
    connect(FUi->btnOk, &QPushButton::clicked, this, [this] {
        if (SaveSettings())
            accept();
    });
    connect(FUi->btnCheckNow, &QPushButton::clicked, this, &TfrmSettings::btnCheckNowClick);
    // Every later answer of the contact goes through ContactDone; refusals known at once come back
    // from Start instead.
    FContact->OnDone = [this](const TServiceContactResult& result) { ContactDone(result); };
    connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Takes effect immediately, without waiting for OK, and Cancel does not undo it.
    connect(FUi->btnClearShowAgainFlag, &QPushButton::clicked, this, [] { SettingsStore().ClearShowAgainFlag(); });
    connect(FUi->rbProxyManual, &QRadioButton::toggled, this, &TfrmSettings::EnableProxyFields);
    // The presets only fill the drop-down; LoadSettings puts the stored template into the edit
    // text, so it may be a text not in the list.
    FUi->cbNameTemplate->addItems(NameTemplatePresets());
    auto* language = new TKvMultiLang(this);
    if (languageData) {
        language->SetLanguageData(languageData);
        language->Loaded();
    }
    // A spin box shows this text at its minimum, so the lowest limit value reads as the Limit.None
    // text.
    FUi->edtLimitRate->setSpecialValueText(AppString(QStringLiteral("Limit.None")));
    // Runs last, after the proxy toggle connection exists and the special text is set.
    LoadSettings();
}

TfrmSettings::~TfrmSettings() = default;

// Sets every control from the settings store, except the task count, which comes from the session;
// calling it again throws away unsaved edits in the form.
void TfrmSettings::LoadSettings()
{
    TKvSettings& settings = SettingsStore();
    FUi->cbAutoRun->setChecked(settings.GetSettingBool(QStringLiteral("Settings.AutoRun")));
    FUi->cbAutoUpdate->setChecked(settings.GetSettingBool(QStringLiteral("Update.AutoCheck")));
    FUi->cbShowAddTask->setChecked(settings.GetSettingBool(QStringLiteral("Settings.ShowListWhenAddTask")));
    FUi->cbNotify->setChecked(settings.GetSettingBool(QStringLiteral("Settings.Notify")));
    FUi->cbConvertStreaming->setChecked(settings.GetSettingBool(QStringLiteral("Convert.Streaming")));
    FUi->cbReplayGain->setChecked(settings.GetSettingBool(QStringLiteral("Convert.ReplayGain")));
    FUi->cbEvenVolume->setChecked(settings.GetSettingBool(QStringLiteral("Convert.EvenVolume")));
    // Checked only when the stored answer is 1; SaveSettings writes 1 or 2, so any other value,
    // including none stored, shows it unchecked.
    FUi->cbRestart->setChecked(settings.GetMessageShowAgainResult(KvMsg::ContinueLastTask.Number) == 1);
    FUi->edtMaxTasks->setValue(FSession.MaxTasks());
    FUi->edtUpdateURL->setText(StoredServerAddress());
    ShowLastContact();
    FUi->cbNameTemplate->setEditText(StoredNameTemplate(settings));
    FUi->edtLimitRate->setValue(static_cast<int>(LimitRateSetting(settings)));
    // An unknown or missing mode word falls back to the system proxy.
    const EProxyMode mode =
        ParseProxyMode(settings.GetSettingString(QStringLiteral("Net.ProxyMode"))).value_or(EProxyMode::System);
    FUi->rbProxyNone->setChecked(mode == EProxyMode::None);
    FUi->rbProxySystem->setChecked(mode == EProxyMode::System);
    FUi->rbProxyManual->setChecked(mode == EProxyMode::Manual);
    FUi->edtProxy->setText(settings.GetSettingString(QStringLiteral("Net.Proxy")));
    FUi->edtProxyUser->setText(settings.GetSettingString(QStringLiteral("Net.ProxyUser")));
    FUi->edtProxyPassword->setText(settings.GetSettingString(QStringLiteral("Net.ProxyPassword")));
    // setChecked emits toggled only when the state changes, so without this call the fields could
    // keep the form's initial enabled state.
    EnableProxyFields(mode == EProxyMode::Manual);
}

void TfrmSettings::EnableProxyFields(bool manual)
{
    // Labels are switched along with their fields so the whole group reads as disabled.
    for (QWidget* field :
         std::initializer_list<QWidget*>{FUi->lblProxy, FUi->edtProxy, FUi->lblProxyUser, FUi->edtProxyUser,
                                         FUi->lblProxyPassword, FUi->edtProxyPassword})
        field->setEnabled(manual);
}

EProxyMode TfrmSettings::ChosenProxyMode() const
{
    // With no radio button checked the mode is System, the same fallback LoadSettings uses.
    return FUi->rbProxyManual->isChecked() ? EProxyMode::Manual
           : FUi->rbProxyNone->isChecked() ? EProxyMode::None
                                           : EProxyMode::System;
}

bool TfrmSettings::CheckProxyAddress()
{
    // Trimmed the same way SaveSettings stores it, so the address checked is the address saved.
    const QString address = FUi->edtProxy->text().trimmed();
    // In any mode but manual the address field is ignored, so a leftover invalid entry there never
    // blocks saving.
    if (ChosenProxyMode() != EProxyMode::Manual || ParseManualProxy(address)) {
        FUi->lblProxyResult->clear();
        return true;
    }
    FUi->lblProxyResult->setText(address.isEmpty()
                                     ? AppString(QStringLiteral("Proxy.AddressEmpty"))
                                     : AppString(QStringLiteral("Proxy.AddressInvalid")).arg(WithoutPassword(address)));
    // Switches to the network page and focuses the field so the reason is seen next to it.
    FUi->pcSettings->setCurrentWidget(FUi->tsNetwork);
    FUi->edtProxy->setFocus();
    return false;
}

void TfrmSettings::ShowLastContact()
{
    // When LastContactText gives an empty text, the never-contacted text is shown instead.
    const QString last = LastContactText(SettingsStore().GetSettingString(QStringLiteral("Update.LastDate")));
    FUi->lblLastDate->setText(last.isEmpty() ? AppString(QStringLiteral("Contact.Never")) : last);
}

void TfrmSettings::btnCheckNowClick()
{
    // Stays disabled until ContactDone, so only one contact runs at a time from this dialog.
    FUi->btnCheckNow->setEnabled(false);
    // Start returns a result only when it refuses the address at once; ContactDone then runs right
    // here and re-enables the button. Otherwise the answer arrives later through OnDone.
    if (const std::optional<TServiceContactResult> refused = FContact->Start(FUi->edtUpdateURL->text())) {
        ContactDone(*refused);
        return;
    }
    // The connecting text shows the trimmed address, while Start received the text as typed.
    FUi->lblCheckResult->setText(
        AppString(QStringLiteral("Contact.Connecting")).arg(FUi->edtUpdateURL->text().trimmed()));
}

void TfrmSettings::ContactDone(const TServiceContactResult& result)
{
    FUi->btnCheckNow->setEnabled(true);
    // The last-contact date is refreshed too, as the contact may have stored a new one.
    FUi->lblCheckResult->setText(ServiceContactText(result, AppString));
    ShowLastContact();
}

bool TfrmSettings::SaveSettings()
{
    TKvSettings& settings = SettingsStore();
    // The proxy check comes before any write, so a rejected proxy address leaves every setting
    // unchanged.
    if (!CheckProxyAddress())
        return false;
    const QString address = FUi->edtUpdateURL->text().trimmed();
    // Only a changed address is checked; an unchanged one is kept even if RefusedAddress would
    // reject it now.
    if (address != StoredServerAddress()) {
        if (const std::optional<TServiceContactResult> refused = RefusedAddress(address)) {
            FUi->lblCheckResult->setText(ServiceContactText(*refused, AppString));
            FUi->edtUpdateURL->setFocus();
            return false;
        }
        settings.SetSettingstring(QStringLiteral("URL.Update"), address);
    }
    const bool autoRun = FUi->cbAutoRun->isChecked();
    // The flag is written before the system entry is tried, so it records the choice even when
    // SetAutoRun fails.
    settings.SetSettingBool(QStringLiteral("Settings.AutoRun"), autoRun);
    QString reason;
    if (!SetAutoRun(autoRun, AppName(), QCoreApplication::applicationFilePath(), &reason) && OnAutoRunFailed)
        OnAutoRunFailed(reason);
    settings.SetSettingBool(QStringLiteral("Update.AutoCheck"), FUi->cbAutoUpdate->isChecked());
    // What is stored is the count as the session holds it after SetMaxTasks, not the raw spin box
    // value.
    FSession.SetMaxTasks(FUi->edtMaxTasks->value());
    settings.SetSettingInteger(QStringLiteral("Settings.MaxTasks"), FSession.MaxTasks());
    // 1 means restart and 2 means not, matching the test in LoadSettings.
    settings.SetMessageShowAgainResult(KvMsg::ContinueLastTask.Number, FUi->cbRestart->isChecked() ? 1 : 2);
    settings.SetSettingBool(QStringLiteral("Settings.ShowListWhenAddTask"), FUi->cbShowAddTask->isChecked());
    settings.SetSettingBool(QStringLiteral("Settings.Notify"), FUi->cbNotify->isChecked());
    // From the next task on: a conversion already following its transfer goes on.
    settings.SetSettingBool(QStringLiteral("Convert.Streaming"), FUi->cbConvertStreaming->isChecked());
    settings.SetSettingBool(QStringLiteral("Convert.ReplayGain"), FUi->cbReplayGain->isChecked());
    settings.SetSettingBool(QStringLiteral("Convert.EvenVolume"), FUi->cbEvenVolume->isChecked());
    // Must follow the three conversion writes above, so the conversion reads the new values from
    // the store.
    FSession.Conversion().ReadSettings(settings);
    settings.SetSettingstring(QStringLiteral("Settings.NameTemplate"), FUi->cbNameTemplate->currentText().trimmed());
    settings.SetSettingstring(QStringLiteral("Net.ProxyMode"), ProxyModeWord(ChosenProxyMode()));
    settings.SetSettingstring(QStringLiteral("Net.Proxy"), FUi->edtProxy->text().trimmed());
    // User and password are stored untrimmed, unlike the address, so spaces in them are kept.
    settings.SetSettingstring(QStringLiteral("Net.ProxyUser"), FUi->edtProxyUser->text());
    settings.SetSettingstring(QStringLiteral("Net.ProxyPassword"), FUi->edtProxyPassword->text());
    // The limit reaches running transfers at once, the proxy every request from now on.
    SetLimitRateSetting(settings, FUi->edtLimitRate->value());
    // Runs after every network value is written, so the new limit and proxy are taken up together.
    ApplyTransferSettings(settings);
    return true;
}
