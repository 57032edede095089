#pragma once

#include <functional>
#include <memory>

#include <QDialog>

namespace Ui
{
class frmKvUpdateForm;
}
class QTimer;
class TSingleDownloader;

// The update check's dialog: asks the maker's server, stores what its reply carries, and
// shows the verdict (a newer version with its page, the latest already, or no connection).
// One dialog serves one check; it can wait modally, show itself while waiting, or stay
// hidden until there is something to show.
class TfrmKvUpdateForm final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmKvUpdateForm(QWidget* parent = nullptr);
    ~TfrmKvUpdateForm() override;
    Q_DISABLE_COPY_MOVE(TfrmKvUpdateForm)

    Ui::frmKvUpdateForm* Form() const { return FUi.get(); }

    void StartUpdate(bool aShowModal, bool aShowConnecting, bool aDoUpdate, bool aProcess, bool aAutoClose);
    void StartAutoClose();
    bool Updating() const { return FUpdating; }
    int DelaySeconds() const { return FDelaySeconds; }
    QTimer* tmrTimer() const { return FTimer; }

    // Milliseconds of a monotonic clock (the countdown's); tests replace it.
    std::function<qint64()> Now;
    // Runs the dialog modally; tests answer in it.
    std::function<int(QDialog& dialog)> ExecDialog;
    // Called once the server's reply is stored: the service information may have arrived.
    std::function<void()> OnReplyStored;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void sdDownloadDoneString(const QString& strResult);
    void sdDownloadError();
    void ShowResult();
    void tmrTimerTimer();
    void btnOKClick();
    void btnOK2Click();
    void SaveAutoCheck();
    void Abort();

    std::unique_ptr<Ui::frmKvUpdateForm> FUi;
    std::unique_ptr<TSingleDownloader> FDownload;
    QTimer* FTimer;
    bool FUpdating = false;
    QString FInfo;
    QString FURL;
    qint64 FStartTime = -1; // -1 until the first tick
    int FDelaySeconds = 5;
    bool FShowModal = false;
    bool FShowConnecting = false;
    bool FDoUpdate = false;
    bool FProcess = false;
    bool FAutoClose = false;
};
