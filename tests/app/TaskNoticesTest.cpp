#include <gtest/gtest.h>

#include <QHash>

#include "TestSupport.h"
#include "app/uTaskNotices.h"

namespace
{
QString Words(const QString& name)
{
    static const QHash<QString, QString> words = {
        {QStringLiteral("Notify.Written"), QStringLiteral("Song downloaded")},
        {QStringLiteral("Notify.WrittenMany"), QStringLiteral("%1 songs downloaded")},
        {QStringLiteral("Notify.Failed"), QStringLiteral("Download failed: %1")},
        {QStringLiteral("Notify.FailedMany"), QStringLiteral("%1 downloads failed")},
        {QStringLiteral("Notify.More"), QStringLiteral("and %1 more")},
    };
    return words.value(name);
}

TTaskNotice Written(const QString& title)
{
    return {TTaskNotice::KWritten, title, QStringLiteral("/m/") + title + QStringLiteral(".mp3"), QString()};
}

TTaskNotice Failed(const QString& title, const QString& reason)
{
    return {TTaskNotice::KFailed, title, QStringLiteral("/m/") + title + QStringLiteral(".mp3"), reason};
}

// One song gets its own notification with its file; several that end together get one
// summary, failures theirs with the reasons; a title missing falls back to the file name.
TEST(TaskNotices, ABurstGivesOneSummaryAndFailuresTheirReasons)
{
    QList<TTaskNotice> many;
    for (int i = 0; i < 7; ++i)
        many.append(Written(QStringLiteral("S%1").arg(i)));
    const struct
    {
        const char* Name;
        QList<TTaskNotice> Burst;
        QList<TTaskNotification> Expected;
    } rows[] = {
        {"nothing", {}, {}},
        {"one song",
         {Written(QStringLiteral("Rain"))},
         {{QStringLiteral("Song downloaded"), QStringLiteral("Rain\n/m/Rain.mp3"), QStringLiteral("/m/Rain.mp3"),
           false}}},
        {"no title",
         {{TTaskNotice::KWritten, QString(), QStringLiteral("/m/Untitled song.mp3"), QString()}},
         {{QStringLiteral("Song downloaded"), QStringLiteral("Untitled song\n/m/Untitled song.mp3"),
           QStringLiteral("/m/Untitled song.mp3"), false}}},
        {"two songs",
         {Written(QStringLiteral("A")), Written(QStringLiteral("B"))},
         {{QStringLiteral("2 songs downloaded"), QStringLiteral("A\nB"), QString(), false}}},
        {"seven songs",
         many,
         {{QStringLiteral("7 songs downloaded"), QStringLiteral("S0\nS1\nS2\nS3\nS4\nand 2 more"), QString(), false}}},
        {"one failure",
         {Failed(QStringLiteral("A"), QStringLiteral("HTTP status 404"))},
         {{QStringLiteral("Download failed: A"), QStringLiteral("HTTP status 404"), QString(), true}}},
        {"songs and failures",
         {Written(QStringLiteral("A")), Failed(QStringLiteral("B"), QStringLiteral("x")), Written(QStringLiteral("C")),
          Failed(QStringLiteral("D"), QStringLiteral("y"))},
         {{QStringLiteral("2 songs downloaded"), QStringLiteral("A\nC"), QString(), false},
          {QStringLiteral("2 downloads failed"), QStringLiteral("B: x\nD: y"), QString(), true}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TaskNotifications(row.Burst, Words), row.Expected) << row.Name;
}

// Notices that come close together leave as one burst; a later one starts the next.
TEST(TaskNotices, NoticesOfAMomentLeaveTogether)
{
    TTaskNoticeBatch batch;
    QList<QList<TTaskNotice>> bursts;
    QObject::connect(&batch, &TTaskNoticeBatch::Ended, [&bursts](const QList<TTaskNotice>& burst) { bursts << burst; });
    for (int i = 0; i < 3; ++i)
        batch.Add(Written(QString::number(i)));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return bursts.size() == 1; }, 10000));
    EXPECT_EQ(bursts[0].size(), 3);
    batch.Add(Failed(QStringLiteral("late"), QStringLiteral("r")));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return bursts.size() == 2; }, 10000));
    EXPECT_EQ(bursts[1].size(), 1);
}
} // namespace
