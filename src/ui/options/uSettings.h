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
struct TServiceContactResult;

// "Options": start at log-on, the update check at start, the number of simultaneous
// tasks, showing the list when a task is added, restarting incomplete tasks, the address
// of the update server. The choices are taken over on OK only; "Clear Show Again Flag"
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

    std::unique_ptr<Ui::frmSettings> FUi;
    TTaskSession& FSession;
    std::unique_ptr<TServiceContact> FContact;
};
