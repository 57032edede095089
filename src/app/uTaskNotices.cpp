/*
 * Turns ended tasks into desktop notifications and groups them in time. TTaskNoticeBatch collects
 * notices through Add until its single-shot timer fires, then hands the whole list to Ended.
 * TaskNotifications splits such a list into written and failed notices and builds at most one
 * notification per group: a detailed one for a single notice, a summary for several.
 */
#include "app/uTaskNotices.h"

#include <QFileInfo>

namespace
{
// At most this many titles are listed in a summary; the rest are counted.
constexpr int KListedTitles = 5;

// An untitled notice is named by its file's name without the last suffix, so "/m/Song.v2.mp3"
// gives "Song.v2".
QString TitleOf(const TTaskNotice& notice)
{
    return notice.Title.isEmpty() ? QFileInfo(notice.SavePath).completeBaseName() : notice.Title;
}

QString Lines(const QList<TTaskNotice>& notices, bool withReason,
              const std::function<QString(const QString& name)>& appString)
{
    QStringList lines;
    for (qsizetype i = 0; i < notices.size() && i < KListedTitles; ++i)
        lines.append(withReason ? TitleOf(notices[i]) + QStringLiteral(": ") + notices[i].Reason : TitleOf(notices[i]));
    // The rest are only counted: with 8 notices, 5 lines are listed and "Notify.More" gets 3 as
    // its %1.
    if (notices.size() > KListedTitles)
        lines.append(appString(QStringLiteral("Notify.More")).arg(notices.size() - KListedTitles));
    return lines.join(u'\n');
}
} // namespace

QList<TTaskNotification> TaskNotifications(const QList<TTaskNotice>& burst,
                                           const std::function<QString(const QString& name)>& appString)
{
    QList<TTaskNotice> written;
    QList<TTaskNotice> failed;
    for (const TTaskNotice& notice : burst)
        (notice.Kind == TTaskNotice::KWritten ? written : failed).append(notice);
    QList<TTaskNotification> notifications;
    if (written.size() == 1)
        notifications.append({appString(QStringLiteral("Notify.Written")),
                              TitleOf(written[0]) + u'\n' + written[0].SavePath, written[0].SavePath, false});
    else if (written.size() > 1)
        notifications.append({appString(QStringLiteral("Notify.WrittenMany")).arg(written.size()),
                              Lines(written, false, appString), QString(), false});
    if (failed.size() == 1)
        notifications.append(
            {appString(QStringLiteral("Notify.Failed")).arg(TitleOf(failed[0])), failed[0].Reason, QString(), true});
    else if (failed.size() > 1)
        notifications.append({appString(QStringLiteral("Notify.FailedMany")).arg(failed.size()),
                              Lines(failed, true, appString), QString(), true});
    return notifications;
}

TTaskNoticeBatch::TTaskNoticeBatch(QObject* parent) : QObject(parent)
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(KWindowMs);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // FPending is emptied before Ended is emitted. A notice added while Ended is handled then
        // goes into a fresh list, and because the single-shot timer is no longer active, Add
        // starts a new window for it.
        const QList<TTaskNotice> burst = std::exchange(FPending, {});
        emit Ended(burst);
    });
}

void TTaskNoticeBatch::Add(const TTaskNotice& notice)
{
    FPending.append(notice);
    // The window counts from the first notice only, since later notices do not restart the timer,
    // so a steady stream still goes out every KWindowMs.
    if (!FTimer.isActive())
        FTimer.start();
}
