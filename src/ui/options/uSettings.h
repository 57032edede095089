#pragma once

#include <functional>
#include <memory>

#include <QDialog>

namespace Ui
{
class frmSettings;
}
class TKvMultiLangData;
class TMultiDownloader;

// "Options": start at log-on, the update check at start, the number of simultaneous
// tasks, showing the list when a task is added, restarting incomplete tasks. The choices
// are taken over on OK only; "Clear Show Again Flag" acts at once.
class TfrmSettings final : public QDialog
{
    Q_OBJECT

public:
    TfrmSettings(TMultiDownloader& downloader, QWidget* parent = nullptr, TKvMultiLangData* languageData = nullptr);
    ~TfrmSettings() override;
    Q_DISABLE_COPY_MOVE(TfrmSettings)

    Ui::frmSettings* Form() const { return FUi.get(); }

    void LoadSettings();
    // Stores every choice; a log-on entry that cannot be written is reported through
    // OnAutoRunFailed and does not keep the others from being stored.
    void SaveSettings();
    std::function<void(const QString& reason)> OnAutoRunFailed;

private:
    std::unique_ptr<Ui::frmSettings> FUi;
    TMultiDownloader& FDownloader;
};
