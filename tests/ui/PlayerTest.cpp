// The preview strip of the real main window with its real player page, against the demo site.
#include <gtest/gtest.h>

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "DemoProxy.h"
#include "DemoSearch.h"
#include "DemoSiteFixture.h"
#include "PageScript.h"
#include "TestSupport.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "framework/KvTransferSettings.h"
#include "search/uMDDef.h"
#include "ui/download/uPrepareDownload.h"
#include "ui/main/uMain.h"
#include "ui/main/uStatus.h"
#include "ui/player/uPlayerFrame.h"
#include "ui/search/uCenterView.h"
#include "ui_uMain.h"
#include "ui_uPrepareDownload.h"

namespace
{
// Wraps text in double quotes for a JavaScript string literal. Backslashes are escaped before
// quotes, so the backslash added before each quote is not doubled again. For example, a"b\c
// becomes "a\"b\\c".
QString Quoted(const QString& text)
{
    return u'"' + QString(text).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
}

// Runs the real main window with its player page. The page's bridge messages are collected in
// window.heard, where the tests read them back.
class Player : public ::testing::Test
{
protected:
    // The demo site's service info is written into the settings before the window is built.
    // ExecDialog records the prepare-download dialog's title and rejects every dialog, so no
    // download starts. SetUp waits until the page defines Player and its bridge, then collects
    // every bridge message in window.heard.
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        UseServiceInfo(DemoServiceInfo(TestSupport::DemoSite().BaseUrl()));
        TestSupport::DemoSite().ClearFaults();
        FForm = std::make_unique<TfrmMain>();
        FForm->Engine()->MessageDialog = [](const TKvMessageRequest&) { return TKvMessageAnswer{KMrOK, false}; };
        FForm->QuitApplication = [] {};
        FForm->ExecDialog = [this](QDialog& dialog) {
            if (auto* prepare = dynamic_cast<TfrmPrepareDownload*>(&dialog))
                FDialogTitles.append(prepare->Form()->edtTitle->text());
            return int(QDialog::Rejected);
        };
        FForm->show();
        // The page listens once its channel is up; the test hears what it hears.
        ASSERT_TRUE(TestSupport::WaitUntil([this] {
            return PlayerScript(QStringLiteral("typeof Player !== 'undefined' && Player.bridge !== null")).toBool();
        }));
        PlayerScript(QStringLiteral("window.heard = []; Player.bridge.message.connect(m => heard.push(m));"));
    }

    void TearDown() override
    {
        FForm.reset();
        ReleaseSettingsStore();
    }

    static void UseServiceInfo(const TNameValueList& info)
    {
        for (const QString& line : info.Lines())
            SettingsStore().SetSettingstring(line.section(u'=', 0, 0), line.section(u'=', 1));
    }

    // Resolution by the parameter text's pipe map, which leads to the MP4 stream.
    static void ResolveToMp4()
    {
        const QString base = TestSupport::DemoSite().BaseUrl();
        // These settings stay for the rest of the test; the next SetUp resets the data folders.
        SettingsStore().SetSettingstring(QStringLiteral("GetMethod"), QStringLiteral("2"));
        SettingsStore().SetSettingstring(QStringLiteral("WatchURL"),
                                         base + QStringLiteral("/watch?map=fmt_url_map&v="));
    }

    TfrmPlayerFrame& Frame() { return *FForm->PlayerFrame(); }
    TfrmCenterView& View() { return *FForm->CenterView(); }
    TCurrentInfo& Current() { return FForm->CurrentInfo(); }

    // Scripts run in the player frame's view, not in the result page.
    QVariant PlayerScript(const QString& script) { return RunScript(Frame().FlashPlayer(), script); }
    QStringList Heard() { return PlayerScript(QStringLiteral("heard")).toStringList(); }
    // Emptied in place, so the listener installed in SetUp keeps pushing into the same array.
    void ClearHeard() { PlayerScript(QStringLiteral("heard.length = 0;")); }
    double MediaTime() { return PlayerScript(QStringLiteral("Player.media.currentTime")).toDouble(); }

    // Sends commands from the page as its buttons do, and waits until the last has run.
    void Command(const QString& script)
    {
        PlayerScript(script);
        // The command must first be seen pending and then done. A command that never becomes
        // pending fails the first wait.
        ASSERT_TRUE(TestSupport::WaitUntil([this] { return Frame().CommandPending(); }));
        ASSERT_TRUE(TestSupport::WaitUntil([this] { return !Frame().CommandPending(); }));
    }
    void Command(const char* command, const char* args)
    {
        // E.g. ("PLAY", "NEXT") runs Player.bridge.command("PLAY", "NEXT");.
        Command(QStringLiteral("Player.bridge.command(%1, %2);")
                    .arg(Quoted(QString::fromLatin1(command)), Quoted(QString::fromLatin1(args))));
    }

    // Searches and waits for the new result page (the old one is marked as such).
    void Search(const QString& keyword)
    {
        // The flag lives only in the old document, so its absence marks the new page. The wait
        // also needs a complete document with at least one entry.
        RunScript(View().wbMain(), QStringLiteral("window.oldPage = true;"));
        View().StartSearch(keyword, 1);
        ASSERT_TRUE(TestSupport::WaitUntil([this] {
            return RunScript(View().wbMain(), QStringLiteral("!window.oldPage && document.readyState == 'complete' && "
                                                             "document.querySelectorAll('.entry').length > 0"))
                .toBool();
        }));
    }

    // Clicks the entry's play link with the mouse, as a user does.
    void ClickPlay(int pid)
    {
        // The selector matches the play link whose href has ACTION=Play and PID=<pid>&. The
        // trailing & keeps PID=1 from matching PID=10. The link is scrolled to the middle of the
        // view, and its centre point is clicked.
        const QVariantList at =
            RunScript(
                View().wbMain(),
                QStringLiteral(
                    "(function () { const e = document.querySelector(\"a[href*='ACTION=Play'][href*='PID=%1&']\");"
                    " e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                    " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                    .arg(pid))
                .toList();
        ASSERT_EQ(at.size(), 2);
        QTest::mouseClick(View().wbMain()->focusProxy(), Qt::LeftButton, {}, QPoint(at[0].toInt(), at[1].toInt()));
    }

    bool WaitForPlaying()
    {
        return TestSupport::WaitUntil([this] {
            // Requiring playback past 0.3 s shows that media data was actually decoded, not just
            // that play was called.
            return PlayerScript(QStringLiteral("!Player.media.paused && Player.media.currentTime > 0.3")).toBool();
        });
    }

    bool WaitForHeard(int count)
    {
        // On timeout, the messages heard so far appear in the failure text.
        const bool heard = TestSupport::WaitUntil([&] { return Heard().size() >= count; });
        EXPECT_TRUE(heard) << Heard().join(u'|').toStdString();
        return heard;
    }

    // Waits until the page was told to play (the address has been resolved).
    bool WaitForPlayMessage()
    {
        // Any message beginning "Play," counts, whatever precedes it.
        return TestSupport::WaitUntil([&] { return Heard().join(u'|').contains(QStringLiteral("Play,")); });
    }

    std::unique_ptr<TfrmMain> FForm;
    QStringList FDialogTitles;
};

TEST_F(Player, APlayLinkPlaysEveryKindOfStreamTheSiteServes)
{
    const struct
    {
        const char* Name;
        bool Mp4;
        // FLV is read through the program (xmp:); MP4 plays straight from its http: address.
        const char* Source; // how the page reads it: from the address or through the program
    } rows[] = {
        {"the FLV stream", false, "xmp:"},
        {"the MP4 stream", true, "http:"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // The MP4 row changes the resolution settings, so it must come after the FLV row.
        if (row.Mp4)
            ResolveToMp4();
        Search(QStringLiteral("love song"));
        ClearHeard();
        const QString statusBefore = FForm->Status()->StatusInfo;
        ClickPlay(0);
        ASSERT_TRUE(WaitForHeard(4));
        const TDemoResult first = DemoResults(QStringLiteral("love song")).value(0);
        // A play link yields exactly four messages: Stop, the result's title, Wait, and Play with
        // the address held in the current info.
        EXPECT_EQ(Heard(), (QStringList{QStringLiteral("Stop,"), QStringLiteral("Title,") + first.Title,
                                        QStringLiteral("Wait,"), QStringLiteral("Play,") + Current().FlvURL}));
        EXPECT_TRUE(Current().FlvURL.contains(row.Mp4 ? QStringLiteral(".mp4") : QStringLiteral("/get_video")))
            << Current().FlvURL.toStdString();
        ASSERT_TRUE(WaitForPlaying());
        EXPECT_TRUE(PlayerScript(QStringLiteral("Player.media.currentSrc")).toString().startsWith(row.Source));
        const double earlier = MediaTime();
        // Time moving on by 0.2 s shows that playback continues past its start.
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return MediaTime() > earlier + 0.2; }));
        EXPECT_EQ(PlayerScript(QStringLiteral("document.getElementById('title').textContent")).toString(), first.Title);
        // A successful preview leaves the status line unchanged, and the entry's PID 0 becomes
        // current.
        EXPECT_EQ(FForm->Status()->StatusInfo, statusBefore);
        EXPECT_EQ(Current().PID, 0);
        // The result page marks the entry being previewed.
        EXPECT_EQ(RunScript(View().wbMain(), QStringLiteral("Array.from(document.querySelectorAll('.entry.playing'))"
                                                            ".map(e => e.id).join()"))
                      .toString(),
                  u"entry0");
    }
}

TEST_F(Player, ASeekInAnFlvPreviewLandsNearItsTarget)
{
    Search(QStringLiteral("love song"));
    ClickPlay(0);
    ASSERT_TRUE(WaitForPlaying());
    ASSERT_TRUE(PlayerScript(QStringLiteral("Player.media.currentSrc")).toString().startsWith(u"xmp:"));
    const double duration = PlayerScript(QStringLiteral("Player.media.duration")).toDouble();
    ASSERT_GT(duration, 3.0);
    // seekedTo starts at -1, so the wait below ends only after a real seeked event. The listener
    // runs once. For a duration of 10 s, the target is 8.5 and any landing between 7.5 and 9.5
    // passes.
    PlayerScript(QStringLiteral("window.seekedTo = -1; Player.media.addEventListener('seeked', () => "
                                "seekedTo = Player.media.currentTime, {once: true}); Player.media.currentTime = %1;")
                     .arg(duration - 1.5));
    ASSERT_TRUE(TestSupport::WaitUntil([this] { return PlayerScript(QStringLiteral("seekedTo")).toDouble() >= 0; }));
    EXPECT_NEAR(PlayerScript(QStringLiteral("seekedTo")).toDouble(), duration - 1.5, 1.0);
}

TEST_F(Player, TitlesReachThePageUnchanged)
{
    // The titles hold quotes, backslashes, markup, percent signs, non-ASCII text and template
    // syntax. Each must arrive unchanged both in the Title message and in the page's title
    // element.
    const QString titles[] = {
        QStringLiteral("Say \"Hello\""),
        QStringLiteral("Back\\slash \\n"),
        QStringLiteral("</script><script>alert(1)</script>"),
        QStringLiteral("100% + 50%2B"),
        QStringLiteral("Caf\u00E9 \u6771\u4EAC ' `${x}`"),
    };
    Search(QStringLiteral("love song"));
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        ClearHeard();
        TUrlInfo info;
        info.Action = UA_PLAY;
        info.Id = DemoResults(QStringLiteral("love song")).value(1).Id;
        info.Title = title;
        info.PId = 1;
        View().ExecuteURLAction(info);
        // The messages Stop, Title and Wait arrive before Play, so three suffice to read the
        // title.
        ASSERT_TRUE(WaitForHeard(3));
        EXPECT_EQ(Heard().value(1), QStringLiteral("Title,") + title);
        EXPECT_EQ(PlayerScript(QStringLiteral("document.getElementById('title').textContent")).toString(), title);
    }
}

TEST_F(Player, TheNextAndPreviousCommandsStepThroughTheResults)
{
    Search(QStringLiteral("love song"));
    // VCOUNT is the number of entries, keyed ID0 to ID<VCOUNT-1>; with 5 entries, the last is ID4.
    const int count = View().SearchResult().Values(QStringLiteral("VCOUNT")).toInt();
    ASSERT_GT(count, 2);
    const QString lastId = View().SearchResult().Values(QStringLiteral("ID") + QString::number(count - 1));
    const QString firstId = View().SearchResult().Values(QStringLiteral("ID0"));
    // PID -1 means nothing has been previewed since the search.
    ASSERT_EQ(Current().PID, -1);

    // Right after a search, "next" plays the first entry.
    ClearHeard();
    Command("PLAY", "NEXT");
    EXPECT_EQ(Current().PID, 0);
    EXPECT_EQ(Current().URLInfo.Id, firstId);
    ASSERT_TRUE(WaitForPlayMessage());

    // "Previous" on the first entry does nothing.
    ClearHeard();
    Command("PLAY", "PREV");
    EXPECT_EQ(Current().PID, 0);
    EXPECT_TRUE(Heard().isEmpty()) << Heard().join(u'|').toStdString();

    // From the last entry "next" wraps to the first, "next to end" stops.
    ClearHeard();
    Frame().Play(count - 1);
    EXPECT_EQ(Current().URLInfo.Id, lastId);
    ASSERT_TRUE(WaitForPlayMessage());
    ClearHeard();
    // At the last entry, NEXTTOEND sends only Stop and stays there. NEXT after it wraps to 0, and
    // PREV at 0 stays at 0.
    Command("PLAY", "NEXTTOEND");
    ASSERT_TRUE(WaitForHeard(1));
    EXPECT_EQ(Heard(), QStringList{QStringLiteral("Stop")});
    EXPECT_EQ(Current().PID, count - 1);
    Command("PLAY", "NEXT");
    EXPECT_EQ(Current().PID, 0);
    Command("PLAY", "PREV");
    EXPECT_EQ(Current().PID, 0);
    Command("PLAY", "NEXT");
    Command("PLAY", "PREV");
    EXPECT_EQ(Current().PID, 0);
    EXPECT_EQ(Current().URLInfo.Id, firstId);

    // A new search starts from the first entry again.
    Search(QStringLiteral("summer"));
    EXPECT_EQ(Current().PID, -1);
    Command("PLAY", "NEXT");
    EXPECT_EQ(Current().PID, 0);
}

TEST_F(Player, RepeatModesGoBothWays)
{
    // No search is needed here: a repeat command must check the matching menu action and echo the
    // mode back to the page.
    Command("REPEATMODE", "2");
    EXPECT_TRUE(FForm->Form()->actRepeatOne->isChecked());
    EXPECT_FALSE(FForm->Form()->actRepeatOff->isChecked());
    ASSERT_TRUE(WaitForHeard(1));
    EXPECT_EQ(Heard(), QStringList{QStringLiteral("RepeatMode,2")});

    // The main window's menu entry tells the page.
    ClearHeard();
    FForm->Form()->actRepeatAll->trigger();
    ASSERT_TRUE(WaitForHeard(1));
    EXPECT_EQ(Heard(), QStringList{QStringLiteral("RepeatMode,3")});
    EXPECT_EQ(PlayerScript(QStringLiteral("Player.repeatMode")).toInt(), 3);
    // The tray's repeat submenu is there with the player.
    EXPECT_TRUE(FForm->TrayMenu()->findChild<QMenu*>(QStringLiteral("miRepeatMode"))->menuAction()->isVisible());
}

// Both commands are sent from one script, so the second replaces the first: NEXT runs and selects
// entry 0, while the repeat mode stays off.
TEST_F(Player, OfTwoQuickCommandsOnlyTheSecondRuns)
{
    Search(QStringLiteral("love song"));
    Command(QStringLiteral("Player.bridge.command('REPEATMODE', '3'); Player.bridge.command('PLAY', 'NEXT');"));
    EXPECT_EQ(Current().PID, 0);
    EXPECT_TRUE(FForm->Form()->actRepeatOff->isChecked());
}

TEST_F(Player, DownloadOfTheCurrentSongNeedsAPreview)
{
    Search(QStringLiteral("love song"));
    // Right after a search nothing is previewed, so no dialog opens.
    Command("DOWNLOAD", "CURRENT");
    EXPECT_TRUE(FDialogTitles.isEmpty());

    ClickPlay(1);
    ASSERT_TRUE(WaitForHeard(4));
    // The title is the second message with its "Title," prefix removed.
    const QString shownTitle = Heard().value(1).mid(QStringLiteral("Title,").size());
    Command("DOWNLOAD", "CURRENT");
    // The dialog's title field holds 30 characters.
    EXPECT_EQ(FDialogTitles, QStringList{shownTitle.left(30)});
    EXPECT_EQ(Current().URLInfo.PId, 1);
}

// The preview's requests, the resolution and the program's read of the FLV stream for the
// page, take the proxy the user chose. The site also sees the browser engine's own first try
// of the FLV address, which Chromium never sends through a proxy on loopback; elsewhere it
// takes the same proxy, as Qt's application proxy.
TEST_F(Player, APreviewTakesTheChosenProxy)
{
    // The proxy forwards to the demo site's port. Site and proxy counters are reset after the
    // search, so only the preview's requests are counted. The proxy is turned off again once
    // playback is seen.
    TDemoProxy proxy(TestSupport::DemoSite().Port());
    ASSERT_TRUE(proxy.Start());
    SettingsStore().SetSettingstring(QStringLiteral("Net.ProxyMode"), QStringLiteral("manual"));
    SettingsStore().SetSettingstring(QStringLiteral("Net.Proxy"), QString::fromStdString(proxy.Address()));
    ApplyTransferSettings(SettingsStore());
    Search(QStringLiteral("love song"));
    TestSupport::DemoSite().ResetCounters();
    proxy.ResetCounters();
    ClearHeard();
    ClickPlay(0);
    ASSERT_TRUE(WaitForPlayMessage());
    EXPECT_TRUE(WaitForPlaying());
    SettingsStore().SetSettingstring(QStringLiteral("Net.ProxyMode"), QStringLiteral("none"));
    ApplyTransferSettings(SettingsStore());
    EXPECT_EQ(TestSupport::DemoSite().RequestCount(QStringLiteral("/watch")), 1);
    EXPECT_EQ(proxy.Forwarded(), 2);
}

TEST_F(Player, AStreamThatCannotBePlayedShowsWhy)
{
    const struct
    {
        const char* Name;
        const char* FaultPath; // empty: an identifier the site does not know
    } rows[] = {
        {"the stream is missing", "/get_video"},
        {"the video is unknown", ""},
    };
    // One row makes the stream return 404; the other uses an identifier the site does not know.
    // Either way the strip's class becomes "failed", a reason is shown, and the status line is
    // left unchanged.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TestSupport::DemoSite().ClearFaults();
        // An empty FaultPath means no fault is set and the unknown identifier is used instead.
        if (*row.FaultPath)
            TestSupport::DemoSite().SetFault(QString::fromLatin1(row.FaultPath), {EDemoFault::NotFound});
        const QString statusBefore = FForm->Status()->StatusInfo;
        TUrlInfo info;
        info.Action = UA_PLAY;
        info.Id = *row.FaultPath ? DemoResults(QStringLiteral("love song")).value(0).Id : QStringLiteral("NoSuchSong1");
        info.Title = QStringLiteral("Lost");
        View().ExecuteURLAction(info);
        ASSERT_TRUE(TestSupport::WaitUntil([this] {
            return PlayerScript(QStringLiteral("document.getElementById('strip').className")).toString() == u"failed";
        }));
        EXPECT_FALSE(PlayerScript(QStringLiteral("document.getElementById('state').textContent")).toString().isEmpty());
        EXPECT_EQ(FForm->Status()->StatusInfo, statusBefore);
    }
}

TEST_F(Player, ThePlayerPageStaysThePlayerPage)
{
    // After the page is sent to the site's /hot address, a command must still find the player page
    // on its xmp address and still take effect.
    PlayerScript(QStringLiteral("location.href = %1;").arg(Quoted(TestSupport::DemoSiteUrl(QStringLiteral("/hot")))));
    Command("REPEATMODE", "3");
    EXPECT_EQ(Frame().FlashPlayer()->url().scheme(), u"xmp");
    EXPECT_TRUE(FForm->Form()->actRepeatAll->isChecked());
}
} // namespace
