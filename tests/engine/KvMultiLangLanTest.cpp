/*
 * Checks TKvMultiLangLan, a store of bracketed sections of "component.property=value" lines, from
 * the outside. Each test fills a fresh pack through LoadFromBytes, LoadFromString, LoadFromFile or
 * SetProp. It reads the pack back through GetProp, Data, ToString, Sections or GetSectionStrings.
 * The cases cover byte-order marks, trimming and case-blind names, the <BR> and <SP> escapes,
 * where writes land, sorting, saving, failed loads and clearing.
 */
#include "framework/KvMultiLangLan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "common/NameValueList.h"
#include "framework/KvEnglishPack.h"

namespace
{
// Seeds the output with "<untouched>" and ignores GetProp's result, so a name that is not found
// shows as that marker, apart from an entry whose value is empty.
QString Prop(TKvMultiLangLan& pack, const QString& form, const QString& comp, const QString& prop)
{
    QString value = QStringLiteral("<untouched>");
    pack.GetProp(form, comp, prop, value);
    return value;
}

// CR LF line ends and only characters Latin-1 can hold, so the same text fits every encoding row,
// the markless Latin-1 one included.
const QString KSample = QStringLiteral("[TfrmMain]\r\n"
                                       "btnOk.Caption=Schlie\u00DFen\r\n"
                                       "lblInfo.Caption=Gr\u00FC\u00DFe<BR>aus K\u00F6ln\r\n");
} // namespace

TEST(KvMultiLangLan, EveryEncodingGivesTheSameText)
{
    // Three rows start with their byte-order mark; the row without one is expected to be read as
    // Latin-1.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + KSample.toUtf8()},
        {"utf-16le with mark", QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE)(KSample)},
        {"utf-16be with mark", QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE)(KSample)},
        {"latin-1 without mark", KSample.toLatin1()},
    };
    for (const auto& row : rows) {
        TKvMultiLangLan pack;
        pack.LoadFromBytes(row.bytes);
        EXPECT_EQ(Prop(pack, "TfrmMain", "btnOk", "Caption"), QStringLiteral("Schlie\u00DFen")) << row.name;
        EXPECT_EQ(Prop(pack, "TfrmMain", "lblInfo", "Caption"), QStringLiteral("Gr\u00FC\u00DFe\r\naus K\u00F6ln"))
            << row.name;
    }
}

TEST(KvMultiLangLan, LinesAreTrimmedAndNamesMatchWithoutCase)
{
    // Hits each parsing rule once: a line before any section, a padded lower-case section name, a
    // lone CR as line end, blanks around name and value, a ';' line, a blank line, a line without
    // '=', the same name in other case, a repeated section and an unended last line.
    QByteArray bytes("garbage=before any section\n"
                     "[ tfrmmain ]\r"
                     " \t btnOk.Caption \t=  Ok  \t\r\n"
                     "; comment=not an entry\n"
                     "\n"
                     "a line without equals sign\n"
                     "btnok.caption=second one loses\n"
                     "[TfrmMain]\n"
                     "lblOther.Caption=in a duplicate section\n"
                     "[AppRes]\n"
                     "Cut=before");
    // Appended on its own since a string literal would end at the NUL; the "after" row expects
    // nothing past it to be read.
    bytes += '\0';
    bytes += "after=lost\n";
    TKvMultiLangLan pack;
    pack.LoadFromBytes(bytes);
    // The first two rows show that names match without case and that "  Ok  \t" is trimmed to
    // "Ok"; since both read "Ok", the later btnok.caption line did not replace the first.
    const struct
    {
        const char* form;
        const char* comp;
        const char* prop;
        const char* expected;
    } rows[] = {
        {"TFRMMAIN", "BTNOK", "CAPTION", "Ok"},
        {"tfrmmain", "btnOk", "Caption", "Ok"},
        {"TfrmMain", "", "garbage", "<untouched>"},
        {"TfrmMain", "", "; comment", "<untouched>"},
        {"TfrmMain", "", "a line without equals sign", "<untouched>"},
        {"TfrmMain", "lblOther", "Caption", "<untouched>"}, // the first section of a name is the one found
        {"AppRes", "", "Cut", "before"},
        {"AppRes", "", "after", "<untouched>"}, // a NUL ends the text
    };
    for (const auto& row : rows)
        EXPECT_EQ(Prop(pack, row.form, row.comp, row.prop), QString::fromLatin1(row.expected))
            << row.form << " " << row.comp << "." << row.prop;
}

TEST(KvMultiLangLan, EscapesWorkBothWays)
{
    TKvMultiLangLan pack;
    // <SP> and <br> are read without case as a space and CR LF; other tags, even <BRx>, stay as
    // written.
    pack.LoadFromString(QStringLiteral("[AppRes]\nPadded=<SP>both ends<sp>\nTwoLines=first<br>second\n"
                                       "Literal=<b>bold</b> <BRx>\n"));
    EXPECT_EQ(Prop(pack, "AppRes", "", "Padded"), QStringLiteral(" both ends "));
    EXPECT_EQ(Prop(pack, "AppRes", "", "TwoLines"), QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(Prop(pack, "AppRes", "", "Literal"), QStringLiteral("<b>bold</b> <BRx>"));

    // On write each CR LF, LF or CR becomes <BR>, and each leading or trailing space becomes <SP>
    // while inner spaces stay: "  lead and trail " gives "<SP><SP>lead and trail<SP>".
    pack.SetProp("AppRes", "", "Written", QStringLiteral("one\r\ntwo\nthree\rfour"));
    pack.SetProp("AppRes", "", "Spaced", QStringLiteral("  lead and trail "));
    EXPECT_TRUE(pack.ToString().contains(QStringLiteral("Written=one<BR>two<BR>three<BR>four\r\n")));
    EXPECT_TRUE(pack.ToString().contains(QStringLiteral("Spaced=<SP><SP>lead and trail<SP>\r\n")));

    // Read back through the text form, as a saved and reloaded pack would be.
    TKvMultiLangLan reloaded;
    reloaded.LoadFromString(pack.ToString());
    EXPECT_EQ(Prop(reloaded, "AppRes", "", "Written"), QStringLiteral("one\r\ntwo\r\nthree\r\nfour"));
    EXPECT_EQ(Prop(reloaded, "AppRes", "", "Spaced"), QStringLiteral("  lead and trail "));
}

TEST(KvMultiLangLan, SetPropKeepsPlacesAndAppendsNewOnes)
{
    TKvMultiLangLan pack;
    pack.LoadFromString(QStringLiteral("[A]\nx=1\ny=2\n[B]\nz=3\n"));
    // Found without case, x is replaced in place and takes the new spelling "X". A new name goes
    // after the section's last entry, before the empty line closing it, and a new section goes at
    // the end. Data shows such an empty line after every section, though the loaded text had none.
    pack.SetProp("a", "", "X", QStringLiteral("one"));
    pack.SetProp("A", "", "w", QStringLiteral("new"));
    pack.SetProp("C", "comp", "Caption", QString());
    EXPECT_EQ(pack.Data(),
              QStringList({"[A]", "X=one", "y=2", "w=new", "", "[B]", "z=3", "", "[C]", "comp.Caption=", ""}));
}

TEST(KvMultiLangLan, SectionStringsOverwriteAndRemove)
{
    TKvMultiLangLan pack;
    pack.LoadFromString(QStringLiteral("[SkinRes]\nMSG_BTN_OK=Gut\nMSG_BTN_NO=\nnot an entry\nTWO=a<BR>b\n"));
    TNameValueList list(QStringList({"MSG_BTN_OK=OK", "MSG_BTN_NO=&No", "OTHER=kept"}));
    // For each entry of the section, a non-empty value overwrites the list's entry, an empty one
    // removes it (MSG_BTN_NO) and an unknown name is appended decoded (TWO). OTHER, which the
    // section lacks, stays, and the line without '=' is skipped.
    pack.GetSectionStrings("skinres", list);
    EXPECT_EQ(list.Lines(), QStringList({"MSG_BTN_OK=Gut", "OTHER=kept", "TWO=a\r\nb"}));
}

TEST(KvMultiLangLan, SortDataPutsFixedSectionsFirst)
{
    // Fixed sections come first as Info, BasicRes, SkinRes, LibRes, AppRes, then the rest by name
    // without case. Entries are sorted without case in AppRes and form sections, but Info keeps
    // Version before Language.
    const struct
    {
        const char* name;
        const char* input;
        QStringList expected;
    } rows[] = {
        {"mixed",
         "[TfrmMain]\nb=2\nA=1\n[AppRes]\nzeta=z\nAlpha=a\n[Info]\nVersion=2\nLanguage=Deutsch\n[TfrmAbout]\nx=1\n",
         {"[Info]", "Version=2", "Language=Deutsch", "", "[AppRes]", "Alpha=a", "zeta=z", "", "[TfrmAbout]", "x=1", "",
          "[TfrmMain]", "A=1", "b=2", ""}},
        {"fixed only",
         "[AppRes]\nk=v\n[LibRes]\nk=v\n[SkinRes]\nk=v\n[BasicRes]\nk=v\n[Info]\nk=v\n",
         {"[Info]", "k=v", "", "[BasicRes]", "k=v", "", "[SkinRes]", "k=v", "", "[LibRes]", "k=v", "", "[AppRes]",
          "k=v", ""}},
        {"no fixed", "[b]\nk=v\n[A]\nk=v\n", {"[A]", "k=v", "", "[b]", "k=v", ""}},
    };
    for (const auto& row : rows) {
        TKvMultiLangLan pack;
        pack.LoadFromString(QString::fromLatin1(row.input));
        pack.SortData();
        EXPECT_EQ(pack.Data(), row.expected) << row.name;
    }
}

TEST(KvMultiLangLan, SaveWritesCanonicalLatin1OrLosslessUtf8)
{
    QTemporaryDir dir;
    TKvMultiLangLan pack;
    pack.LoadFromString(QStringLiteral("[TfrmMain]\nb=Caf\u00E9\n[Info]\nLanguage=X\n"));
    const QString latin = dir.filePath("latin.lan");
    ASSERT_TRUE(pack.SaveToFile(latin));
    // All text fits Latin-1, so the file is Latin-1 without a mark, CR LF ended, sorted with
    // [Info] first and an empty line after each section.
    EXPECT_EQ(TestSupport::ReadFile(latin), QByteArray("[Info]\r\nLanguage=X\r\n\r\n[TfrmMain]\r\nb=Caf\xE9\r\n\r\n"));

    // A value Latin-1 cannot hold makes the save UTF-8 with its mark, and both values survive the
    // reload.
    pack.SetProp("TfrmMain", "", "c", QStringLiteral("\u4E2D\u6587"));
    const QString wide = dir.filePath("wide.lan");
    ASSERT_TRUE(pack.SaveToFile(wide));
    EXPECT_TRUE(TestSupport::ReadFile(wide).startsWith("\xEF\xBB\xBF"));
    TKvMultiLangLan reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(wide));
    EXPECT_EQ(Prop(reloaded, "TfrmMain", "", "c"), QStringLiteral("\u4E2D\u6587"));
    EXPECT_EQ(Prop(reloaded, "TfrmMain", "", "b"), QStringLiteral("Caf\u00E9"));
}

TEST(KvMultiLangLan, UnreadableFileLeavesThePack)
{
    QTemporaryDir dir;
    TKvMultiLangLan pack;
    pack.LoadFromString(QStringLiteral("[AppRes]\nk=v\n"));
    // A missing file and a folder both fail, returning false and leaving the loaded entry in
    // place.
    EXPECT_FALSE(pack.LoadFromFile(dir.filePath("missing.lan")));
    EXPECT_FALSE(pack.LoadFromFile(dir.path())); // a folder
    EXPECT_EQ(Prop(pack, "AppRes", "", "k"), QStringLiteral("v"));
}

TEST(KvMultiLangLan, BuiltInEnglishPack)
{
    TKvMultiLangLan pack;
    pack.LoadFromBytes(BuiltInEnglishPack());
    TNameValueList skin;
    pack.GetSectionStrings("SkinRes", skin);
    EXPECT_EQ(skin.Count(), 121);
    EXPECT_EQ(skin.Values("MSG_CAP_SHOWFLAG"), QStringLiteral("Do not display this message again"));
    EXPECT_EQ(Prop(pack, "AppRes", "", "AppName"), QStringLiteral("Varnelo"));
    EXPECT_EQ(Prop(pack, "LibRes", "", "Update.NetError").count(QStringLiteral("\r\n")), 5);
    EXPECT_FALSE(pack.Sections().contains(QStringLiteral("Info")));

    // ClearAllForm drops the form sections and keeps the resource ones in their order; ClearForm
    // removes one section found without case; ClearAll leaves no sections and empty text.
    pack.ClearAllForm();
    EXPECT_EQ(pack.Sections(), QStringList({"SkinRes", "LibRes", "AppRes"}));
    pack.ClearForm("libres");
    EXPECT_EQ(pack.Sections(), QStringList({"SkinRes", "AppRes"}));
    pack.ClearAll();
    EXPECT_TRUE(pack.Sections().isEmpty());
    EXPECT_TRUE(pack.ToString().isEmpty());
}
