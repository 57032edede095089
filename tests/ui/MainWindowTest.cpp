// The main window with its real browsers against the demo site in this process.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "DemoSearch.h"
#include "DemoSiteFixture.h"
#include "Mp3ReadBack.h"
#include "PageScript.h"
#include "TestSupport.h"
#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "common/TextFunctions.h"
#include "convert/ID3v2.h"
#include "download/LibraryHistory.h"
#include "download/MultiDownloader.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "search/uCenterViewScraping.h"
#include "ui/download/uPrepareDownload.h"
#include "ui/main/uMain.h"
#include "ui/main/uStatus.h"
#include "ui/search/uCenterView.h"
#include "ui/search/uSearchFrame.h"
#include "ui_uMain.h"
#include "ui_uPrepareDownload.h"

// Under AddressSanitizer: the prebuilt browser engine frees some of its own objects with a
// sized delete of another type; that is not this program's code.
extern "C" const char* __asan_default_options()
{
    // Colon-separated AddressSanitizer options that the sanitizer runtime reads before main: the
    // first turns off the mismatched sized-delete report, the second turns off the leak report at
    // exit.
    return "new_delete_type_mismatch=0:detect_leaks=0";
}

namespace
{
// Each test gets a fresh main window in which message boxes, the play and download handlers,
// quitting and opening local paths are replaced by recorders or no-ops, so FMessages and FActions
// hold what the window would have shown or done.
class MainWindow : public ::testing::Test
{
protected:
    // The demo site's faults from an earlier test are cleared and the service information is
    // stored before CreateForm, so the new window starts against settings and a site in a known
    // state.
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::StoreDemoServiceInfo();
        TestSupport::DemoSite().ClearFaults();
        CreateForm();
    }

    void CreateForm()
    {
        // MessageDialog answers every message with KMrOK and records only its text, so no modal
        // box blocks the test and a question such as "Exit anyway?" counts as agreed.
        FForm = std::make_unique<TfrmMain>();
        FForm->Engine()->MessageDialog = [this](const TKvMessageRequest& request) {
            FMessages.append(request.Text);
            return TKvMessageAnswer{KMrOK, false};
        };
        // Play and download requests from the pages are only recorded; tests that need a real
        // download put FForm->Download back in OnDownload themselves.
        FForm->CenterView()->OnPlay = [this](const TUrlInfo& action) { FActions.push_back(action); };
        FForm->CenterView()->OnDownload = [this](const TUrlInfo& action) { FActions.push_back(action); };
        // Exit and "open folder" then do nothing, so neither ends the test process nor starts
        // another program.
        FForm->QuitApplication = [] {};
        FForm->OpenLocalPath = [](const QString&) {};
        // The window is shown so that focus, visibility and minimising behave as they do for a
        // user.
        FForm->show();
    }

    // The download dialog answered as a user would: the folder, tags and part of the song
    // typed in, 128 kbit/s chosen, "Download" clicked.
    void AnswerDownloadDialog(const QString& folder, const QString& start = QString(), const QString& end = QString())
    {
        // Replaces the modal exec of any dialog; folder, start and end are captured by value
        // because the lambda is called later, after this method has returned.
        FForm->ExecDialog = [folder, start, end](QDialog& dialog) {
            auto* prepare = dynamic_cast<TfrmPrepareDownload*>(&dialog);
            // Any dialog other than the download dialog is rejected at once.
            if (!prepare)
                return int(QDialog::Rejected);
            Ui::frmPrepareDownload& ui = *prepare->Form();
            ui.cbSaveto->setEditText(folder);
            ui.cbArtist->setEditText(QStringLiteral("The Lanterns"));
            ui.cbAlbum->setEditText(QStringLiteral("Demo"));
            // Index 1 is the 128 kbit/s entry that the download test later reads back as a
            // bit_rate of 128000.
            ui.cbbRate->setCurrentIndex(1);
            ui.edtFileName->setText(QStringLiteral("Song")); // after the artist, which proposes a name
            ui.edtStart->setText(start);
            ui.edtEnd->setText(end);
            ui.btnDownload->click();
            // result() reports what the dialog's own Download handling decided, instead of forcing
            // Accepted.
            return dialog.result();
        };
    }

    void TearDown() override
    {
        // The window goes first, then the settings store is released, in the reverse order of
        // SetUp.
        FForm.reset();
        ReleaseSettingsStore();
    }

    TfrmCenterView& View() { return *FForm->CenterView(); }

    // Waits until the page shows at least one element matching the selector.
    bool WaitForElement(QWebEngineView* view, const QString& selector)
    {
        // The selector is passed through Quoted, so quotes inside it cannot break the script; the
        // result is false if WaitUntil gives up before a match appears.
        return TestSupport::WaitUntil([&] {
            return RunScript(view, QStringLiteral("document.querySelectorAll(%1).length").arg(Quoted(selector)))
                       .toInt() > 0;
        });
    }

    QStringList Texts(QWebEngineView* view, const QString& selector)
    {
        // Gives the textContent of each match in document order, or an empty list when nothing
        // matches.
        return RunScript(view, QStringLiteral("Array.from(document.querySelectorAll(%1)).map(e => e.textContent)")
                                   .arg(Quoted(selector)))
            .toStringList();
    }

    // A click as a user makes it, as opposed to a script navigation; PageScriptsCannotStartActions
    // depends on that difference.
    void Click(QWebEngineView* view, const QString& selector) { ClickElement(view, selector); }

    // Adds a link to the loaded page and clicks it.
    void ClickNewLink(QWebEngineView* view, const QString& href)
    {
        // Any earlier test link is removed so the id stays unique; the block braces keep const a
        // local, so a second call in the same page does not redeclare it; fixed position, a high
        // z-index and a large font keep the link on top of the page where the click lands.
        RunScript(view, QStringLiteral("{ document.querySelectorAll('#testlink').forEach(e => e.remove());"
                                       "const a = document.createElement('a'); a.id = 'testlink'; a.href = %1;"
                                       "a.textContent = 'test link'; a.style = "
                                       "'position:fixed;left:0;top:0;z-index:9999;background:#fff;font-size:30px';"
                                       "document.body.prepend(a); }")
                            .arg(Quoted(href)));
        Click(view, QStringLiteral("#testlink"));
    }

    void SearchFromTheBox(const QString& keyword)
    {
        FForm->SearchFrame()->SetKeyword(keyword);
        // Emitting returnPressed acts as Enter in the box without sending a key event.
        emit FForm->SearchFrame()->cbKeyword()->lineEdit()->returnPressed();
    }

    static QString Quoted(const QString& text)
    {
        // Backslashes are escaped before quotes, so the backslashes added for quotes are not
        // doubled again: a"b\c becomes "a\"b\\c".
        return u'"' + QString(text).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    }

    std::unique_ptr<TfrmMain> FForm;
    QStringList FMessages;
    // Every play or download request the pages make, in order, while the recorders set in
    // CreateForm are in place.
    std::vector<TUrlInfo> FActions;
};

TEST_F(MainWindow, SearchesFromTheBoxAndFlipsPagesByClick)
{
    SearchFromTheBox(QStringLiteral("love song"));
    ASSERT_TRUE(WaitForElement(View().wbMain(), QStringLiteral(".entry")));
    // The space in the keyword is sent as "+", and a new search starts at page 1.
    EXPECT_TRUE(View().SearchURL().endsWith(QStringLiteral("love+song&page=1"))) << View().SearchURL().toStdString();
    EXPECT_EQ(View().ActivePage(), View().wbMain()->parentWidget());

    // Clicks the pager link whose href ends in PAGE=2.
    Click(View().wbMain(), QStringLiteral(".pager a[href$='PAGE=2']"));
    ASSERT_TRUE(
        TestSupport::WaitUntil([&] { return View().SearchURL().endsWith(QStringLiteral("love+song&page=2")); }));
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        // The texts of the pager's current markers, joined, must read "2", so the page has been
        // replaced and not just the URL changed.
        return RunScript(View().wbMain(), QStringLiteral("Array.from(document.querySelectorAll('.pager .current'))"
                                                         ".map(e => e.textContent).join('')"))
                   .toString() == u"2";
    }));
    // The page shows the site's second page of entries.
    const QList<TDemoResult> results = DemoResults(QStringLiteral("love song"));
    ASSERT_TRUE(WaitForElement(View().wbMain(), QStringLiteral(".entry .title")));
    // The second page starts at zero-based index KDemoResultsPerPage of the site's results, so its
    // first title is that result's title.
    EXPECT_EQ(Texts(View().wbMain(), QStringLiteral(".entry .title")).value(0),
              results.value(KDemoResultsPerPage).Title);
    // The box's history keeps the searched keyword as its first item.
    EXPECT_EQ(FForm->SearchFrame()->cbKeyword()->itemText(0), u"love song");
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'|').toStdString();
}

TEST_F(MainWindow, LinksClickedInALoadedPageDoWhatTheyAskFor)
{
    SearchFromTheBox(QStringLiteral("love song"));
    ASSERT_TRUE(WaitForElement(View().wbMain(), QStringLiteral(".entry")));
    const struct
    {
        const char* Name;
        QString Link;
        QString SearchURLEnd; // empty: no new search
        EURLACTION Action;
        QString Title;
    } rows[] = {
        {"play", "xmd:action=play&id=abc&pid=3&long=225&title=Song%2BA", "", UA_PLAY, "Song A"},
        {"flip page", "xmd:ACTION=FlipPage&PAGE=3", "love+song&page=3", UA_NONE, ""},
        {"search", "xmd:ACTION=Search&KEYWORD=caf%C3%A9", "caf%C3%A9&page=1", UA_NONE, ""},
        {"other", "xmd:ACTION=Other", "", UA_NONE, ""},
        {"non-Latin title", "xmd:ACTION=Download&ID=t&PID=1&TITLE=" + TitleToURLText(QStringLiteral("\u6771\u4eac")),
         "", UA_DOWNLOAD, "\u6771\u4eac"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        FActions.clear();
        const QString before = View().SearchURL();
        // An earlier row may have replaced the result page, so each row waits for entries again
        // before adding its link.
        ASSERT_TRUE(WaitForElement(View().wbMain(), QStringLiteral(".entry")));
        ClickNewLink(View().wbMain(), row.Link);
        if (!row.SearchURLEnd.isEmpty()) {
            ASSERT_TRUE(TestSupport::WaitUntil([&] { return View().SearchURL().endsWith(row.SearchURLEnd); }))
                << View().SearchURL().toStdString();
            // The new result page has replaced the old one.
            const QString page = row.SearchURLEnd.section(u'=', -1);
            ASSERT_TRUE(TestSupport::WaitUntil([&] {
                return RunScript(View().wbMain(), QStringLiteral("Array.from(document.querySelectorAll('.pager "
                                                                 ".current')).map(e => e.textContent).join('')"))
                           .toString() == page;
            }));
        } else if (row.Action != UA_NONE) {
            ASSERT_TRUE(TestSupport::WaitUntil([&] { return !FActions.empty(); }));
            EXPECT_EQ(FActions.front().Action, row.Action);
            EXPECT_EQ(FActions.front().Title, row.Title);
        } else {
            // Nothing is expected to happen, so there is no event to wait for; events run for a
            // fixed 300 ms before checking that no action came and the search is unchanged.
            TestSupport::ProcessEventsFor(300);
            EXPECT_TRUE(FActions.empty());
            EXPECT_EQ(View().SearchURL(), before);
        }
    }
    // The search row's percent-encoded keyword reaches the box decoded.
    EXPECT_EQ(FForm->SearchFrame()->Keyword(), QStringLiteral("caf\u00e9"));
    // The non-Latin title went through TitleToURLText in the link and comes back unchanged in the
    // current info.
    EXPECT_EQ(FForm->CurrentInfo().URLInfo.Title, QStringLiteral("\u6771\u4eac"));
}

// A page's script cannot act for the user: a script that navigates to a page link, even one
// that the engine reports as a link click, starts nothing; the same link clicked does.
TEST_F(MainWindow, PageScriptsCannotStartActions)
{
    SearchFromTheBox(QStringLiteral("love song"));
    ASSERT_TRUE(WaitForElement(View().wbMain(), QStringLiteral(".entry")));
    const QString link = QStringLiteral("xmd:ACTION=Download&ID=byscript&PID=0&TITLE=x");
    const QString before = View().SearchURL();
    // Three attempts: a direct assignment to location, a created anchor clicked from script, and a
    // navigation to a search link.
    const QString scripts[] = {
        QStringLiteral("location.href = %1").arg(Quoted(link)),
        QStringLiteral("{ const a = document.createElement('a'); a.href = %1; document.body.append(a); a.click(); }")
            .arg(Quoted(link)),
        QStringLiteral("location.href = 'xmd:ACTION=Search&KEYWORD=byscript'"),
    };
    FActions.clear();
    for (const QString& script : scripts) {
        // Each script gets 300 ms of events, since a refused navigation leaves nothing to wait
        // for.
        RunScript(View().wbMain(), script);
        TestSupport::ProcessEventsFor(300);
    }
    EXPECT_TRUE(FActions.empty());
    EXPECT_EQ(View().SearchURL(), before);

    // The same download link clicked does start an action, so the link itself was valid and only
    // the way of following it differed.
    ClickNewLink(View().wbMain(), link);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !FActions.empty(); }));
    EXPECT_EQ(FActions.front().Id, QStringLiteral("byscript"));
}

// The first screen is alive: the hot-songs chart previews, downloads and searches.
TEST_F(MainWindow, TheHotSongsChartPreviewsDownloadsAndSearches)
{
    // The home view holds the hot-songs chart; its download links mark it as loaded.
    ASSERT_TRUE(WaitForElement(View().wbHome(), QStringLiteral("li .mp3")));
    // Titles with "%" in them leave the other fields alone.
    const QStringList times = RunScript(View().wbHome(), QStringLiteral("Array.from(document.querySelectorAll("
                                                                        "'.time')).map(e => e.textContent)"))
                                  .toStringList();
    // One time field per catalogue song, each of the form m:ss such as 3:45.
    ASSERT_EQ(times.size(), static_cast<qsizetype>(DemoCatalogue().size()));
    for (const QString& time : times)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+:\\d\\d$")).match(time).hasMatch()) << time.toStdString();
    // at(3) is the fourth song, matching the 1-based li:nth-child(4) used below.
    const TDemoSong song = DemoCatalogue().at(3);
    FActions.clear();
    Click(View().wbHome(), QStringLiteral("li:nth-child(4) .mp3"));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !FActions.empty(); }));
    EXPECT_EQ(FActions.back().Action, UA_DOWNLOAD);
    EXPECT_EQ(FActions.back().Id, song.Id);
    EXPECT_EQ(FActions.back().Title, song.Title);
    Click(View().wbHome(), QStringLiteral("li:nth-child(4) .play"));
    // The play click adds a second recorded action after the download.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return FActions.size() == 2; }));
    EXPECT_EQ(FActions.back().Action, UA_PLAY);
    Click(View().wbHome(), QStringLiteral("li:nth-child(4) .song a"));
    // Clicking the song's title searches for it, which moves the view off the home page and puts
    // the title in the box.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return View().ActivePage() != View().wbHome()->parentWidget(); }));
    EXPECT_EQ(FForm->SearchFrame()->Keyword(), song.Title);
}

// The site's own hot-songs page marks the songs of the library as the result pages do: beside
// the download link of their own row only, with the date as the tool tip, and "downloaded
// before" once the file is gone.
TEST_F(MainWindow, TheHotSongsChartMarksTheSongsOfTheLibrary)
{
    QTemporaryDir music;
    const QDateTime saved(QDate(2026, 5, 17), QTime(14, 30), Qt::UTC);
    const std::vector<TDemoSong> songs = DemoCatalogue();
    const TDemoSong& kept = songs.at(1);
    const TDemoSong& gone = songs.at(4);
    const QString keptFile = music.filePath(QStringLiteral("kept.mp3"));
    // Only the kept song's file is written; the gone song's path never gets a file.
    ASSERT_TRUE(TestSupport::WriteFile(keptFile, "ID3"));
    TLibraryHistory history(LibraryHistoryFile(SettingsStore()));
    ASSERT_TRUE(history.Add({kept.Id, kept.Title, kept.Artist, keptFile, saved, 128}));
    ASSERT_TRUE(
        history.Add({gone.Id, gone.Title, gone.Artist, music.filePath(QStringLiteral("gone.mp3")), saved, 128}));

    // One entry per catalogue song, in order: "words|tool tip" for the two library songs, empty
    // for every other song.
    QStringList expected;
    const QString tip = QStringLiteral("Downloaded on ") + ShortLocalDateTime(saved);
    for (const TDemoSong& song : songs)
        expected.append(song.Id == kept.Id   ? QStringLiteral("in your library|") + tip
                        : song.Id == gone.Id ? QStringLiteral("downloaded before|") + tip
                                             : QString());
    // Each row: the words and tool tip of every mark right after its download link, and of
    // any mark elsewhere in the row (none).
    const auto marksByRow = [&] {
        // For each li, the marks are joined with " + "; a mark not directly after the row's .mp3
        // link is prefixed "elsewhere:", and a row without marks gives an empty string, matching
        // the expected empty entries.
        return RunScript(View().wbHome(),
                         QStringLiteral("Array.from(document.querySelectorAll('li')).map(li => "
                                        "Array.from(li.querySelectorAll('[data-varnelo-library]')).map(m => "
                                        "(m.previousElementSibling && m.previousElementSibling.matches('.mp3') ? "
                                        "'' : 'elsewhere:') + m.textContent + '|' + m.title).join(' + '))"))
            .toStringList();
    };
    // The home view is loaded again, now with the two songs in the library history.
    View().ShowHotSongs();
    ASSERT_TRUE(WaitForElement(View().wbHome(), QStringLiteral("li [data-varnelo-library]")));
    // Marks may appear one after another, so the comparison is retried until every row matches.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return marksByRow() == expected; }))
        << marksByRow().join(u'\n').toStdString();
}

TEST_F(MainWindow, AdvancedSearchSendsTheWordsAndKeepsThePrefixInTheBox)
{
    View().ShowAdvSearch();
    auto* edition = View().findChild<QComboBox*>(QStringLiteral("cbbEdition"));
    auto* search = View().findChild<QPushButton*>(QStringLiteral("btnAdvSearch"));
    ASSERT_TRUE(edition && search);
    // A search with every field empty only shows the message and starts nothing.
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(FMessages,
              QStringList{QStringLiteral("Please enter one of Artist, Title, Album or Edition sections at least.")});

    // Index 1 of the edition list selects the edition whose words the next search sends.
    edition->setCurrentIndex(1);
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        // The words end in a space, which is sent as the trailing "+".
        return View().SearchURL().endsWith(QStringLiteral("live+edition+&page=1"));
    })) << View().SearchURL().toStdString();
    // The box shows the words behind the "Advance Search:" prefix, trailing space included.
    EXPECT_EQ(FForm->SearchFrame()->Keyword(), QStringLiteral("Advance Search:live edition "));
}

// Back (Backspace) and reload (F5) never reach the pages; other keys do.
TEST_F(MainWindow, BackAndReloadKeysAreSwallowed)
{
    ASSERT_TRUE(WaitForElement(View().wbHome(), QStringLiteral("li .mp3")));
    QWebEngineView* view = View().wbHome();
    // Records the key of every keydown that reaches the page; the trailing 0 gives the script a
    // plain value to return.
    RunScript(view, QStringLiteral("window.keys = []; addEventListener('keydown', e => window.keys.push(e.key)); 0"));
    view->setFocus();
    for (const Qt::Key key : {Qt::Key_F5, Qt::Key_Backspace, Qt::Key_A})
        QTest::keyClick(view->focusProxy(), key);
    ASSERT_TRUE(
        TestSupport::WaitUntil([&] { return RunScript(view, QStringLiteral("window.keys.length")).toInt() > 0; }));
    // After the first key arrives, 200 ms more let any late F5 or Backspace show up before the
    // list is checked.
    TestSupport::ProcessEventsFor(200);
    EXPECT_EQ(RunScript(view, QStringLiteral("window.keys.join(',')")).toString(), QStringLiteral("a"));
}

// "Download" on a song in the page: the dialog confirms it, the task downloads, converts
// and tags; ffprobe and mutagen read the file back. The same song again gets a name of
// its own.
TEST_F(MainWindow, ADownloadedSongBecomesATaggedMp3)
{
    QTemporaryDir music;
    // The real download path replaces the recorder, so the dialog and task run for real.
    View().OnDownload = [this](const TUrlInfo& info) { FForm->Download(info); }; // as the window wires it
    AnswerDownloadDialog(music.path());
    SearchFromTheBox(QStringLiteral("love song"));
    ASSERT_TRUE(WaitForElement(View().wbMain(), QStringLiteral(".entry")));
    const TDemoSong song = DemoCatalogue().at(0);
    const QString link =
        QStringLiteral("xmd:ACTION=Download&ID=%1&PID=0&LONG=0&TITLE=%2").arg(song.Id, TitleToURLText(song.Title));
    const QString first = music.filePath(QStringLiteral("Song.mp3"));
    // The second download of the same song is expected under the name with the "(1)" prefix.
    const QString second = music.filePath(QStringLiteral("(1)Song.mp3"));
    const auto tagged = [](const QString& file) {
        TID3v2 tag;
        // Gives the title tag, or an empty string while the file is missing or has no ID3v2 tag
        // yet.
        return tag.ReadFromFile(file) && tag.Exists() ? tag.Title() : QString();
    };
    // The same song again once the first task is done (an unfinished task with the same
    // address is refused): it gets a name of its own.
    for (const QString& file : {first, second}) {
        // Each click waits until its own file carries the title, so the first task is done before
        // the second starts, with up to 60000 ms allowed per file.
        ClickNewLink(View().wbMain(), link);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return tagged(file) == song.Title; }, 60000))
            << QDir(music.path()).entryList().join(u' ').toStdString() << " | " << FMessages.join(u'|').toStdString();
    }
    // Both downloads remain in the session, as two tasks.
    EXPECT_EQ(FForm->Session()->Count(), 2);
    // The read-back tags, joined with "|", end in the title, artist and album typed into the
    // dialog.
    EXPECT_EQ(TestSupport::TagsOf(first), QStringLiteral("3|%1|The Lanterns|Demo").arg(song.Title));
    std::map<QString, QString> probe = TestSupport::ProbeOf(first);
    EXPECT_EQ(probe[QStringLiteral("codec_name")], QStringLiteral("mp3"));
    EXPECT_EQ(probe[QStringLiteral("bit_rate")], QStringLiteral("128000"));
    std::map<QString, QString> source =
        TestSupport::ProbeOf(TestSupport::DemoSite().MediaFile(song.Id, QStringLiteral("flv")));
    // The converted MP3 lasts as long as the site's flv source, to within 0.2 s.
    EXPECT_NEAR(probe[QStringLiteral("duration")].toDouble(), source[QStringLiteral("duration")].toDouble(), 0.2);
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'|').toStdString();
    // The task count shows once, beside "Download List"; the status line keeps its own text.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return FForm->Form()->lblStatus->text() == QStringLiteral("No task."); }));
    EXPECT_NE(FForm->Status()->StatusInfo, FForm->Form()->lblStatus->text());
}

// The part of the song typed in the dialog is what the MP3 file keeps, to within 30 ms of
// ffprobe's decoded samples.
TEST_F(MainWindow, ThePartOfTheSongTypedInTheDialogIsWhatTheMp3Keeps)
{
    QTemporaryDir music;
    View().OnDownload = [this](const TUrlInfo& info) { FForm->Download(info); };
    AnswerDownloadDialog(music.path(), QStringLiteral("0:00.75"), QStringLiteral("3.25"));
    SearchFromTheBox(QStringLiteral("love song"));
    ASSERT_TRUE(WaitForElement(View().wbMain(), QStringLiteral(".entry")));
    const TDemoSong song = DemoCatalogue().at(0);
    ClickNewLink(
        View().wbMain(),
        QStringLiteral("xmd:ACTION=Download&ID=%1&PID=0&LONG=0&TITLE=%2").arg(song.Id, TitleToURLText(song.Title)));
    const QString file = music.filePath(QStringLiteral("Song.mp3"));
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] {
            TID3v2 tag;
            return tag.ReadFromFile(file) && tag.Exists();
        },
        60000))
        << FMessages.join(u'|').toStdString();
    ASSERT_EQ(FForm->Session()->Count(), 1);
    EXPECT_EQ(FForm->Session()->Task(0)->Record.Span, (TSongSpan{750, 3250}));
    // 3250 − 750 ms gives the 2.5 s of decoded audio the file must hold, to within 30 ms.
    EXPECT_NEAR(TestSupport::DecodedSecondsOf(file), 2.5, 0.030);
}

// "Exit" during a download asks first, then saves the list; the next start asks whether
// to restart the task, and the task resumes to a tagged MP3.
TEST_F(MainWindow, AnUnfinishedTaskAsksOnExitAndResumesAtTheNextStart)
{
    QTemporaryDir music;
    TDemoSite& site = TestSupport::DemoSite();
    // The video is served slowly, so the task is still downloading when Exit is chosen.
    site.SetFault(QStringLiteral("/get_video"), {EDemoFault::Trickle, 500});
    AnswerDownloadDialog(music.path());
    const TDemoSong song = DemoCatalogue().at(1);
    TUrlInfo info;
    info.Action = UA_DOWNLOAD;
    info.Id = song.Id;
    info.Title = song.Title;
    // The download starts directly, without a page link.
    FForm->Download(info);
    const TDownloadList& list = FForm->Session()->List();
    ASSERT_EQ(list.ItemCount(), 1);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return list.Items(0)->DownloadState() == KDownloading; }, 30000));

    // The exit question is answered OK by the MessageDialog recorder; the window itself is then
    // destroyed, since QuitApplication does nothing.
    FForm->Form()->actExit->trigger();
    EXPECT_EQ(FMessages, QStringList{QStringLiteral("There are some tasks still running. Exit anyway?")});
    FMessages.clear();
    FForm.reset();
    // The next window's resumed task downloads at full speed.
    site.ClearFaults();

    // The new window reads the list that the old one saved.
    CreateForm();
    // The saved list comes after the first page.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !FMessages.isEmpty(); }));
    // The restart question is also answered OK, which lets the task resume.
    EXPECT_EQ(FMessages, QStringList{QStringLiteral("Would you like to restart the incomplete task?")});
    const QString mp3 = music.filePath(QStringLiteral("Song.mp3"));
    ASSERT_TRUE(
        TestSupport::WaitUntil([&] { return TestSupport::TagsOf(mp3).startsWith(QStringLiteral("3|")); }, 60000))
        << QDir(music.path()).entryList().join(u' ').toStdString();
    EXPECT_EQ(TestSupport::TagsOf(mp3), QStringLiteral("3|%1|The Lanterns|Demo").arg(song.Title));
}

TEST_F(MainWindow, ASecondSearchWhileTheFirstIsSlowShowsOnlyItsOwnResults)
{
    TDemoSite& site = TestSupport::DemoSite();
    // The first search's result page arrives slowly.
    site.SetFault(QStringLiteral("/results"), {EDemoFault::Drip, 200});
    SearchFromTheBox(QStringLiteral("love song"));
    // The first request must be under way before the faults are cleared and the second search
    // starts.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return site.InFlight() > 0; }));
    site.ClearFaults();
    SearchFromTheBox(QStringLiteral("rain"));
    ASSERT_TRUE(WaitForElement(View().wbMain(), QStringLiteral(".entry")));
    // The slow answer ends meanwhile and must change nothing.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return site.InFlight() == 0; }));
    TestSupport::ProcessEventsFor(300);
    // The heading's keyword and the first entry are those of "rain" only.
    EXPECT_EQ(Texts(View().wbMain(), QStringLiteral("h1 .key")), QStringList{"rain"});
    EXPECT_EQ(Texts(View().wbMain(), QStringLiteral(".entry .title")).value(0),
              DemoResults(QStringLiteral("rain")).value(0).Title);
}

TEST_F(MainWindow, CategoriesLeadToKeywordListsAndSearches)
{
    FForm->Form()->actCategory->trigger();
    ASSERT_TRUE(WaitForElement(View().wbCategory(), QStringLiteral("a[href*='Categories']")));
    // The link with CATEGORYID=0 opens that category's keyword list in the same view.
    Click(View().wbCategory(), QStringLiteral("a[href*='CATEGORYID=0']"));
    ASSERT_TRUE(WaitForElement(View().wbCategory(), QStringLiteral("a[href*='ACTION=Search']")));
    // A keyword in the list starts a search, which switches the view to the result page with a
    // keyword in the box.
    Click(View().wbCategory(), QStringLiteral("a[href*='ACTION=Search']"));
    ASSERT_TRUE(WaitForElement(View().wbMain(), QStringLiteral(".entry")));
    EXPECT_EQ(View().ActivePage(), View().wbMain()->parentWidget());
    EXPECT_FALSE(FForm->SearchFrame()->Keyword().isEmpty());
}

TEST_F(MainWindow, MissingServiceInformationIsReportedOnce)
{
    // An empty search address is what the window treats as service information not yet downloaded.
    SettingsStore().SetSettingstring(QStringLiteral("SearchKeyURL"), QString());
    SearchFromTheBox(QStringLiteral("love song"));
    EXPECT_EQ(FMessages, QStringList{"Please wait a minute for downloading searching info."});
    FMessages.clear();
    // The hint text counts as no keyword; with the address still empty, these two searches get
    // only the keyword message, so the missing information is not reported a second time.
    SearchFromTheBox(QStringLiteral("Title/Artist/Album"));
    SearchFromTheBox(QString());
    EXPECT_EQ(FMessages, QStringList({"Please enter the keyword.", "Please enter the keyword."}));
}

TEST_F(MainWindow, TheBoxShowsItsHintOnlyWithoutFocusAndClearsItsHistory)
{
    QComboBox* box = FForm->SearchFrame()->cbKeyword();
    SearchFromTheBox(QStringLiteral("one"));
    SearchFromTheBox(QStringLiteral("two"));
    // The window must be active before the box can take focus.
    FForm->activateWindow();
    box->setFocus();
    // Focus changes arrive as events, so both checks wait for them.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return box->lineEdit()->hasFocus(); }));
    EXPECT_EQ(box->lineEdit()->placeholderText(), QString());
    FForm->Form()->btnSearchNow->setFocus();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !box->lineEdit()->hasFocus(); }));
    EXPECT_EQ(box->lineEdit()->placeholderText(), u"Title/Artist/Album");

    // Newest first: "two", "one", then the "- Clear -" item.
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), u"two");
    EXPECT_EQ(box->itemText(2), u"- Clear -");
    // Choosing the clear item empties the history down to one item and leaves the box text empty.
    emit box->activated(2);
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->currentText(), QString());
}

TEST_F(MainWindow, CloseKeepsTheProgramReachableAndExitEndsIt)
{
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        // close() is refused either way; with a tray the window is hidden, without one it stays
        // visible but minimised.
        FForm->IsTrayAvailable = [tray] { return tray; };
        FForm->showNormal();
        EXPECT_FALSE(FForm->close());
        EXPECT_EQ(FForm->isVisible(), !tray);
        EXPECT_EQ(FForm->isMinimized(), !tray);
        // A second copy asks the running one to come to the front.
        EXPECT_EQ(FForm->Engine()->AnswerBringtoFront(), 1);
        EXPECT_TRUE(FForm->isVisible());
        EXPECT_FALSE(FForm->isMinimized());
    }
    bool quit = false;
    FForm->QuitApplication = [&quit] { quit = true; };
    // Exit, unlike close, hides the window and calls QuitApplication.
    FForm->Form()->actExit->trigger();
    EXPECT_TRUE(quit);
    EXPECT_FALSE(FForm->isVisible());
}

TEST_F(MainWindow, AlwaysOnTopKeepsTheWindowFlagAndTheCheckMarksInStep)
{
    // Each trigger toggles the setting, the window flag and the check mark together; the action is
    // also in the Window menu.
    FForm->Form()->actAlwaysOnTop->trigger();
    EXPECT_TRUE(FForm->AlwaysOnTop());
    EXPECT_TRUE(FForm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(FForm->Form()->actAlwaysOnTop->isChecked());
    EXPECT_TRUE(FForm->WindowMenu()->actions().contains(FForm->Form()->actAlwaysOnTop));
    FForm->Form()->actAlwaysOnTop->trigger();
    EXPECT_FALSE(FForm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(FForm->Form()->actAlwaysOnTop->isChecked());
}

// A page the site does not give says why, in the page and in the status line, in place of
// "Loading..."; "Try again" brings it once the site is back.
TEST_F(MainWindow, FailedPagesSayWhyAndTryAgainBringsThemOnceTheSiteIsBack)
{
    const QString searchUrl = SettingsStore().GetSettingString(QStringLiteral("SearchKeyURL"));
    const QString homeUrl = SettingsStore().GetSettingString(QStringLiteral("URL.HomeURL"));
    QTcpServer closed;
    // Port 0 lets the system choose a free port; closing the server right away leaves an address
    // where connections are expected to be refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString nobody = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    const auto refuse = [&](const char* setting) { SettingsStore().SetSettingstring(QLatin1String(setting), nobody); };
    // Puts both addresses back before each retry, whichever one the row changed.
    const auto restore = [&] {
        SettingsStore().SetSettingstring(QStringLiteral("SearchKeyURL"), searchUrl);
        SettingsStore().SetSettingstring(QStringLiteral("URL.HomeURL"), homeUrl);
    };
    // Each helper asks for a page and returns the view in which its failure or result must show.
    const auto search = [this] {
        SearchFromTheBox(QStringLiteral("love song"));
        return View().wbMain();
    };
    const auto keywordList = [this] {
        FForm->Form()->actCategory->trigger();
        EXPECT_TRUE(WaitForElement(View().wbCategory(), QStringLiteral("a[href*='CATEGORYID=1']")));
        Click(View().wbCategory(), QStringLiteral("a[href*='CATEGORYID=1']"));
        return View().wbCategory();
    };
    const auto hotSongs = [this] {
        View().ShowHotSongs();
        return View().wbHome();
    };
    // Each row breaks the site one way, asks for a page, and names the heading, the reason and the
    // selector the page shows once the retry succeeds.
    const struct
    {
        const char* Name;
        std::function<void()> Break;
        std::function<QWebEngineView*()> Ask;
        QString Subject;
        QString Reason;
        QString Loaded; // what the page shows once it came
    } rows[] = {
        {"search, refused", [&] { refuse("SearchKeyURL"); }, search, "Results for love song",
         "The site cannot be reached.", ".entry"},
        {"search, 503",
         [] {
             TestSupport::DemoSite().SetFault(QStringLiteral("/results"), {EDemoFault::Unavailable, 0, 1});
         },
         search, "Results for love song", "The site is busy or has a problem (error 503).", ".entry"},
        {"keyword list, 404",
         [] {
             TestSupport::DemoSite().SetFault(QStringLiteral("/charts"), {EDemoFault::NotFound, 0, 1});
         },
         keywordList, "Rock/Metal: Top Songs", "The site has no such page (error 404).", ".keywords li"},
        {"hot songs, 404",
         [&] {
             // A fault query on the home address makes the hot-songs page fail with 404.
             SettingsStore().SetSettingstring(QStringLiteral("URL.HomeURL"), homeUrl + QStringLiteral("?fault=404"));
         },
         hotSongs, "Hot Songs", "The site has no such page (error 404).", "li .mp3"},
        {"hot songs, refused", [&] { refuse("URL.HomeURL"); }, hotSongs, "Hot Songs", "The site cannot be reached.",
         "li .mp3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        row.Break();
        QWebEngineView* view = row.Ask();
        // The failure notice with its retry control replaces the loading page.
        ASSERT_TRUE(WaitForElement(view, QStringLiteral(".notice.failure .retry")));
        EXPECT_EQ(Texts(view, QStringLiteral("h1")), QStringList{row.Subject});
        EXPECT_EQ(Texts(view, QStringLiteral(".notice .reason")), QStringList{row.Reason});
        // The status line ends with the same reason shown in the page.
        EXPECT_TRUE(FForm->Status()->StatusInfo.endsWith(row.Reason)) << FForm->Status()->StatusInfo.toStdString();

        restore();
        // Retry is clicked only after the addresses are restored, so the page can come this time.
        Click(view, QStringLiteral(".retry"));
        ASSERT_TRUE(WaitForElement(view, row.Loaded));
        // The line gives the failure up once the page has come.
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return !FForm->Status()->StatusInfo.contains(row.Reason); }))
            << FForm->Status()->StatusInfo.toStdString();
    }
    // Failures show in the pages and the status line only, never as message boxes.
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'|').toStdString();
}

// A result page in which the patterns find nothing says so instead of showing an empty list.
TEST_F(MainWindow, AResultPageWithoutEntriesSaysNothingWasFound)
{
    // The update check at start stores the site's patterns: the broken one goes in after it.
    ASSERT_TRUE(
        TestSupport::WaitUntil([] { return SettingsStore().GetSettingInteger(QStringLiteral("Update.Times")) > 0; }));
    // A pattern that matches nothing on the demo result page.
    SettingsStore().SetSettingstring(QStringLiteral("Pattern.entry"), QStringLiteral("<li class=\"gone\">(.*)</li>"));
    SearchFromTheBox(QStringLiteral("love song"));
    // The page shows a "nothing found" notice in place of an empty list.
    ASSERT_TRUE(WaitForElement(View().wbMain(), QStringLiteral(".notice.nomatch")));
    EXPECT_EQ(Texts(View().wbMain(), QStringLiteral(".notice h2")),
              QStringList{QStringLiteral("Nothing was found for \"love song\"")});
    // The status line says the same, in its own shorter wording.
    EXPECT_EQ(FForm->Status()->StatusInfo, QStringLiteral("Nothing found for \"love song\""));
}
} // namespace
