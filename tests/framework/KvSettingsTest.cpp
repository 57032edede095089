/*
 * Exercises TKvSettings as a layered name/value store. Reads take the first of the overwrite, user
 * setting.dat, oem.const.dat, const.dat and engine-default layers that holds the name, while
 * writes go only to the user's file. Other tests cover case-insensitive names, typed reads and
 * writes, logging of a missing name, the run counter, the no-cache and held-write modes, two
 * stores sharing one file, the show-again memory, whole-file replacement and the language-pack
 * reader. Table tests call SetUp and TearDown per row to start each row from fresh folders.
 */
#include "framework/KvSettings.h"

#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

#include <QFile>
#include <QRect>

#include "SettingsFixture.h"
#include "common/DebugLog.h"
#include "common/NameValueList.h"
#include "common/TextFunctions.h"

namespace
{
using TSettingsTest = TSettingsFixture;

// Collects what reaches the debug channel while it exists.
class TLogCapture final
{
public:
    // Turns logging on for its lifetime and restores the earlier state on destruction, so messages
    // are seen even when logging starts off.
    TLogCapture()
    {
        FWasActive = DebugLog::IsActive();
        DebugLog::SetActive(true);
        // The observer gets the object only through the context pointer, so the object must stay
        // at one address. Q_DISABLE_COPY_MOVE keeps it from being copied or moved.
        FId = DebugLog::AddObserver(
            [](void* context, const QString& tag, const QString& message) {
                static_cast<TLogCapture*>(context)->Lines.append(tag + u'|' + message);
            },
            this);
    }
    ~TLogCapture()
    {
        DebugLog::RemoveObserver(FId);
        DebugLog::SetActive(FWasActive);
    }
    Q_DISABLE_COPY_MOVE(TLogCapture)

    QStringList Lines;

private:
    int FId = 0;
    bool FWasActive = false;
};

TEST_F(TSettingsTest, FirstLayerThatHasTheNameWinsEvenWithAnEmptyValue)
{
    struct TRow
    {
        const char* Name;
        // An empty optional means the layer lacks Key entirely. "" means the layer holds Key with
        // an empty value, which still stops the search.
        std::optional<const char*> Overwrite, Setting, Oem, Const, Default;
        const char* Expected;
    };
    const std::vector<TRow> rows = {
        {"default only", {}, {}, {}, {}, "d", "d"},
        {"const over default", {}, {}, {}, "c", "d", "c"},
        {"oem over const", {}, {}, "o", "c", "d", "o"},
        {"user file over oem", {}, "s", "o", "c", {}, "s"},
        {"overwrite over all", "w", "s", "o", "c", "d", "w"},
        {"empty user value over const", {}, "", {}, "c", {}, ""},
        {"empty oem value over const", {}, {}, "", "c", {}, ""},
        {"empty overwrite over user file", "", "s", {}, {}, {}, ""},
        {"no layer", {}, {}, {}, {}, {}, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        SetUp();
        // A Key= line is written only when the layer has the name, so the layer's section is
        // otherwise empty.
        const auto line = [](const std::optional<const char*>& v) {
            return v ? QByteArray("Key=") + *v + '\n' : QByteArray();
        };
        WriteProgramFile(QStringLiteral("const.dat"), "[setting]\nApp.ConfigPath=cfg\n" + line(row.Const));
        WriteProgramFile(QStringLiteral("oem.const.dat"), "[setting]\n" + line(row.Oem));
        WriteAllUsersSettings("[setting]\n" + line(row.Setting));
        TNameValueList overwrite;
        TNameValueList defaults;
        if (row.Overwrite)
            overwrite.Add(QStringLiteral("Key=") + QString::fromUtf8(*row.Overwrite));
        if (row.Default)
            defaults.Add(QStringLiteral("Key=") + QString::fromUtf8(*row.Default));

        TKvSettings settings;
        // The store keeps pointers to both lists. They are declared before settings, so they
        // outlive it.
        settings.SetEngineLayers(&overwrite, &defaults);
        // The name is asked in different cases from how it was stored: "key" here and "KEY" for
        // the existence check.
        EXPECT_EQ(settings.GetSettingString(QStringLiteral("key")), QString::fromUtf8(row.Expected));
        const bool anyLayer = row.Overwrite || row.Setting || row.Oem || row.Const || row.Default;
        EXPECT_EQ(settings.GetSettingExists(QStringLiteral("KEY")), anyLayer);
        // Only the user's layer is written.
        settings.SetSettingstring(QStringLiteral("Key"), QStringLiteral("new"));
        // The new value lands in the user layer, so it shows unless an overwrite entry hides it.
        // In "overwrite over all" the read still gives w.
        EXPECT_EQ(settings.GetSettingString(QStringLiteral("Key")),
                  row.Overwrite ? QString::fromUtf8(*row.Overwrite) : QStringLiteral("new"));
        TearDown();
    }
}

TEST_F(TSettingsTest, NamesAndSectionsIgnoreLetterCaseAndWritesReplaceTheExistingLine)
{
    // Section names ignore case, and spaces around names and values are trimmed when read.
    WriteProgramFile(QStringLiteral("const.dat"), "[SETTING]\nApp.ConfigPath = cfg\n App.Name = Varnelo Test \n");
    WriteAllUsersSettings("[Setting]\nskin=Blue\n");
    TKvSettings settings;
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("APP.name")), QStringLiteral("Varnelo Test"));
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("Skin")), QStringLiteral("Blue"));
    settings.SetSettingstring(QStringLiteral("SKIN"), QStringLiteral("Green"));
    const QString text = QString::fromUtf8(AllUsersSettings());
    // Writing SKIN replaces the existing line and keeps its stored spelling "skin" instead of
    // adding a second line.
    EXPECT_EQ(text.count(QStringLiteral("skin="), Qt::CaseInsensitive), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("skin=Green"))) << text.toStdString();
}

TEST_F(TSettingsTest, NumbersBooleansFloatsAndRectanglesReadAsStored)
{
    struct TRow
    {
        const char* Text;
        int Integer;
        bool Boolean;
    };
    // Integers accept "$" and "0x" hex and surrounding spaces. Words, trailing letters, empty text
    // and values past int range all read 0. In every row the bool read is simply integer != 0, so
    // "-1" and "$10" are true.
    const TRow rows[] = {
        {"1", 1, true},     {"0", 0, false},   {"2", 2, true},      {"-1", -1, true},
        {"true", 0, false}, {"yes", 0, false}, {"$10", 16, true},   {"0x1f", 31, true},
        {" 7 ", 7, true},   {"", 0, false},    {"12abc", 0, false}, {"99999999999", 0, false},
    };
    TKvSettings settings;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Text);
        settings.SetSettingstring(QStringLiteral("Value"), QString::fromUtf8(row.Text));
        EXPECT_EQ(settings.GetSettingInteger(QStringLiteral("Value")), row.Integer);
        EXPECT_EQ(settings.GetSettingBool(QStringLiteral("Value")), row.Boolean);
    }

    settings.SetSettingBool(QStringLiteral("Flag"), true);
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("Flag")), QStringLiteral("1"));
    settings.SetSettingFloat(QStringLiteral("Ratio"), 2.5);
    EXPECT_DOUBLE_EQ(settings.GetSettingFloat(QStringLiteral("Ratio")), 2.5);
    settings.SetSettingstring(QStringLiteral("Ratio"), QStringLiteral("not a number"));
    EXPECT_DOUBLE_EQ(settings.GetSettingFloat(QStringLiteral("Ratio")), 0.0);

    const QRect box(10, 20, 300, 400);
    settings.SetSettingRect(QStringLiteral("Box"), box);
    // The stored text is whatever RectToStr produces, and GetSettingRect parses that same form
    // back.
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("Box")), RectToStr(box));
    QRect rect;
    settings.GetSettingRect(QStringLiteral("Box"), rect);
    EXPECT_EQ(rect, box);
    settings.SetSettingstring(QStringLiteral("Box"), QStringLiteral("5,6,7"));
    settings.GetSettingRect(QStringLiteral("Box"), rect);
    EXPECT_EQ(rect, box) << "three parts leave the rectangle alone";
}

TEST_F(TSettingsTest, AMissingNameIsLoggedOnlyByTheStringRead)
{
    TKvSettings settings;
    // The capture starts after construction so that messages from building the store are not
    // counted.
    const TLogCapture log;
    EXPECT_FALSE(settings.GetSettingExists(QStringLiteral("No.Such")));
    EXPECT_TRUE(log.Lines.isEmpty());
    EXPECT_EQ(settings.GetSettingInteger(QStringLiteral("No.Such")), 0);
    // The integer read of a missing name logs exactly one line, tagged KvSettings, with the name
    // after the colon.
    EXPECT_EQ(log.Lines, QStringList{QStringLiteral("KvSettings|Setting Not Found :No.Such")});
}

TEST_F(TSettingsTest, RunTimesCountsEachConstructionAndTheFirstStartCreatesTheFile)
{
    const QString file = AllUsersRoot() + QStringLiteral("/cfg/setting.dat");
    // The shared file must not exist yet, so the first construction counts as a first start.
    ASSERT_FALSE(QFile::exists(file));
    {
        TKvSettings first;
        // RunTimes reports the count from before this start, while the stored count goes up with
        // each construction: 0 is reported, then 1 is stored.
        EXPECT_EQ(first.RunTimes(), 0);
    }
    // A fresh file holds only the counter line followed by a blank line.
    EXPECT_EQ(AllUsersSettings(), QByteArray("[setting]\nRunTimes=1\n\n"));
    {
        TKvSettings second;
        EXPECT_EQ(second.RunTimes(), 1);
    }
    EXPECT_TRUE(AllUsersSettings().contains("RunTimes=2"));
}

// Removing the file and then switching folders makes the store create the file again. With no
// content, it is written as a single space rather than zero bytes.
TEST_F(TSettingsTest, AnEmptyUserFileIsCreatedAsASingleSpace)
{
    TKvSettings settings;
    QFile::remove(AllUsersRoot() + QStringLiteral("/cfg/setting.dat"));
    settings.SetAllUser(true);
    EXPECT_EQ(AllUsersSettings(), QByteArray(" "));
}

TEST_F(TSettingsTest, NoCacheSeesAnotherWriterButKeepsHeldWrites)
{
    TKvSettings settings;
    WriteAllUsersSettings("[setting]\nColor=red\n");
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("Color")), QString()) << "served from memory";
    // With no cache, each read goes back to the file and sees the other writer's red.
    settings.SetNoCache(true);
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("Color")), QStringLiteral("red"));

    // BeginUpdate holds writes in memory. Reads already see them, and EndUpdate writes them out.
    settings.BeginUpdate();
    settings.SetSettingstring(QStringLiteral("Color"), QStringLiteral("blue"));
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("Color")), QStringLiteral("blue"));
    EXPECT_TRUE(AllUsersSettings().contains("Color=red")) << "held until EndUpdate";
    settings.EndUpdate();
    EXPECT_TRUE(AllUsersSettings().contains("Color=blue"));
}

// varnelo and varnelo-cli open the same file, each holding it in memory: a write keeps
// what the other wrote since, and the later writer of one name wins.
TEST_F(TSettingsTest, TwoStoresOnOneFileKeepEachOthersWrites)
{
    const struct
    {
        const char* Name;
        std::function<void(TKvSettings& program, TKvSettings& cli)> Steps;
        std::vector<std::pair<const char*, const char*>> Expected; // setting, value; "" = absent
    } rows[] = {
        {"different names",
         [](TKvSettings& program, TKvSettings& cli) {
             cli.SetSettingstring(QStringLiteral("DownloadURL"), QStringLiteral("http://site/watch?v="));
             program.SetSettingInteger(QStringLiteral("Settings.MaxTasks"), 5);
         },
         {{"DownloadURL", "http://site/watch?v="}, {"Settings.MaxTasks", "5"}}},
        {"the same name: the later write wins",
         [](TKvSettings& program, TKvSettings& cli) {
             cli.SetSettingstring(QStringLiteral("language"), QStringLiteral("English"));
             program.SetSettingstring(QStringLiteral("Language"), QStringLiteral("Deutsch"));
         },
         {{"Language", "Deutsch"}}},
        {"held writes land together with the other's",
         [](TKvSettings& program, TKvSettings& cli) {
             program.BeginUpdate();
             program.SetSettingstring(QStringLiteral("A"), QStringLiteral("1"));
             cli.SetSettingstring(QStringLiteral("B"), QStringLiteral("2"));
             program.SetSettingstring(QStringLiteral("C"), QStringLiteral("3"));
             program.EndUpdate();
         },
         {{"A", "1"}, {"B", "2"}, {"C", "3"}}},
        {"cleared answers go, the other's settings stay",
         [](TKvSettings& program, TKvSettings& cli) {
             // Program records an answer for message 24. Then cli clears every answer, and
             // program's later write must not bring 24 back.
             program.SetMessageShowAgainFlag(24, false);
             cli.SetSettingstring(QStringLiteral("B"), QStringLiteral("2"));
             cli.ClearShowAgainFlag();
             program.SetSettingstring(QStringLiteral("A"), QStringLiteral("1"));
         },
         {{"A", "1"}, {"B", "2"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        SetUp();
        TKvSettings program;
        TKvSettings cli;
        // The steps run in order. A third store then reads the file to show what actually landed.
        row.Steps(program, cli);
        TKvSettings fresh;
        for (const auto& [name, value] : row.Expected)
            EXPECT_EQ(fresh.GetSettingString(QLatin1String(name)), QString::fromLatin1(value)) << name;
        EXPECT_TRUE(fresh.GetMessageShowAgainFlag(24)) << "no answer is remembered";
        // The program wrote last: it sees the other's writes too.
        for (const auto& [name, value] : row.Expected)
            EXPECT_EQ(program.GetSettingString(QLatin1String(name)), QString::fromLatin1(value)) << name;
    }
}

TEST_F(TSettingsTest, ShowAgainMemoryDefaultsPersistsAndClears)
{
    {
        TKvSettings settings;
        EXPECT_TRUE(settings.GetMessageShowAgainFlag(24));
        // A message never answered defaults to showing again, with result 1.
        EXPECT_EQ(settings.GetMessageShowAgainResult(24), 1);
        settings.SetMessageShowAgainFlag(24, false);
        settings.SetMessageShowAgainResult(24, 7);
    }
    const QByteArray text = AllUsersSettings();
    // Each message number is a name in its own section: ShowAgain holds the flag and
    // ShowAgainModuleResult holds the answer.
    EXPECT_TRUE(text.contains("[ShowAgain]\n24=0\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[ShowAgainModuleResult]\n24=7\n")) << text.toStdString();

    TKvSettings settings;
    EXPECT_FALSE(settings.GetMessageShowAgainFlag(24));
    EXPECT_EQ(settings.GetMessageShowAgainResult(24), 7);
    EXPECT_TRUE(settings.GetMessageShowAgainFlag(25));
    // Clearing removes both sections from the file, so every message reads its defaults again.
    settings.ClearShowAgainFlag();
    EXPECT_TRUE(settings.GetMessageShowAgainFlag(24));
    EXPECT_EQ(settings.GetMessageShowAgainResult(24), 1);
    EXPECT_FALSE(AllUsersSettings().contains("ShowAgain"));
}

TEST_F(TSettingsTest, WritesReplaceTheFileInsteadOfRewritingItInPlace)
{
    // A second name for the old file still holds all of it after a write: the new content
    // went to a new file that was renamed over the old name, so a crash mid-write cannot
    // leave a cut-short file behind.
    TKvSettings settings;
    const QString file = AllUsersRoot() + QStringLiteral("/cfg/setting.dat");
    const QString oldName = file + QStringLiteral(".old");
    const QByteArray before = TestSupport::ReadFile(file);
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(oldName).constData()), 0);
    settings.SetSettingstring(QStringLiteral("Name"), QString(5000, u'x'));
    EXPECT_EQ(TestSupport::ReadFile(oldName), before);
    EXPECT_TRUE(TestSupport::ReadFile(file).contains("Name=xxxx"));
}

TEST_F(TSettingsTest, SlowLanguageStringReadsTheRawValueOfTheConfiguredPack)
{
    WriteProgramFile(QStringLiteral("const.dat"),
                     "[setting]\nApp.ConfigPath=cfg\nPath.Languages=lang\nLanguage=German\n");
    // UTF-16 little-endian with its mark.
    const QString pack = QStringLiteral("[AppRes]\r\nHello= Hallo<BR>Welt \r\nName={AppName} \u00e4\r\n");
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(pack.utf16()), pack.size() * 2);
    WriteProgramFile(QStringLiteral("lang/German.lan"), utf16);
    // French.lan is plain 8-bit text, so the reader handles both this encoding and the UTF-16 one.
    WriteProgramFile(QStringLiteral("lang/French.lan"), "[AppRes]\nHello=Bonjour\n");

    TKvSettings settings;
    const QString fallback = QStringLiteral("fallback");
    // Section and name match regardless of case. The value loses its outer spaces but keeps inner
    // text such as <BR> and {AppName} unchanged.
    EXPECT_EQ(settings.SlowGetLanguageString(QStringLiteral("appres"), QStringLiteral("hello"), fallback),
              QStringLiteral("Hallo<BR>Welt"));
    EXPECT_EQ(settings.SlowGetLanguageString(QStringLiteral("AppRes"), QStringLiteral("Name"), fallback),
              QStringLiteral("{AppName} \u00e4"));
    EXPECT_EQ(settings.SlowGetLanguageString(QStringLiteral("AppRes"), QStringLiteral("Missing"), fallback), fallback);
    // Language.Force set through the store wins over the Language written in const.dat.
    settings.SetSettingstring(QStringLiteral("Language.Force"), QStringLiteral("French"));
    EXPECT_EQ(settings.SlowGetLanguageString(QStringLiteral("AppRes"), QStringLiteral("Hello"), fallback),
              QStringLiteral("Bonjour"));
    // A forced pack with no file gives the fallback instead of the configured German.
    settings.SetSettingstring(QStringLiteral("Language.Force"), QStringLiteral("Klingon"));
    EXPECT_EQ(settings.SlowGetLanguageString(QStringLiteral("AppRes"), QStringLiteral("Hello"), fallback), fallback);
}
} // namespace
