// The prepare-download dialog, offscreen, with its folder picker and message box replaced.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "TestSupport.h"
#include "common/TextFunctions.h"
#include "framework/KvEngine.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "ui/download/uPrepareDownload.h"
#include "ui_uPrepareDownload.h"

namespace
{
// Fixture that builds the prepare-download dialog against the built-in English language table and
// a freshly reset settings store. The message box and the folder picker are replaced by lambdas,
// so a test reads what would have been shown and decides what a Browse click returns.
class PrepareDownload : public ::testing::Test
{
protected:
    // Data folders and the settings store are reset before anything reads a setting, and the
    // language data is loaded before the engine gets it. MusicSaveTo is pointed at the temporary
    // folder, so every expected save path below starts with FMusic.path().
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        FHost = std::make_unique<QWidget>();
        FData = new TKvMultiLangData(FHost.get());
        FData->LoadBuiltInEnglish();
        FEngine = new TKvEngine(FHost.get());
        FEngine->SetLanguageData(FData);
        // Each message box records its text and answers OK at once, so tests compare FMessages
        // instead of blocking on a modal window.
        FEngine->MessageDialog = [this](const TKvMessageRequest& request) {
            FMessages.append(request.Text);
            return TKvMessageAnswer{KMrOK, false};
        };
        SettingsStore().SetSettingstring(QStringLiteral("MusicSaveTo"), FMusic.path());
    }

    // The dialog is destroyed before the host that owns the engine and language data it was built
    // with, and the settings store is released last; a fresh store is taken again in the next
    // SetUp.
    void TearDown() override
    {
        FDialog.reset();
        FHost.reset();
        ReleaseSettingsStore();
    }

    // Each call destroys the dialog of the previous call and builds a new one, so a loop over
    // cases starts clean every round. The browse hook returns whatever FBrowsed holds at click
    // time. seconds becomes info.Long, the song length that the start and end checks measure
    // against: for example, 200 means 3:20.
    TfrmPrepareDownload& Open(const QString& title, int seconds = 0)
    {
        FDialog = std::make_unique<TfrmPrepareDownload>(nullptr, FData);
        FDialog->BrowseFolder = [this](const QString&, const QString&) { return FBrowsed; };
        TUrlInfo info;
        info.Title = title;
        info.Long = seconds;
        FDialog->SetInfo(info);
        return *FDialog;
    }
    // Form widgets of the dialog made by the last Open; only valid after Open has run.
    Ui::frmPrepareDownload& Ui() { return *FDialog->Form(); }

    // Temporary music folder, removed with the fixture; SetUp stores its path as MusicSaveTo.
    QTemporaryDir FMusic;
    std::unique_ptr<QWidget> FHost;
    TKvMultiLangData* FData = nullptr;
    TKvEngine* FEngine = nullptr;
    std::unique_ptr<TfrmPrepareDownload> FDialog;
    // Folder that the replaced picker hands back on the next Browse click.
    QString FBrowsed;
    QStringList FMessages;
};

// The title alone fills both fields. An empty title falls back to "undefined", and a 40-character
// title is cut to 30 in the title field while the file name keeps all 40 characters plus ".mp3".
TEST_F(PrepareDownload, TitleFillsTheTitleAndFileName)
{
    const struct
    {
        QString Title;
        QString TitleField;
        QString FileName;
    } cases[] = {
        {QStringLiteral("C++ Song"), QStringLiteral("C++ Song"), QStringLiteral("C++ Song.mp3")},
        {QString(), QStringLiteral("undefined"), QStringLiteral("undefined.mp3")},
        {QString(40, u'x'), QString(30, u'x'), QString(40, u'x') + QStringLiteral(".mp3")},
    };
    for (const auto& c : cases) {
        Open(c.Title);
        EXPECT_EQ(Ui().edtTitle->text(), c.TitleField);
        EXPECT_EQ(Ui().edtFileName->text(), c.FileName);
    }
}

// A title over the 30-character limit shows the tag rows without a click and starts the hint
// timer, whose balloon is a tooltip.
TEST_F(PrepareDownload, LongTitleShowsTheTagRowsAndTheBalloon)
{
    TfrmPrepareDownload& dialog = Open(QString(40, u'x'));
    dialog.show();
    EXPECT_TRUE(Ui().edtTitle->isVisible());
    EXPECT_FALSE(Ui().btnShowTagEdit->isVisible());
    EXPECT_TRUE(dialog.tmHint()->isActive());
    // The tooltip appears from the timer rather than at once, so the test polls for it.
    ASSERT_TRUE(TestSupport::WaitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("No more than 30 characters."));
    // The tooltip belongs to the whole application, so it is hidden here to keep it out of later
    // tests.
    QToolTip::hideText();
}

// With a short title the tag rows start hidden. Showing them adds 90 pixels (256 to 346) and
// stores ShowMp3TagEdit; hiding them takes the 90 back.
TEST_F(PrepareDownload, TagRowsToggleAndTheDialogGrowsByTheirHeight)
{
    TfrmPrepareDownload& dialog = Open(QStringLiteral("Song"));
    dialog.show();
    ASSERT_FALSE(Ui().edtTitle->isVisible());
    EXPECT_EQ(dialog.size(), QSize(508, 256));
    QTest::mouseClick(Ui().btnShowTagEdit, Qt::LeftButton);
    EXPECT_TRUE(Ui().edtTitle->isVisible());
    EXPECT_TRUE(Ui().btnHideTagEdit->isVisible());
    EXPECT_EQ(dialog.size(), QSize(508, 346));
    EXPECT_TRUE(SettingsStore().GetSettingBool(QStringLiteral("ShowMp3TagEdit")));
    // A second show must not add the height twice: the dialog stays at 346, not 436.
    dialog.ShowTagEdit(true);
    EXPECT_EQ(dialog.height(), 346);
    QTest::mouseClick(Ui().btnHideTagEdit, Qt::LeftButton);
    EXPECT_EQ(dialog.height(), 256);
}

// Artist and title propose "Abba-Waterloo.mp3", and the album plays no part in it. Once a key is
// typed in the file-name field, later artist changes leave the name alone.
TEST_F(PrepareDownload, ArtistProposesTheFileNameUntilTheUserTypesThere)
{
    Open(QStringLiteral("Waterloo"));
    Ui().cbArtist->setEditText(QStringLiteral("Abba"));
    EXPECT_EQ(Ui().edtFileName->text(), QStringLiteral("Abba-Waterloo.mp3"));
    Ui().cbAlbum->setEditText(QStringLiteral("Gold"));
    EXPECT_EQ(Ui().edtFileName->text(), QStringLiteral("Abba-Waterloo.mp3"));
    // The typed "x" lands at the end of the name and marks it as the user's own.
    QTest::keyClick(Ui().edtFileName, Qt::Key_X);
    Ui().cbArtist->setEditText(QStringLiteral("Other"));
    EXPECT_EQ(Ui().edtFileName->text(), QStringLiteral("Abba-Waterloo.mp3x"));
}

// The name template of Options proposes the name, folders and all; the user may still type
// another, and a "/" of a tag makes no folder.
TEST_F(PrepareDownload, TheNameTemplateProposesFoldersAndTheFileName)
{
    // In the template, "/" makes folders, while a "/" inside a tag value is dropped. "AC/DC"
    // becomes "ACDC", and "../Gold" becomes a folder named "..Gold" under the music folder.
    SettingsStore().SetSettingstring(QStringLiteral("Settings.NameTemplate"),
                                     QStringLiteral("%album%/%artist% - %title%"));
    TfrmPrepareDownload& dialog = Open(QStringLiteral("Waterloo"));
    // With album and artist still empty, the folder and the " - " separator fall away and only the
    // title with ".mp3" remains.
    EXPECT_EQ(Ui().edtFileName->text(), QStringLiteral("Waterloo.mp3"));
    Ui().cbArtist->setEditText(QStringLiteral("AC/DC"));
    Ui().cbAlbum->setEditText(QStringLiteral("../Gold"));
    EXPECT_EQ(Ui().edtFileName->text(), QStringLiteral("..Gold/ACDC - Waterloo.mp3"));
    // SavePath joins the MusicSaveTo folder and the relative proposed name with "/".
    EXPECT_EQ(dialog.ConfirmedInfo().SavePath, FMusic.path() + QStringLiteral("/..Gold/ACDC - Waterloo.mp3"));
    QTest::keyClicks(Ui().edtFileName, QStringLiteral("x"));
    Ui().cbArtist->setEditText(QStringLiteral("Other"));
    EXPECT_EQ(Ui().edtFileName->text(), QStringLiteral("..Gold/ACDC - Waterloo.mp3x"));
}

// ":" and "?" are dropped from the title, so "a:b?c" gives "abc.mp3" under the music folder. The
// four rate entries map in order to 64, 128, 192 and 320.
TEST_F(PrepareDownload, FullPathAndBitrate)
{
    TfrmPrepareDownload& dialog = Open(QStringLiteral("a:b?c"));
    EXPECT_EQ(dialog.GetSaveToFullPath(QStringLiteral(".mp3")), FMusic.path() + QStringLiteral("/abc.mp3"));
    const int rates[] = {64, 128, 192, 320};
    for (int i = 0; i < 4; ++i) {
        Ui().cbbRate->setCurrentIndex(i);
        EXPECT_EQ(dialog.Bitrate(), rates[i]);
    }
}

// MusicBitrate holds a combo index, not a rate; the cancel test below stores 3 for 320. Index 4
// lies past the last entry, so the dialog selects 128.
TEST_F(PrepareDownload, StoredBitrateOutOfRangeSelects128)
{
    SettingsStore().SetSettingInteger(QStringLiteral("MusicBitrate"), 4);
    EXPECT_EQ(Open(QStringLiteral("s")).Bitrate(), 128);
}

// OK creates a missing absolute folder, parents included, and closes the dialog. A relative folder
// is refused with a message, and an empty one is refused without any message.
TEST_F(PrepareDownload, OkAcceptsOnlyAFolderThatIsThereOrCreated)
{
    const struct
    {
        QString Folder;
        bool Accepted;
    } cases[] = {
        {FMusic.path() + QStringLiteral("/new/sub"), true},
        {QStringLiteral("relative-folder"), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        FMessages.clear();
        TfrmPrepareDownload& dialog = Open(QStringLiteral("Song"));
        dialog.show();
        Ui().cbSaveto->setEditText(c.Folder);
        Ui().btnDownload->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted) << c.Folder.toStdString();
        EXPECT_EQ(dialog.isVisible(), !c.Accepted);
        // Only a refused non-empty folder produces the message; the empty folder is refused
        // silently.
        const bool messaged = !c.Accepted && !c.Folder.isEmpty();
        EXPECT_EQ(FMessages, messaged ? QStringList{QStringLiteral("Directory cannot be created.")} : QStringList());
    }
    // After the loop, both levels of "new/sub" exist, while nothing was made relative to the
    // working folder.
    EXPECT_TRUE(QFileInfo(FMusic.path() + QStringLiteral("/new/sub")).isDir());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative-folder")));
}

// A start or end that cannot be taken keeps the dialog open, with the reason beside the fields
// and the focus in the field to mend; the reason goes once the user types there.
TEST_F(PrepareDownload, PartOfTheSongRefusesABadEntryWithItsReason)
{
    // Each row gives the start and end texts, the reason expected in the label (empty when OK is
    // taken), which field gets the focus on refusal, and for accepted rows the span in
    // milliseconds. An empty field gives 0: "0:30" is 30000, "12.5" is 12500 and "3:20" is 200000.
    const struct
    {
        const char* Start;
        const char* End;
        const char* Reason; // empty: accepted
        bool EndFocused;
        TSongSpan Span;
    } rows[] = {
        {"", "", "", false, {}},
        {"0:30", "2:10", "", false, {30000, 130000}},
        {"12.5", "", "", false, {12500, 0}},
        {"", "3:20", "", false, {0, 200000}},
        {"soon", "2:10", "The start is not a time: write m:ss, h:mm:ss or seconds.", false, {}},
        {"0:30", "2:75", "The end is not a time: write m:ss, h:mm:ss or seconds.", true, {}},
        {"2:10", "0:30", "The end must come after the start.", true, {}},
        {"3:20", "", "The start lies beyond the song's end.", false, {}},
        {"0:30", "4:00", "The end lies beyond the song's end.", true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Start) + " to " + row.End);
        // The song is 200 seconds long (3:20). So "3:20" is accepted as an end but refused as a
        // start, and "4:00" is refused as an end.
        TfrmPrepareDownload& dialog = Open(QStringLiteral("Song"), 200);
        dialog.show();
        // hasFocus is only true inside the active window, so the dialog is made active before the
        // focus checks.
        QApplication::setActiveWindow(&dialog);
        Ui().edtStart->setText(QString::fromUtf8(row.Start));
        Ui().edtEnd->setText(QString::fromUtf8(row.End));
        Ui().btnDownload->click();
        const bool accepted = QString::fromUtf8(row.Reason).isEmpty();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted);
        EXPECT_EQ(dialog.isVisible(), !accepted);
        EXPECT_EQ(Ui().lblSpanReason->text(), QString::fromUtf8(row.Reason));
        // Refusals of the span go to the label beside the fields and never to the message box.
        EXPECT_TRUE(FMessages.isEmpty());
        if (accepted) {
            EXPECT_EQ(dialog.ConfirmedInfo().Span, row.Span);
            continue;
        }
        QLineEdit* const mend = row.EndFocused ? Ui().edtEnd : Ui().edtStart;
        EXPECT_TRUE(mend->hasFocus());
        // Any edit in the field to mend clears the reason.
        QTest::keyClick(mend, Qt::Key_Backspace);
        EXPECT_TRUE(Ui().lblSpanReason->text().isEmpty());
    }
}

// Eleven browses feed a list kept at ten. The newest, "/f11", sits on top and is current; "/f1"
// falls off, leaving "/f2" as item 9.
TEST_F(PrepareDownload, BrowsingKeepsTheTenNewestFoldersAndCancelStoresThem)
{
    TfrmPrepareDownload& dialog = Open(QStringLiteral("Song"));
    for (int i = 1; i <= 11; ++i) {
        FBrowsed = QStringLiteral("/f%1").arg(i);
        Ui().btnBrowse->click();
    }
    EXPECT_EQ(Ui().cbSaveto->currentText(), QStringLiteral("/f11"));
    ASSERT_EQ(Ui().cbSaveto->count(), 10);
    EXPECT_EQ(Ui().cbSaveto->itemText(9), QStringLiteral("/f2"));
    Ui().cbbRate->setCurrentIndex(3);
    // The dialog is cancelled, not confirmed, yet the folder, the count and the rate index (3, not
    // 320) are all stored.
    dialog.reject();
    TKvSettings& settings = SettingsStore();
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("MusicSaveTo")), QStringLiteral("/f11"));
    EXPECT_EQ(settings.GetSettingInteger(QStringLiteral("SaveToCount")), 10);
    EXPECT_EQ(settings.GetSettingInteger(QStringLiteral("MusicBitrate")), 3);
}

// Twelve cancelled dialogs with artists 0 to 11 leave ten stored, newest first. The combo adds "-
// Clear -" as an eleventh item.
TEST_F(PrepareDownload, RecentArtistsStayTenNewestFirstAndClearEmptiesThem)
{
    for (int i = 0; i < 12; ++i) {
        TfrmPrepareDownload& dialog = Open(QStringLiteral("Song"));
        Ui().cbArtist->setEditText(QStringLiteral("Artist %1").arg(i));
        dialog.reject();
    }
    TfrmPrepareDownload& dialog = Open(QStringLiteral("Song"));
    EXPECT_EQ(SettingsStore().GetSettingInteger(QStringLiteral("ArtistCount")), 10);
    ASSERT_EQ(Ui().cbArtist->count(), 11);
    EXPECT_EQ(Ui().cbArtist->itemText(0), QStringLiteral("Artist 11"));
    EXPECT_EQ(Ui().cbArtist->itemText(10), QStringLiteral("- Clear -"));
    Ui().cbArtist->setEditText(QStringLiteral("Kept?"));
    // Emitting activated on the clear item stands in for the user picking it. It empties the list
    // and the typed text, and the cancel that follows stores a count of 0.
    emit Ui().cbArtist->activated(10);
    EXPECT_EQ(Ui().cbArtist->count(), 0);
    EXPECT_EQ(Ui().cbArtist->currentText(), QString());
    dialog.reject();
    EXPECT_EQ(SettingsStore().GetSettingInteger(QStringLiteral("ArtistCount")), 0);
}

// A song of the library: the dialog says where and when it was saved, offers to open the file
// while it is there, and its OK button reads "Download again".
TEST_F(PrepareDownload, ASongOfTheLibraryTellsWhereItWasSaved)
{
    const QString file = FMusic.filePath(QStringLiteral("Song.mp3"));
    const TLibraryRecord record{QStringLiteral("v1"),
                                QStringLiteral("Song"),
                                QString(),
                                file,
                                QDateTime(QDate(2026, 5, 17), QTime(14, 30), Qt::UTC),
                                128};
    // The file may still exist, giving the "saved at" text and an Open button, or be gone, giving
    // its own text and no button.
    const struct
    {
        const char* Name;
        bool FileExists;
        const char* Words;
    } rows[] = {
        {"kept", true, "Library.SavedAt"},
        {"gone", false, "Library.SavedGone"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TfrmPrepareDownload& dialog = Open(QStringLiteral("Song"));
        QStringList opened;
        // The opener is replaced so a click is recorded instead of launching another program.
        dialog.OpenPath = [&opened](const QString& path) { opened.append(path); };
        dialog.SetLibraryEntry({record, row.FileExists});
        dialog.show();
        EXPECT_TRUE(Ui().lblLibrary->isVisible());
        // The expected text comes from the same app string, filled with the short local date and
        // the path, so the check follows the language table rather than fixed words.
        EXPECT_EQ(Ui().lblLibrary->text(),
                  FEngine->GetAppString(QLatin1String(row.Words)).arg(ShortLocalDateTime(record.Date), file));
        EXPECT_EQ(Ui().btnDownload->text(), QStringLiteral("Download &again"));
        EXPECT_EQ(Ui().btnOpen->isVisible(), row.FileExists);
        // The library row adds 44 pixels to the base height of 256.
        EXPECT_EQ(dialog.height(), 256 + 44) << "the rows above keep their place";
        if (row.FileExists) {
            QTest::mouseClick(Ui().btnOpen, Qt::LeftButton);
            EXPECT_EQ(opened, QStringList{file});
            EXPECT_TRUE(dialog.isVisible()) << "opening the file leaves the choice to the user";
        }
    }
    // Any other song: no such row, and OK stays OK.
    TfrmPrepareDownload& plain = Open(QStringLiteral("Other"));
    // This dialog never gets SetLibraryEntry.
    plain.show();
    EXPECT_FALSE(Ui().lblLibrary->isVisible());
    EXPECT_FALSE(Ui().btnOpen->isVisible());
    EXPECT_EQ(Ui().btnDownload->text(), QStringLiteral("&OK"));
}
} // namespace
