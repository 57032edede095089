// Tools > History, offscreen, over a real history file and real files, with the desktop's
// opener replaced.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "download/LibraryHistory.h"
#include "framework/KvMultiLang.h"
#include "ui/library/uLibraryHistory.h"
#include "ui_uLibraryHistory.h"

namespace
{
class LibraryHistoryDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FData = new TKvMultiLangData(&FHost);
        FData->LoadBuiltInEnglish();
        const struct
        {
            const char* Title;
            const char* Artist;
            const char* File;
            int Day;
        } songs[] = {
            {"Summer Rain", "The Lanterns", "summer.mp3", 1},
            {"Caf\u00E9 del Sol", "Zo\u00EB Br\u00F6nte", "cafe.mp3", 2},
            {"Night Road", "Lanterns Two", "gone.mp3", 3},
        };
        TLibraryHistory history(HistoryFile());
        for (const auto& song : songs) {
            const QString path = FMusic.filePath(QString::fromUtf8(song.File));
            if (QString::fromUtf8(song.File) != u"gone.mp3") {
                ASSERT_TRUE(TestSupport::WriteFile(path, "ID3"));
            }
            ASSERT_TRUE(history.Add({QStringLiteral("id%1").arg(song.Day), QString::fromUtf8(song.Title),
                                     QString::fromUtf8(song.Artist), path,
                                     QDateTime(QDate(2026, 1, song.Day), QTime(12, 0), Qt::UTC), 128}));
        }
        FDialog = std::make_unique<TfrmLibraryHistory>(HistoryFile(), nullptr, FData);
        FDialog->OpenPath = [this](const QString& path) { FOpened.append(path); };
        FDialog->show();
    }

    QString HistoryFile() const { return FMusic.filePath(QStringLiteral("data/libraryhistory.jsonl")); }
    Ui::frmLibraryHistory& Ui() { return *FDialog->Form(); }
    // Letter by letter into the search box, as a user types (also letters no key of the test's
    // keyboard has).
    void Type(const QString& text)
    {
        for (const QChar letter : text)
            Ui().edtSearch->insert(letter);
    }
    // The titles the table shows, top to bottom.
    QStringList ShownTitles()
    {
        QStringList titles;
        const QAbstractItemModel* model = Ui().tvHistory->model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles.append(model->index(row, 0).data().toString());
        return titles;
    }
    void SelectTitle(const QString& title)
    {
        Ui().tvHistory->setFocus();
        Ui().tvHistory->selectRow(ShownTitles().indexOf(title));
    }
    QStringList RecordedTitles() const
    {
        QStringList titles;
        for (const TLibraryRecord& r : TLibraryHistory(HistoryFile()).Load().Records)
            titles.append(r.Title);
        return titles;
    }

    QTemporaryDir FMusic;
    QWidget FHost;
    TKvMultiLangData* FData = nullptr;
    std::unique_ptr<TfrmLibraryHistory> FDialog;
    QStringList FOpened;
};

// The search box filters title, artist and file as the user types, in any letter case.
TEST_F(LibraryHistoryDialog, TheSearchBoxFiltersAsYouType)
{
    EXPECT_EQ(ShownTitles(), (QStringList{QStringLiteral("Night Road"), QStringLiteral("Caf\u00E9 del Sol"),
                                          QStringLiteral("Summer Rain")}))
        << "newest first";
    const struct
    {
        QString Typed;
        QStringList Shown;
    } rows[] = {
        {QStringLiteral("lantern"), {QStringLiteral("Night Road"), QStringLiteral("Summer Rain")}},
        {QStringLiteral("CAF\u00C9"), {QStringLiteral("Caf\u00E9 del Sol")}},
        {QStringLiteral("summer.mp3"), {QStringLiteral("Summer Rain")}},
        {QStringLiteral("zo\u00EB"), {QStringLiteral("Caf\u00E9 del Sol")}},
        {QStringLiteral("nothing like it"), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Typed.toStdString());
        Ui().edtSearch->clear();
        Type(row.Typed);
        EXPECT_EQ(ShownTitles(), row.Shown);
    }
    Ui().edtSearch->clear();
    EXPECT_EQ(ShownTitles().size(), 3);
}

// Forget removes the record, never the file, and keeps what another program recorded meanwhile;
// Delete on the table does the same and moves on to the next song.
TEST_F(LibraryHistoryDialog, ForgetRemovesTheRecordAndLeavesTheFile)
{
    TLibraryHistory other(HistoryFile());
    ASSERT_TRUE(other.Add({QStringLiteral("cli"), QStringLiteral("From the terminal"), QString(),
                           FMusic.filePath(QStringLiteral("cli.mp3")),
                           QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC), 320}));
    SelectTitle(QStringLiteral("Summer Rain"));
    ASSERT_TRUE(Ui().btnForget->isEnabled());
    QTest::mouseClick(Ui().btnForget, Qt::LeftButton);
    EXPECT_EQ(RecordedTitles(), (QStringList{QStringLiteral("Caf\u00E9 del Sol"), QStringLiteral("Night Road"),
                                             QStringLiteral("From the terminal")}));
    EXPECT_TRUE(QFileInfo::exists(FMusic.filePath(QStringLiteral("summer.mp3"))));
    EXPECT_FALSE(ShownTitles().contains(QStringLiteral("Summer Rain")));

    SelectTitle(QStringLiteral("Caf\u00E9 del Sol"));
    QTest::keyClick(Ui().tvHistory, Qt::Key_Delete);
    EXPECT_EQ(RecordedTitles(), (QStringList{QStringLiteral("Night Road"), QStringLiteral("From the terminal")}));
    EXPECT_TRUE(QFileInfo::exists(FMusic.filePath(QStringLiteral("cafe.mp3"))));
    ASSERT_NE(FDialog->SelectedRecord(), nullptr);
    EXPECT_EQ(FDialog->SelectedRecord()->Title, QStringLiteral("From the terminal"));
}

// Open and Show in folder hand the file or its folder to the desktop, by mouse or keys; a song
// whose file is gone offers neither.
TEST_F(LibraryHistoryDialog, OpenAndShowInFolderHandTheFileToTheDesktop)
{
    const QString summer = FMusic.filePath(QStringLiteral("summer.mp3"));
    EXPECT_FALSE(Ui().btnOpen->isEnabled()) << "nothing selected";
    SelectTitle(QStringLiteral("Summer Rain"));
    QTest::mouseClick(Ui().btnOpen, Qt::LeftButton);
    QTest::mouseClick(Ui().btnShowInFolder, Qt::LeftButton);
    QTest::keyClick(Ui().tvHistory, Qt::Key_Return);
    EXPECT_EQ(FOpened, (QStringList{summer, QFileInfo(summer).absolutePath(), summer}));

    // From the search box, Down reaches the list.
    FOpened.clear();
    Ui().edtSearch->setFocus();
    Type(QStringLiteral("night"));
    QTest::keyClick(Ui().edtSearch, Qt::Key_Down);
    EXPECT_EQ(FDialog->focusWidget(), Ui().tvHistory);
    ASSERT_NE(FDialog->SelectedRecord(), nullptr);
    EXPECT_EQ(FDialog->SelectedRecord()->Title, QStringLiteral("Night Road"));
    EXPECT_FALSE(Ui().btnOpen->isEnabled());
    EXPECT_FALSE(Ui().btnShowInFolder->isEnabled());
    EXPECT_TRUE(Ui().btnForget->isEnabled());
    QTest::keyClick(Ui().tvHistory, Qt::Key_Return);
    EXPECT_TRUE(FOpened.isEmpty());
}
} // namespace
