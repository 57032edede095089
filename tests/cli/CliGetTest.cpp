// varnelo-cli get against the demo site in this process: the whole chain from a video
// identifier to a tagged MP3, read back by ffprobe and mutagen.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "DemoSiteFixture.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace
{
using TestSupport::DemoSite;
using TestSupport::TProgramRun;

// The service information of the demo site, as the update check stores it.
QStringList ServiceInfo()
{
    return {QStringLiteral("--set"), QStringLiteral("URL.Update=") + DemoSite().BaseUrl() + QStringLiteral("/update")};
}

QString OutputOf(const QString& program, const QStringList& args)
{
    const TProgramRun run = TestSupport::RunProcess(program, args);
    return QString::fromUtf8(run.Out).trimmed();
}

TEST(CliGet, VideosBecomeTaggedMp3FilesAndAFailureIsNamed)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    const TDemoSong& song = DemoSite().Songs().at(2);
    QTemporaryDir out;
    const TProgramRun get = TestSupport::RunProgram(
        QStringLiteral("varnelo-cli"),
        {QStringLiteral("get"), song.Id + u'=' + song.Title, QStringLiteral("nosuchvideo"), QStringLiteral("--artist"),
         song.Artist, QStringLiteral("--album"), QStringLiteral("Demo"), QStringLiteral("--bitrate"),
         QStringLiteral("192"), QStringLiteral("--dir"), out.path()});
    EXPECT_EQ(get.ExitCode, 1) << get.Err.toStdString();
    EXPECT_TRUE(get.Err.contains("[nosuchvideo] failed: ")) << get.Err.toStdString();
    EXPECT_TRUE(get.Out.contains("1 of 2 songs written")) << get.Out.toStdString();

    const QString mp3 = out.filePath(song.Title + QStringLiteral(".mp3"));
    ASSERT_TRUE(QFileInfo::exists(mp3)) << QDir(out.path()).entryList().join(u' ').toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(
        OutputOf(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                  QStringLiteral("stream=codec_name,bit_rate"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), mp3}),
        QStringLiteral("mp3,192000"));
    const QString tags = OutputOf(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral("-c"),
                                   QStringLiteral("import sys; from mutagen.id3 import ID3; t = ID3(sys.argv[1]); "
                                                  "print(t.version[1], t['TIT2'], t['TPE1'], t['TALB'], sep='|')"),
                                   mp3});
    EXPECT_EQ(tags, QStringLiteral("3|%1|%2|Demo").arg(song.Title, song.Artist));
}

TEST(CliGet, WithoutServiceInformationItSaysWhatToDo)
{
    TestSupport::ResetDataFolders();
    const TProgramRun get =
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), {QStringLiteral("get"), QStringLiteral("abc")});
    EXPECT_EQ(get.ExitCode, 1);
    EXPECT_TRUE(get.Err.contains("varnelo-cli update")) << get.Err.toStdString();
}
} // namespace
