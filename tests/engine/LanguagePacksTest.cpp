// The language packs shipped in lang/: complete against the built-in English pack, true to
// its placeholders, listed by the language menu, and choosing their own page templates.
#include <utility>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "EngineFixture.h"
#include "common/FileFunctions.h"
#include "common/PathFunctions.h"
#include "framework/KvEnglishPack.h"
#include "framework/KvMultiLangLan.h"
#include "search/uCenterViewPages.h"

namespace
{
// Paths below are built on the source tree, so the tests read the packs and pages as shipped.
const QString KSourceDir = QStringLiteral(VARNELO_SOURCE_DIR);
// Kept in the order QStringList::sort gives, since the first test compares it with the sorted file
// titles.
const QStringList KShippedPacks = {QStringLiteral("Deutsch"), QStringLiteral("Español"), QStringLiteral("Français")};

struct TEntry
{
    QString Section;
    QString Name;
    QString Value;
};

// Every "name=value" entry of the built-in English pack, with its section.
std::vector<TEntry> EnglishEntries()
{
    // Walks the raw lines, taking the section from each bracket line and the name from the text
    // before the first '='. It reads the value through GetProp so escapes are decoded, as they are
    // for the packs it is compared with.
    TKvMultiLangLan english;
    english.LoadFromBytes(BuiltInEnglishPack());
    std::vector<TEntry> entries;
    QString section;
    for (const QString& line : english.Data()) {
        if (line.startsWith(u'[')) {
            section = line.mid(1, line.size() - 2);
        } else if (line.contains(u'=')) {
            QString value;
            const QString name = line.section(u'=', 0, 0);
            english.GetProp(section, QString(), name, value);
            entries.push_back({section, name, value});
        }
    }
    return entries;
}

// What a translation must keep of the English text: its placeholders, the number of list
// items (a combo box's items are chosen by position) and whether it has a shortcut letter.
QString Shape(const QString& value)
{
    // Placeholders are "{...}", "%d" and "%" with one digit, sorted so a translation may reorder
    // them. "&&", a literal ampersand, is removed before looking for a shortcut '&'. Each decoded
    // <BR> counts once through its '\n'. Example: "&About {AppName}" keeps "{AppName}", no breaks,
    // shortcut set.
    static const QRegularExpression placeholders(QStringLiteral("\\{[^}]*\\}|%d|%\\d"));
    QStringList kept;
    for (const QRegularExpressionMatch& m : placeholders.globalMatch(value))
        kept.append(m.captured());
    kept.sort();
    const bool shortcut = QString(value).remove(QStringLiteral("&&")).contains(u'&');
    return kept.join(u' ') + QStringLiteral(" lines:%1 shortcut:%2").arg(value.count(u'\n')).arg(shortcut);
}

QString PackFile(const QString& language)
{
    return KSourceDir + QStringLiteral("/lang/") + language + QStringLiteral(".lan");
}

// File titles without the extension must equal the shipped list, so every pack in lang/ is covered
// by the tests below.
TEST(LanguagePacks, TheShippedPacksAreTheLanguagesOfTheMenu)
{
    const QStringList files =
        QDir(KSourceDir + QStringLiteral("/lang")).entryList({QStringLiteral("*.lan")}, QDir::Files);
    QStringList languages;
    for (const QString& file : files)
        languages.append(ExtractFileTitle(file));
    languages.sort();
    EXPECT_EQ(languages, KShippedPacks);
}

TEST(LanguagePacks, EachHasEveryEntryOfTheBuiltInEnglishPackInItsShape)
{
    const std::vector<TEntry> english = EnglishEntries();
    // Guards against an empty English pack, which would let the loop below pass without checking
    // anything.
    ASSERT_GT(english.size(), 100u);
    for (const QString& language : KShippedPacks) {
        SCOPED_TRACE(language.toStdString());
        TKvMultiLangLan pack;
        ASSERT_TRUE(pack.LoadFromFile(PackFile(language)));
        QString name;
        EXPECT_TRUE(pack.GetProp(QStringLiteral("Info"), QString(), QStringLiteral("Language"), name));
        EXPECT_EQ(name, language) << "the menu shows the file's name";
        for (const TEntry& entry : english) {
            QString value;
            // A missing entry is reported and skipped, so one gap does not hide the rest.
            if (!pack.GetProp(entry.Section, QString(), entry.Name, value)) {
                ADD_FAILURE() << "missing [" << entry.Section.toStdString() << "] " << entry.Name.toStdString();
                continue;
            }
            EXPECT_EQ(Shape(value), Shape(entry.Value))
                << "[" << entry.Section.toStdString() << "] " << entry.Name.toStdString() << "=" << value.toStdString();
            // Shape alone would let an empty value pass for an English text with no placeholders,
            // breaks or shortcut, hence this check.
            EXPECT_EQ(value.isEmpty(), entry.Value.isEmpty()) << entry.Name.toStdString();
        }
    }
}

// The shipped packs share one template per page, which takes its language from the pack.
TEST(LanguagePacks, TheirTemplatesExistAndTakeTheLanguageFromThePack)
{
    for (const QString& language : KShippedPacks) {
        SCOPED_TRACE(language.toStdString());
        TKvMultiLangLan pack;
        ASSERT_TRUE(pack.LoadFromFile(PackFile(language)));
        QString code;
        ASSERT_TRUE(pack.GetProp(QStringLiteral("AppRes"), QString(), QStringLiteral("Page.Language"), code));
        // Page.Language must be a two-letter code.
        EXPECT_EQ(code.size(), 2) << code.toStdString();
        for (const char* key : {"Tpl.CategoryFile", "Tpl.KeywordListFile", "Tpl.LoadingFile", "Tpl.ResultFile"}) {
            QString file;
            ASSERT_TRUE(pack.GetProp(QStringLiteral("AppRes"), QString(), QLatin1String(key), file)) << key;
            const QByteArray page = TestSupport::ReadFile(KSourceDir + u'/' + file);
            ASSERT_FALSE(page.isEmpty()) << file.toStdString();
            // Each page must carry the "{LANG}" placeholder in its html tag rather than a fixed
            // language.
            EXPECT_TRUE(page.contains("<html lang=\"{LANG}\">")) << file.toStdString();
        }
    }
}

class TLanguageMenuTest : public TEngineFixture
{
protected:
    void CopyShipped(const QString& relative)
    {
        // Copies a file of the source tree to the same relative path in the fixture's program
        // folder.
        WriteProgramFile(relative, TestSupport::ReadFile(KSourceDir + u'/' + relative));
    }
    QString ResultTemplate()
    {
        QString builtIn;
        // Passes the current pack's Tpl.ResultFile and the built-in one to LocalizedTemplatePath.
        // The expectations below show it returns the pack's page when that file exists in the
        // program folder and the built-in page otherwise.
        FStore->DefaultPack().GetProp(QStringLiteral("AppRes"), QString(), QStringLiteral("Tpl.ResultFile"), builtIn);
        return LocalizedTemplatePath(FEngine->GetAppString(QStringLiteral("Tpl.ResultFile")), builtIn);
    }
};

TEST_F(TLanguageMenuTest, ThePacksAreListedAndTheirResultTemplateFollowsWhereItExists)
{
    for (const QString& language : KShippedPacks)
        CopyShipped(QStringLiteral("lang/") + language + QStringLiteral(".lan"));
    CopyShipped(QStringLiteral("res/result.html"));
    // A pack may bring a template of its own: the French one here, the German one names a
    // file this program folder lacks.
    for (const auto& [language, own] :
         {std::pair{"Français", "res/result_fr.html"}, {"Deutsch", "res/result_de.html"}}) {
        const QString relative = QStringLiteral("lang/") + QString::fromUtf8(language) + QStringLiteral(".lan");
        const QByteArray shipped = TestSupport::ReadFile(KSourceDir + u'/' + relative);
        // Points each pack at its own page by rewriting its Tpl.ResultFile line. This relies on
        // the shipped pack holding exactly "Tpl.ResultFile=res/result.html", or the replace
        // changes nothing.
        WriteProgramFile(relative, QByteArray(shipped).replace("Tpl.ResultFile=res/result.html",
                                                               QByteArray("Tpl.ResultFile=") + own));
    }
    WriteProgramFile(QStringLiteral("res/result_fr.html"), "<html lang=\"fr\"></html>");
    // English, the built-in pack, comes first, then the three shipped packs.
    EXPECT_EQ(FEngine->LanguageList(), QStringList{QStringLiteral("English")} + KShippedPacks);

    FEngine->SetLanguage(QStringLiteral("Français"));
    EXPECT_EQ(FEngine->GetAppString(QStringLiteral("Status.Ready")), QStringLiteral("Prêt"));
    EXPECT_EQ(ResultTemplate(), GetAppPath() + QStringLiteral("res/result_fr.html"));
    // No German page in this program folder: the shared one.
    FEngine->SetLanguage(QStringLiteral("Deutsch"));
    EXPECT_EQ(FEngine->GetAppString(QStringLiteral("Status.Ready")), QStringLiteral("Bereit"));
    EXPECT_EQ(ResultTemplate(), GetAppPath() + QStringLiteral("res/result.html"));
    FEngine->SetLanguage(QStringLiteral("English"));
    // English has no pack file and uses the built-in page.
    EXPECT_EQ(ResultTemplate(), GetAppPath() + QStringLiteral("res/result.html"));
}
} // namespace
