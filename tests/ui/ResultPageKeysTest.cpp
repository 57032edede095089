// A result page worked from the keyboard alone, with real key events into the browser of
// the main window (offscreen) against the demo site in this process.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWebEngineView>

#include "DemoSiteFixture.h"
#include "PageScript.h"
#include "TestSupport.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "ui/main/uMain.h"
#include "ui/search/uCenterView.h"
#include "ui/search/uSearchFrame.h"

namespace
{
// Fixture that opens the main window on the demo site, searches "love song" and waits for at least
// three entries. Play and download are replaced, so they only append "play <id>" or "download
// <id>" to FActions.
class ResultPageKeys : public ::testing::Test
{
protected:
    // Folders and settings are reset, and the demo service stored, before the main window is
    // built. Faults left on the shared demo site are cleared first. Focus goes to the browser
    // last, so keys reach the page.
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::StoreDemoServiceInfo();
        TestSupport::DemoSite().ClearFaults();
        FForm = std::make_unique<TfrmMain>();
        // Any message box answers OK at once, so nothing modal halts the test.
        FForm->Engine()->MessageDialog = [](const TKvMessageRequest&) { return TKvMessageAnswer{KMrOK, false}; };
        FForm->CenterView()->OnPlay = [this](const TUrlInfo& action) {
            FActions.append(QStringLiteral("play ") + action.Id);
        };
        FForm->CenterView()->OnDownload = [this](const TUrlInfo& action) {
            FActions.append(QStringLiteral("download ") + action.Id);
        };
        FForm->QuitApplication = [] {};
        FForm->show();
        FForm->SearchFrame()->SetKeyword(QStringLiteral("love song"));
        // Emitting returnPressed runs the search as Enter in the keyword box would.
        emit FForm->SearchFrame()->cbKeyword()->lineEdit()->returnPressed();
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return Count(QStringLiteral(".entry .title")) >= 3; }));
        View()->setFocus();
    }

    void TearDown() override
    {
        FForm.reset();
        ReleaseSettingsStore();
    }

    QWebEngineView* View() const { return FForm->CenterView()->wbMain(); }

    int Count(const QString& selector)
    {
        // Number of page elements matching a CSS selector, read by a page script; the selector is
        // placed inside single quotes.
        return RunScript(View(), QStringLiteral("document.querySelectorAll('%1').length").arg(selector)).toInt();
    }

    // The identifier in the play link of the entry holding the focus; empty when none does.
    QString FocusedEntry()
    {
        // slice(4) drops the four-character "xmd:" prefix of the play link, so the rest parses as
        // query parameters and yields ID.
        return RunScript(View(), QStringLiteral("(function () { const e = document.activeElement.closest('.entry');"
                                                " return e ? new URLSearchParams(e.querySelector('.title')"
                                                ".getAttribute('href').slice(4)).get('ID') : ''; })()"))
            .toString();
    }

    // IDs of all entries in page order, parsed the same way as in FocusedEntry.
    QStringList EntryIds()
    {
        return RunScript(View(), QStringLiteral("Array.from(document.querySelectorAll('.entry .title')).map(a => "
                                                "new URLSearchParams(a.getAttribute('href').slice(4)).get('ID'))"))
            .toStringList();
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys go to the focus proxy, the widget that takes real input for the web view, so the
        // page receives genuine key events.
        QTest::keyClick(View()->focusProxy(), key, modifiers);
    }

    bool FocusReaches(const QString& id)
    {
        // Focus changes in the page land asynchronously, so this polls for up to 10 seconds.
        return TestSupport::WaitUntil([&] { return FocusedEntry() == id; }, 10000);
    }

    std::unique_ptr<TfrmMain> FForm;
    QStringList FActions;
};

TEST_F(ResultPageKeys, TabAndArrowsWalkTheEntriesWithAVisibleFocus)
{
    const QStringList ids = EntryIds();
    Key(Qt::Key_Tab);
    ASSERT_TRUE(FocusReaches(ids[0])) << "Tab reaches the first entry";
    Key(Qt::Key_Tab);
    ASSERT_TRUE(FocusReaches(ids[1])) << "the next Tab the next entry, not the same entry's buttons";
    Key(Qt::Key_Down);
    ASSERT_TRUE(FocusReaches(ids[2]));
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    ASSERT_TRUE(FocusReaches(ids[0]));
    Key(Qt::Key_Up);
    // A key that must not move gives nothing to wait for, so events run for a fixed 200 ms before
    // the check.
    TestSupport::ProcessEventsFor(200);
    EXPECT_EQ(FocusedEntry(), ids[0]) << "Up stays on the first entry";
    // The focused entry must draw an outline, so the focus can be seen.
    EXPECT_NE(RunScript(View(), QStringLiteral("getComputedStyle(document.activeElement.closest('.entry'))"
                                               ".outlineStyle"))
                  .toString(),
              QStringLiteral("none"));
    EXPECT_TRUE(FActions.isEmpty()) << "moving acts on nothing";
}

TEST_F(ResultPageKeys, EnterPreviewsAndCtrlDOrTheMenuKeyOpensTheDownload)
{
    const QStringList ids = EntryIds();
    const struct
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Entry;
        const char* Action;
    } rows[] = {
        {Qt::Key_Return, {}, 1, "play"},
        {Qt::Key_D, Qt::ControlModifier, 2, "download"},
        {Qt::Key_Menu, {}, 0, "download"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Action);
        // The focus is set by script, and then the key is sent as real input.
        RunScript(View(), QStringLiteral("document.querySelectorAll('.entry .title')[%1].focus()").arg(row.Entry));
        ASSERT_TRUE(FocusReaches(ids[row.Entry]));
        FActions.clear();
        Key(row.Key, row.Modifiers);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return !FActions.isEmpty(); }, 10000));
        // Events run a little longer so that a second action from the same key would show up in
        // FActions.
        TestSupport::ProcessEventsFor(200);
        EXPECT_EQ(FActions, QStringList{QString::fromUtf8(row.Action) + u' ' + ids[row.Entry]});
    }
}

// Keys that only move leave no gesture behind that a script could spend on a navigation.
TEST_F(ResultPageKeys, AScriptCannotActAfterMovingKeys)
{
    const QString before = FForm->CenterView()->SearchURL();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Down, Qt::Key_A, Qt::Key_Up})
        Key(key);
    ASSERT_TRUE(FocusReaches(EntryIds()[0]));
    // After only moving keys, a scripted click on a download link and a scripted search navigation
    // must reach no handler and leave the search URL unchanged.
    for (const char* script :
         {"document.querySelector('.entry .dl').click()", "location.href = 'xmd:ACTION=Search&KEYWORD=byscript'"}) {
        RunScript(View(), QString::fromUtf8(script));
        TestSupport::ProcessEventsFor(300);
    }
    EXPECT_TRUE(FActions.isEmpty()) << FActions.join(u',').toStdString();
    EXPECT_EQ(FForm->CenterView()->SearchURL(), before);
}
} // namespace
