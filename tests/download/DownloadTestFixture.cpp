/*
 * Shared fixture for the download tests. One demo site serves the whole suite, and each test gets
 * a new scheduler, the site's faults and counters cleared, and retries with no wait. The
 * scheduler's callbacks record every state change, each with its count of busy tasks, along with
 * progress indexes and finished files. After a failure they resume, so the queue moves on. The
 * helpers build paths in the test folder, add direct downloads, wait until nothing can run, and
 * turn states into letters.
 */
#include "DownloadTestFixture.h"

#include "DemoVideo.h"
#include "TestSupport.h"
#include "net/RetryPolicy.h"
#include "net/TransferReply.h"
#include "video/YoutubeFLVGet.h"

// Shared by every test in the suite; it is created and destroyed only by the suite hooks.
TDemoSite* DownloadTest::Site = nullptr;

void DownloadTest::SetUpTestSuite()
{
    Site = new TDemoSite();
    ASSERT_TRUE(Site->Start(0));
}

void DownloadTest::TearDownTestSuite()
{
    // Detached workers run out on their own; let them end before the site goes.
    TestSupport::WaitUntil([] { return TTransferReply::RunningWorkers() == 0; });
    Site->Stop();
    delete Site;
    Site = nullptr;
}

void DownloadTest::SetUp()
{
    ASSERT_TRUE(Dir.isValid());
    Site->ClearFaults();
    Site->ResetCounters();
    // Three tries, one right after the other: no test waits real seconds.
    SetDefaultRetryPolicy({3, 0});
    SetRetryWaitHook(nullptr);
    Md = std::make_unique<TMultiDownloader>();
    // A task counts as busy unless it is ready, finished or failed, so an aborted task counts.
    // Resuming after a failure lets the next waiting task start.
    Md->OnStateChanged = [this](TDownloadList*, int index, EDownloadState state) {
        int busy = 0;
        for (EDownloadState s : Md->DownloadList()->States())
            if (s != KReady && s != KFinished && s != KFailed)
                ++busy;
        StateLog.append({index, state, busy});
        if (state == KFailed)
            Md->Resume();
    };
    Md->OnProgress = [this](TDownloadList*, int index, qint64, qint64) { ProgressIndexes.append(index); };
    Md->OnFinishedEvent = [this](TDownloadList*, int index, const QString& fileName, const QString&, qint64 size) {
        Finished.append({index, fileName, size});
    };
}

void DownloadTest::TearDown()
{
    // The scheduler goes first, then the test waits for its workers to end, so none of them runs
    // into the next test.
    Md.reset();
    TestSupport::WaitUntil([] { return TTransferReply::RunningWorkers() == 0; });
}

QString DownloadTest::Base()
{
    return Site->BaseUrl();
}

QString DownloadTest::File(const QString& name) const
{
    return Dir.filePath(name);
}

void DownloadTest::UseDemoResolver(int method, const QString& watchSwitches)
{
    TNameValueList settings = DemoResolverSettings(Base(), method);
    // The switches become the query of the watch address, which ends in "v=" so an id can follow.
    if (!watchSwitches.isEmpty())
        settings.SetValue(QStringLiteral("WatchURL"),
                          Base() + QStringLiteral("/watch?") + watchSwitches + QStringLiteral("&v="));
    // The settings are copied into the hook; the inner lambda refers to that copy only while the
    // call runs.
    Md->OnBeforeFlvGet = [settings](TYoutubeFLVGet* resolver) {
        resolver->ApplyServiceInfo([&settings](const QString& name) { return settings.Values(name); });
    };
}

bool DownloadTest::AppendDirect(const QString& url, const QString& fileName)
{
    return Md->Append(url, fileName, false, KDirect, QString());
}

bool DownloadTest::WaitAllSettled()
{
    return TestSupport::WaitUntil([this] {
        TDownloadList* list = Md->DownloadList();
        // Settled means nothing is downloading and no entry could start under the limit.
        return !Md->IsDownloading() && list->GetIdleIndex() < 0;
    });
}

QChar DownloadTest::StateLetter(EDownloadState state)
{
    switch (state) {
    case KReady:
        return u'R';
    case KBeforeConnecting:
        return u'B';
    case KDownloading:
        return u'D';
    case KFinished:
        return u'F';
    case KAbort:
        return u'A';
    case KFailed:
        return u'X';
    default:
        // Any state not listed shows as '?'.
        return u'?';
    }
}

QString DownloadTest::StateLetters()
{
    QString letters;
    for (EDownloadState s : Md->DownloadList()->States())
        letters += StateLetter(s);
    return letters;
}

// The states logged for one index, in the order they happened.
QList<EDownloadState> DownloadTest::StatesOf(int index) const
{
    QList<EDownloadState> states;
    for (const TStateEvent& e : StateLog)
        if (e.Index == index)
            states.append(e.State);
    return states;
}
