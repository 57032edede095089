#pragma once

#include <functional>
#include <memory>

#include <QDialog>

namespace Ui
{
class frmSettings;
}
class TKvMultiLangData;
class TTaskSession;
class TServiceContact;
enum class EProxyMode;
struct TServiceContactResult;

// "Options": start at log-on, the update check at start, the number of simultaneous
// tasks, showing the list when a task is added, restarting incomplete tasks, the address
// of the update server, the file name template, the speed limit and the proxy. The
// choices are taken over on OK only (the limit by running transfers at once, the proxy by
// every request from then on); a manual proxy whose address is unusable keeps the dialog
// open with the reason; "Clear Show Again Flag"
// acts at once, and so does "Check now", which asks the address in the field and keeps it
// when the service information came from there.
class TfrmSettings final : public QDialog
{
    Q_OBJECT

public:
    TfrmSettings(TTaskSession& session, QWidget* parent = nullptr, TKvMultiLangData* languageData = nullptr);
    ~TfrmSettings() override;
    Q_DISABLE_COPY_MOVE(TfrmSettings)

    Ui::frmSettings* Form() const { return FUi.get(); }

    void LoadSettings();
    // Stores every choice; a log-on entry that cannot be written is reported through
    // OnAutoRunFailed and does not keep the others from being stored. A changed server
    // address that cannot be asked is not stored: false, with the reason in the dialog.
    bool SaveSettings();
    std::function<void(const QString& reason)> OnAutoRunFailed;

private:
    void btnCheckNowClick();
    void ContactDone(const TServiceContactResult& result);
    void ShowLastContact();
    // The address, user and password fields are open in manual mode only.
    void EnableProxyFields(bool manual);
    EProxyMode ChosenProxyMode() const;
    // A manual proxy needs a usable address: false, with the reason beside it, otherwise.
    bool CheckProxyAddress();

    std::unique_ptr<Ui::frmSettings> FUi;
    TTaskSession& FSession;
    std::unique_ptr<TServiceContact> FContact;
};
