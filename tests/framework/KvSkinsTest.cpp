// Skin files: which names a folder offers, which file a name picks, and the reader that
// must refuse every damaged file instead of failing the start.
#include "framework/KvSkins.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "framework/KvSkinFile.h"

namespace
{
// An ASSERT in a void helper only returns from the helper, so a failed create does not end the
// calling test.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(KvSkins, TheListNamesEachSkinOnceAndPicksItsFile)
{
    QTemporaryDir folder;
    for (const char* name : {"Blue.skn", "Blue.nsf.skn", "My.Dark.skn", "default.skn", "Green.nsf.skn", "notes.txt"})
        Touch(folder.filePath(QLatin1String(name)));
    const QStringList list = SkinListIn(folder.path());
    // Default comes first, and the rest are in name order. Blue.skn and Blue.nsf.skn collapse into
    // one entry, and notes.txt is ignored.
    EXPECT_EQ(list, (QStringList{"Default", "Blue", "Green", "My.Dark"}));

    const struct
    {
        const char* Asked;
        const char* Name;
        const char* File;
        // A skin with a plain .skn file dresses frames, while one with only .nsf.skn does not.
        // Blue has both and picks Blue.skn.
        bool Dressed;
    } cases[] = {
        {"Blue", "Blue", "Blue.skn", true},
        {"blue", "Blue", "Blue.skn", true},
        {"Green", "Green", "Green.nsf.skn", false},
        {"My.Dark", "My.Dark", "My.Dark.skn", true},
        {"Missing", "Default", "", false},
        {"../Blue", "Default", "", false},
        {"", "Default", "", false},
        {"default", "Default", "", false},
    };
    // Unknown, climbing, empty and "default" names all fall back to Default with no file.
    for (const auto& c : cases) {
        // The name match ignores case, but the result keeps the listed spelling: "blue" gives
        // Blue.
        const TSkinFileChoice choice = FindSkinFile(folder.path(), list, QString::fromUtf8(c.Asked));
        EXPECT_EQ(choice.Name, QLatin1String(c.Name)) << c.Asked;
        EXPECT_EQ(QFileInfo(choice.File).fileName(), QLatin1String(c.File)) << c.Asked;
        EXPECT_EQ(choice.DressFrames, c.Dressed) << c.Asked;
    }
}

TEST(KvSkinFile, ReadsWhatWasWritten)
{
    // style.qss and frames.qss become the two style strings, and every other entry stays in Files.
    const QByteArray bytes = WriteSkinFile({{QStringLiteral("style.qss"), "QPushButton { color: red; }"},
                                            {QStringLiteral("frames.qss"), "QDialog { background: black; }"},
                                            {QStringLiteral("img/check.svg"), "<svg/>"}});
    QString error;
    const auto skin = ReadSkinFile(bytes, &error);
    ASSERT_TRUE(skin) << error.toStdString();
    EXPECT_EQ(skin->ControlStyle, QStringLiteral("QPushButton { color: red; }"));
    EXPECT_EQ(skin->FrameStyle, QStringLiteral("QDialog { background: black; }"));
    ASSERT_EQ(skin->Files.size(), 1);
    EXPECT_EQ(skin->Files[0].first, QStringLiteral("img/check.svg"));
}

TEST(KvSkinFile, DamagedFilesAreRefused)
{
    const QByteArray good = WriteSkinFile({{QStringLiteral("style.qss"), "QWidget {}"}});
    QByteArray hugeAnnounced = good;
    // Byte 5 follows the 4-byte word and the 1-byte format, so it is the top byte of the 4-byte
    // big-endian length that qCompress puts first.
    hugeAnnounced[5] = char(0x7f); // the unpacked size claims almost 2 GiB
    // A skin needs style.qss, and entry names must be relative and must stay inside the skin.
    const struct
    {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"wrong word", "XSKN" + good.mid(4)},
        {"other format", good.left(4) + char(2) + good.mid(5)},
        {"cut short", good.left(good.size() - 3)},
        {"huge announced size", hugeAnnounced},
        {"no style sheet", WriteSkinFile({{QStringLiteral("frames.qss"), "QWidget {}"}})},
        {"a name that climbs", WriteSkinFile({{QStringLiteral("style.qss"), "x"}, {QStringLiteral("../x.png"), "x"}})},
        {"an absolute name", WriteSkinFile({{QStringLiteral("style.qss"), "x"}, {QStringLiteral("/etc/x"), "x"}})},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ReadSkinFile(c.Bytes, &error)) << c.Name;
        // Every refusal must also give a reason in error.
        EXPECT_FALSE(error.isEmpty()) << c.Name;
    }
    // An entry that promises more than there is.
    QByteArray data("\x00\x09style.qss\x00\x00\x10\x00QWidget", 19);
    // The header is assembled by hand around a payload whose entry is shorter than it states. The
    // call passes no error pointer.
    EXPECT_FALSE(ReadSkinFile("VSKN" + QByteArray(1, 1) + qCompress(data)));
}
} // namespace
