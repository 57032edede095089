/*
 * Runs one update check in a dialog. StartUpdate picks the layout and how the dialog shows, then
 * starts a string download from the engine's Update address. The downloader's done or error
 * callback stores the reply and chooses an outcome with DecideUpdateOutcome. It then queues
 * ShowResult, which sets the text and buttons and may start the auto-close countdown. FUpdating
 * marks a reply still waited for; Abort and the reply handlers clear it.
 */
#include "ui/framework/KvUpdateForm.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include "common/DebugLog.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "framework/KvUpdateReply.h"
#include "net/SingleDownloader.h"
#include "ui/framework/KvForm.h"
#include "ui/framework/KvLogoStrip.h"
#include "ui_KvUpdateForm.h"

namespace
{
const QString KTag = QStringLiteral("KvUpdate");
constexpr int KFormWidth = 373;
constexpr int KFormHeight = 325;
// Designed height of the logo strip that ShowLogoStrip takes off or adjusts.
constexpr int KLogoHeight = 72;
// Floor for the auto-close countdown; a smaller or missing setting gives 5 seconds.
constexpr int KMinimumDelaySeconds = 5;
// Milliseconds between countdown ticks.
constexpr int KTimerInterval = 200;

QString LibString(const QString& name, const QStringList& args = {})
{
    TKvEngine* engine = TKvEngine::AppEngine();
    // Without an engine every library text is empty.
    return engine ? engine->GetLibStringEx(name, args) : QString();
}

bool Setting(const char* name)
{
    return SettingsStore().GetSettingBool(QLatin1String(name));
}

qint64 MonotonicMilliseconds()
{
    // The clock starts on the first call, so its values are useful only as differences.
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}
} // namespace

TfrmKvUpdateForm::TfrmKvUpdateForm(QWidget* parent)
    : QDialog(parent), FUi(std::make_unique<Ui::frmKvUpdateForm>()), FDownload(std::make_unique<TSingleDownloader>()),
      FTimer(new QTimer(this))
{
    FUi->setupUi(this);
    // The form's own texts first; the library texts below replace the ones they name.
    TKvForm* kvForm = TKvForm::AttachToDialog(this);
    // Replaceable members; these defaults are the real monotonic clock and a real modal run.
    Now = MonotonicMilliseconds;
    ExecDialog = [](QDialog& dialog) { return dialog.exec(); };

    resize(ShowLogoStrip(FUi->pnLogo, FUi->imgLogo, QStringLiteral("res/images/update.png"),
                         QSize(KFormWidth, KFormHeight), KLogoHeight));
    // Centring comes after the resize because it uses the dialog's current size.
    kvForm->ApplyFormProperties();

    setWindowTitle(LibString(QStringLiteral("TfrmKvUpdateForm.Caption")));
    const QString ok = LibString(QStringLiteral("btnOk.Caption"));
    FUi->btnOK->setText(ok);
    FUi->btnOK2->setText(ok);
    FUi->btnCancel->setText(LibString(QStringLiteral("btnCancel.Caption")));
    FUi->btnCancelProcess->setText(LibString(QStringLiteral("btnCancel.Caption")));
    FUi->cbAutoCheckUpdate->setText(LibString(QStringLiteral("cbAutoCheckUpdate.Caption")));
    FUi->lbInfo->setText(LibString(QStringLiteral("Update.Connecting")));
    FUi->lbProcess->setText(LibString(QStringLiteral("Update.Connecting")));
    FUi->pnOkCancel->hide();
    FUi->cbAutoCheckUpdate->setVisible(!Setting("Update.NoAutoCheck"));
    FUi->cbAutoCheckUpdate->setChecked(Setting("Update.AutoCheck"));
    // Example: a setting of 3 gives 5 seconds, a setting of 12 gives 12.
    FDelaySeconds =
        std::max(KMinimumDelaySeconds, SettingsStore().GetSettingInteger(QStringLiteral("Update.DelaySeconds")));

    FTimer->setInterval(KTimerInterval);
    connect(FTimer, &QTimer::timeout, this, &TfrmKvUpdateForm::tmrTimerTimer);
    connect(FUi->btnOK, &QPushButton::clicked, this, &TfrmKvUpdateForm::btnOKClick);
    connect(FUi->btnOK2, &QPushButton::clicked, this, &TfrmKvUpdateForm::btnOK2Click);
    connect(FUi->btnCancelProcess, &QPushButton::clicked, this, &TfrmKvUpdateForm::btnOK2Click);
    connect(FUi->btnCancel, &QPushButton::clicked, this, &QWidget::close);

    FDownload->AcceptTypes = QStringLiteral("*/*");
    FDownload->HttpCharset = THttpCharset::KAnsi;
    FDownload->OnDoneString = [this](TSingleDownloader*, const QString& result) { sdDownloadDoneString(result); };
    FDownload->OnError = [this](TSingleDownloader*) { sdDownloadError(); };
}

TfrmKvUpdateForm::~TfrmKvUpdateForm()
{
    // The request is stopped before members are destroyed, because the downloader's callbacks
    // capture this form.
    FDownload->Abort();
}

void TfrmKvUpdateForm::StartUpdate(bool aShowModal, bool aShowConnecting, bool aDoUpdate, bool aProcess,
                                   bool aAutoClose)
{
    // -1 marks a countdown not yet started; the first tick sets the real start.
    FStartTime = -1;
    FShowModal = aShowModal;
    FShowConnecting = aShowConnecting;
    FDoUpdate = aDoUpdate;
    FProcess = aProcess;
    FAutoClose = aAutoClose;
    FUpdating = true;
    TKvEngine* engine = TKvEngine::AppEngine();
    const QString url = engine ? engine->GetURL(QStringLiteral("Update"), true) : QString();
    DebugLog::LogTag(KTag, QStringLiteral("Update URL : ") + url);
    if (aProcess) {
        // The compact layout: one line and a button, no frame.
        for (QWidget* panel : {FUi->pnLogo, FUi->pnInfo, FUi->pnOkCancel, FUi->pnOK})
            panel->hide();
        FUi->pnProcess->show();
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        // The height shrinks to what the process panel alone asks for.
        resize(width(), FUi->pnProcess->sizeHint().height());
    }
    FDownload->URL = url;
    // The download starts before any showing; with aShowModal, this call returns only when the
    // dialog closes.
    FDownload->GetString();
    if (aShowModal) {
        setModal(true);
        ExecDialog(*this);
    } else if (aShowConnecting) {
        show();
    }
}

void TfrmKvUpdateForm::sdDownloadDoneString(const QString& strResult)
{
    DebugLog::LogTag(KTag, QStringLiteral("Update Net : ") + strResult);
    TKvSettings& settings = SettingsStore();
    if (!FUpdating) {
        // A reply nobody waits for still counts as contact (an unaccepted reply stores that only).
        ApplyUpdateReply(TUpdateReply{}, settings, QDateTime::currentDateTimeUtc());
        return;
    }
    const TUpdateReply reply = ParseUpdateReply(strResult, settings.GetSettingString(QStringLiteral("App.MagicWord")));
    for (const QString& refused : reply.Refused)
        DebugLog::LogTag(KTag, QStringLiteral("Remote setting refused: ") + refused);
    ApplyUpdateReply(reply, settings, QDateTime::currentDateTimeUtc());
    // Cleared before OnReplyStored runs, so that callback already sees the check as finished.
    FUpdating = false;
    if (OnReplyStored)
        OnReplyStored();
    switch (DecideUpdateOutcome(&reply, FDoUpdate, isVisible())) {
    case EUpdateOutcome::ShowNewer:
        FInfo = reply.Info;
        FURL = reply.Page;
        break;
    case EUpdateOutcome::ShowLatest:
        FInfo = LibString(QStringLiteral("Update.LastVersionAlready"));
        FURL.clear();
        break;
    case EUpdateOutcome::ShowNetError:
        FInfo = LibString(QStringLiteral("Update.NetError"));
        FURL.clear();
        break;
    // Returns before ShowResult is queued, so nothing is shown.
    case EUpdateOutcome::Close:
        close();
        return;
    }
    // Shown from the event loop, once this handler (and the settings write) has finished.
    QMetaObject::invokeMethod(this, &TfrmKvUpdateForm::ShowResult, Qt::QueuedConnection);
}

void TfrmKvUpdateForm::sdDownloadError()
{
    FUpdating = false;
    DebugLog::LogTag(KTag, QStringLiteral("Update Net Error ! ") + FDownload->LastError().Text);
    // Without a reply, every outcome other than a network error closes the form without a message.
    if (DecideUpdateOutcome(nullptr, FDoUpdate, isVisible()) != EUpdateOutcome::ShowNetError) {
        close();
        return;
    }
    FInfo = LibString(QStringLiteral("Update.NetError"));
    FURL.clear();
    QMetaObject::invokeMethod(this, &TfrmKvUpdateForm::ShowResult, Qt::QueuedConnection);
}

void TfrmKvUpdateForm::ShowResult()
{
    // The server's text is shown as plain text, never as markup.
    FUi->lbInfo->setText(FInfo);
    // A page address decides the buttons: with one, the OK/Cancel panel offers to open it; without
    // one, only the single-OK panel shows.
    const bool offerPage = !FURL.isEmpty();
    FUi->pnOkCancel->setVisible(offerPage);
    FUi->pnOK->setVisible(!offerPage);
    FUi->btnCancel->setVisible(offerPage);
    FUi->btnOK->setEnabled(true);
    FUi->btnOK2->setEnabled(true);
    // A check started hidden becomes visible here with its result.
    if (!isVisible())
        show();
    if (FAutoClose)
        StartAutoClose();
}

void TfrmKvUpdateForm::StartAutoClose()
{
    // The countdown's start time is taken at the first tick, not here.
    FTimer->start();
}

void TfrmKvUpdateForm::tmrTimerTimer()
{
    const qint64 now = Now();
    if (FStartTime < 0)
        FStartTime = now;
    // Whole seconds, rounded down. Example: with 5 seconds, the first tick shows 5, a tick 2.4 s
    // later shows 3, and a tick at 5 s or later closes the form.
    const int elapsed = static_cast<int>((now - FStartTime) / 1000);
    FUi->lblTimer->setText(LibString(QStringLiteral("lblTimer.Caption"), {QString::number(FDelaySeconds - elapsed)}));
    FUi->lblTimer->show();
    if (elapsed >= FDelaySeconds) {
        FTimer->stop();
        close();
    }
}

void TfrmKvUpdateForm::SaveAutoCheck()
{
    // The choice is stored only when the check box was shown.
    if (!Setting("Update.NoAutoCheck"))
        SettingsStore().SetSettingBool(QStringLiteral("Update.AutoCheck"), FUi->cbAutoCheckUpdate->isChecked());
}

void TfrmKvUpdateForm::btnOKClick()
{
    SaveAutoCheck();
    // Without a page address, OK only saves the choice and closes.
    if (!FURL.isEmpty())
        if (TKvEngine* engine = TKvEngine::AppEngine())
            engine->ShowPageByURL(FURL);
    close();
}

void TfrmKvUpdateForm::btnOK2Click()
{
    // Shared by OK2 and the process panel's cancel button: any pending request is dropped before
    // the form closes.
    Abort();
    SaveAutoCheck();
    close();
}

void TfrmKvUpdateForm::Abort()
{
    FDownload->Abort();
    FUpdating = false;
}

void TfrmKvUpdateForm::closeEvent(QCloseEvent* event)
{
    // Closing always hides (QDialog would turn it into a reject, which keeps a result open).
    Abort();
    event->accept();
}

void TfrmKvUpdateForm::reject()
{
    // Escape: the request is aborted and a modal showing ends; a result that an automatic
    // check showed on its own stays until a button is pressed.
    Abort();
    // The result is Rejected whether or not a modal run ends here.
    setResult(QDialog::Rejected);
    if (isModal())
        QDialog::reject();
}
