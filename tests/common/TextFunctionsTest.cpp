/*
 * These tests cover small text helpers. They check integer parsing with hex prefixes and a
 * fallback, and a prefix test that ignores ASCII case only. They also check numbered placeholders,
 * splitting that keeps empty pieces, packing dotted versions into bytes, hex of low bytes,
 * rectangle text both ways, proportional fitting, and Latin-1 conversion with '?' for anything it
 * cannot hold.
 */
#include "common/TextFunctions.h"

#include "TestSupport.h"
#include "common/NameValueList.h"

TEST(TextFunctions, SafeStrToIntReadsDecimalAndHexAndFallsBack)
{
    const struct
    {
        const char* text;
        int expected;
    } rows[] = {
        {"42", 42}, {" 7 ", 7},  {"-3", -3},  {"$1F", 31},         {"0x10", 16}, {"0X10", 16},
        {"", -1},   {"abc", -1}, {"1.5", -1}, {"99999999999", -1}, {"$", -1},
    };
    // "$", "0x" and "0X" mark hex, and blanks around the number are trimmed. Empty text, decimals,
    // letters, a lone "$" and values beyond int give the fallback -1.
    for (const auto& row : rows)
        EXPECT_EQ(SafeStrToInt(QString::fromLatin1(row.text), -1), row.expected) << "row " << row.text;
}

TEST(TextFunctions, StartsWithTextIgnoresAsciiCaseOnly)
{
    EXPECT_TRUE(StartsWithText(QStringLiteral("HTTP://x"), QStringLiteral("http://")));
    EXPECT_TRUE(StartsWithText(QStringLiteral("abc"), QString()));
    EXPECT_FALSE(StartsWithText(QStringLiteral("ab"), QStringLiteral("abc")));
    // Non-ASCII letters compare exactly, so Ä and ä differ.
    EXPECT_FALSE(StartsWithText(QStringLiteral("Äb"), QStringLiteral("äb")));
}

TEST(TextFunctions, FormatPlaceholdersReplacesInOrderAndKeepsUnknownOnes)
{
    EXPECT_EQ(FormatPlaceholders(QStringLiteral("{1} of {2}"), {QStringLiteral("3"), QStringLiteral("5")}),
              QStringLiteral("3 of 5"));
    EXPECT_EQ(FormatPlaceholders(QStringLiteral("{1} {3}"), {QStringLiteral("a")}), QStringLiteral("a {3}"));
    // A placeholder brought in by an earlier argument is replaced by a later step.
    EXPECT_EQ(FormatPlaceholders(QStringLiteral("{1}"), {QStringLiteral("{2}"), QStringLiteral("x")}),
              QStringLiteral("x"));
}

TEST(TextFunctions, SplitStringKeepsEmptyPieces)
{
    const struct
    {
        const char* text;
        QStringList expected;
    } rows[] = {
        {"", {}},
        {"a,", {QStringLiteral("a"), QString()}},
        {"a,,b,", {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
        {",", {QString(), QString()}},
    };
    for (const auto& row : rows) {
        // SplitString appends to the list rather than replacing it, so "kept" must stay first;
        // empty text adds nothing.
        QStringList list{QStringLiteral("kept")};
        SplitString(QString::fromLatin1(row.text), u',', list);
        EXPECT_EQ(list, QStringList{QStringLiteral("kept")} + row.expected) << "row \"" << row.text << '"';
    }
}

TEST(TextFunctions, VersionToIntPacksFourBytes)
{
    EXPECT_EQ(VersionToInt(QStringLiteral("1.2.3.4")), 16909060u);
    // A part over 255 keeps its low byte: 300 is 0x12C, giving 0x2C.
    EXPECT_EQ(VersionToInt(QStringLiteral("300.0.0.1")), 0x2C000001u);
    // Fewer than four parts give 0, text after the last number is ignored, and a part that is not
    // a number counts as 0.
    EXPECT_EQ(VersionToInt(QStringLiteral("1.2.3")), 0u);
    EXPECT_EQ(VersionToInt(QStringLiteral("2.0.1.9 beta")), 0x02000109u);
    EXPECT_EQ(VersionToInt(QStringLiteral("1.x.3.4")), 0x01000304u);
}

TEST(TextFunctions, CharsToHexUsesTheLowByte)
{
    EXPECT_EQ(CharsToHex(QStringLiteral("ab")), QStringLiteral("6162"));
    EXPECT_EQ(CharsToHex(QStringLiteral("unknow")), QStringLiteral("756E6B6E6F77"));
    // U+0141 has high byte 01 and low byte 41; only the low byte is written.
    EXPECT_EQ(CharsToHex(QString(QChar(0x0141))), QStringLiteral("41"));
}

TEST(TextFunctions, RectangleTextRoundTripsAndIgnoresWrongPartCounts)
{
    QRect rect;
    // QRect's right and bottom are inclusive, so the text form adds one to each: 2 becomes 3 and 3
    // becomes 4.
    rect.setCoords(1, 2, 2, 3); // right and bottom are exclusive in the text form
    EXPECT_EQ(RectToStr(rect), QStringLiteral("1,2,3,4"));

    QRect parsed(5, 5, 5, 5);
    // A text with three parts leaves the rectangle unchanged.
    StrToRect(QStringLiteral("1,2,3"), parsed);
    EXPECT_EQ(parsed, QRect(5, 5, 5, 5));
    StrToRect(QStringLiteral("10,20,410,320"), parsed);
    EXPECT_EQ(RectToStr(parsed), QStringLiteral("10,20,410,320"));
    // The text "10,20,410,320" reads back as a width of 410 − 10, which is 400, since the text's
    // right edge is exclusive.
    EXPECT_EQ(parsed.width(), 400);
    StrToRect(QStringLiteral("a,2,3,4"), parsed);
    // A part that is not a number reads as 0, and the other parts still apply.
    EXPECT_EQ(RectToStr(parsed), QStringLiteral("0,2,3,4"));
}

TEST(TextFunctions, FitRectProportionalCentresAndScales)
{
    const struct
    {
        QRect source, target, expected;
    } rows[] = {
        {QRect(0, 0, 200, 100), QRect(0, 0, 100, 100), QRect(0, 25, 100, 50)},   // wider: full width
        {QRect(0, 0, 50, 100), QRect(10, 10, 100, 100), QRect(35, 10, 50, 100)}, // taller, scaled up
        {QRect(0, 0, 0, 0), QRect(0, 0, 100, 80), QRect(50, 40, 0, 0)},
        {QRect(0, 0, 10, 10), QRect(0, 0, 0, 50), QRect(0, 0, 0, 50)},
    };
    // Fitting 200×100 into 100×100 scales by 0.5 to 100×50, centred at y = (100 − 50)/2 = 25.
    // Fitting 50×100 into 100×100 at (10,10) scales by 1, with x = 10 + 25 = 35. An empty source
    // becomes a point at the target's centre, and an empty target comes back unchanged.
    for (const auto& row : rows)
        EXPECT_EQ(FitRectProportional(row.source, row.target), row.expected)
            << "source " << row.source.width() << "x" << row.source.height();
}

TEST(TextFunctions, AnsiIsLatin1WithQuestionMarks)
{
    EXPECT_EQ(ToAnsi(QStringLiteral("Café")), QByteArray("Caf\xE9"));
    EXPECT_EQ(ToAnsi(QStringLiteral("日本")), QByteArray("??"));
    // A character beyond the basic plane takes two UTF-16 units but becomes a single '?'.
    EXPECT_EQ(ToAnsi(QStringLiteral("a") + QString::fromUcs4(U"\U0001F3B5", 1) + QStringLiteral("b")),
              QByteArray("a?b"));
    EXPECT_EQ(FromAnsi(QByteArray("\xE9")), QStringLiteral("é"));
}
