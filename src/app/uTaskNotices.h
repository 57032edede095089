#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// What the desktop is told when songs are written or tasks fail. The program never shows a
// modal box for a finished download: the desktop's notification service says it, and tasks
// that end together are told together.

// One task that ended.
struct TTaskNotice
{
    enum EKind
    {
        KWritten, // the MP3 file is complete and tagged
        KFailed,
    };
    EKind Kind = KWritten;
    QString Title;
    QString SavePath;
    QString Reason; // for KFailed
};

// One notification as the desktop shows it. Open and Show in folder apply to one written
// file (OpenPath), never to a summary.
struct TTaskNotification
{
    QString Summary;
    QString Body;
    QString OpenPath;
    bool Failure = false;

    bool operator==(const TTaskNotification&) const = default;
};

// The notifications for a burst of ended tasks: one for a single written song (with its
// file), one summary for several, and the same for failures, each with its reason. The words
// come from the language data ("Notify.*").
QList<TTaskNotification> TaskNotifications(const QList<TTaskNotice>& burst,
                                           const std::function<QString(const QString& name)>& appString);

// Gathers the notices of tasks that end close together, so that a burst gives one summary:
// the first notice opens a short window, and everything told within it goes out together.
class TTaskNoticeBatch final : public QObject
{
    Q_OBJECT

public:
    static constexpr int KWindowMs = 1500;

    explicit TTaskNoticeBatch(QObject* parent = nullptr);
    void Add(const TTaskNotice& notice);

signals:
    void Ended(const QList<TTaskNotice>& burst);

private:
    QTimer FTimer;
    QList<TTaskNotice> FPending;
};
