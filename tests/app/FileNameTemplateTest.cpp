// File names from a template: folders, empty fields and values that try to make or leave
// folders.
#include "app/FileNameTemplate.h"

#include <gtest/gtest.h>

#include "app/uPrepareDownloadRules.h"

namespace
{
TEST(FileNameTemplate, ExpandsFieldsFoldersAndEmptyFields)
{
    // Fields go in the order title, artist, album, track, as the expected names show.
    const TNameFields full = {QStringLiteral("Waterloo"), QStringLiteral("Abba"), QStringLiteral("Gold"),
                              QStringLiteral("03")};
    const TNameFields titleOnly = {QStringLiteral("Waterloo"), {}, {}, {}};
    // Field names match in any case. An unknown field such as %year% and a lone % stay as written.
    // A name made only of an empty field falls back to the title.
    const struct
    {
        const char* Template;
        TNameFields Fields;
        const char* Name;
    } cases[] = {
        {"%title%", full, "Waterloo"},
        {"%artist% - %title%", full, "Abba - Waterloo"},
        {"%album%/%track% %title%", full, "Gold/03 Waterloo"},
        {"%ARTIST%/%Album%/%title%", full, "Abba/Gold/Waterloo"},
        // An empty field takes its separator along, an empty folder is left out.
        {"%artist% - %title%", titleOnly, "Waterloo"},
        {"%title% - %artist%", titleOnly, "Waterloo"},
        {"%album%/%track% %title%", titleOnly, "Waterloo"},
        {"%album% - %artist% - %title%", {QStringLiteral("T"), {}, QStringLiteral("A"), {}}, "A - T"},
        {"%title% (%artist%)", titleOnly, "Waterloo"},
        {"[%track%] %title%", titleOnly, "Waterloo"},
        {"Song %track%", titleOnly, "Song"},
        {"%artist%/%album%/", titleOnly, "Waterloo"},
        {"%track%", titleOnly, "Waterloo"},
        // The template's own "..", empty parts and leading "/" make no way out.
        {"/../%artist%/./../%title%", full, "Abba/Waterloo"},
        {"%title% 100%", full, "Waterloo 100%"},
        {"%year% %title%", full, "%year% Waterloo"},
        {"%artist%-%title%", titleOnly, "Waterloo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandNameTemplate(QString::fromUtf8(c.Template), c.Fields), QString::fromUtf8(c.Name)) << c.Template;
}

// Slashes and the other listed marks are removed from values, spaces are trimmed, and newlines are
// dropped. A value that looks like a field is not expanded again.
TEST(FileNameTemplate, ValuesNeverMakeOrLeaveFolders)
{
    const struct
    {
        const char* Value;
        const char* Name; // of "%album%/%title%" with the value as album and title
    } cases[] = {
        {"AC/DC", "ACDC/ACDC"},
        {"../..", "Fallback"},
        {"..", "Fallback"},
        {".", "Fallback"},
        {"a\\b:c?*\"<>|'", "abc/abc"},
        {"  spaced  ", "spaced/spaced"},
        {"line\nbreak", "linebreak/linebreak"},
        {"%artist%", "%artist%/%artist%"},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromUtf8(c.Value);
        const QString name = ExpandNameTemplate(QStringLiteral("%album%/%title%"), {value, {}, value, {}});
        const QString expected = QString::fromUtf8(c.Name);
        // A value made only of dots leaves nothing usable, so the whole name comes back empty.
        if (expected == u"Fallback") {
            // Nothing usable is left: SaveFileName names the file "undefined".
            EXPECT_EQ(name, QString()) << c.Value;
            continue;
        }
        EXPECT_EQ(name, expected) << c.Value;
        // Every folder part has to be a real name, never empty, "." or "..".
        for (const QString& part : name.split(u'/'))
            EXPECT_TRUE(!part.isEmpty() && part != u"." && part != u"..") << c.Value;
    }
}

// Each preset ends with the title, so its name ends in T.
TEST(FileNameTemplate, EveryPresetGivesANameOfTheFields)
{
    for (const QString& preset : NameTemplatePresets())
        EXPECT_TRUE(ExpandNameTemplate(preset, {QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"), {}})
                        .endsWith(u'T'))
            << preset.toStdString();
}

// "..", "." and empty parts and a leading slash are dropped, so every result stays under /music.
// An extension that is already present is not doubled, a missing file name becomes "undefined",
// and ':' is removed inside a part.
TEST(FileNameTemplate, FullPathKeepsTheTemplatesFoldersInsideTheSaveFolder)
{
    const struct
    {
        const char* FileName;
        const char* Path;
    } cases[] = {
        {"Gold/Waterloo.mp3", "/music/Gold/Waterloo.mp3"},
        {"a/b/c", "/music/a/b/c.mp3"},
        {"../../etc/passwd", "/music/etc/passwd.mp3"},
        {"/abs/./x", "/music/abs/x.mp3"},
        {"a//b", "/music/a/b.mp3"},
        {"Gold/", "/music/Gold/undefined.mp3"},
        {"x:y/z", "/music/xy/z.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveToFullPath(QStringLiteral("/music"), QString::fromUtf8(c.FileName), QStringLiteral(".mp3")),
                  QString::fromUtf8(c.Path))
            << c.FileName;
}
} // namespace
