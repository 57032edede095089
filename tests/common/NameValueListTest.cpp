/*
 * These tests cover TNameValueList, a list of "name=value" lines. Lookup ignores case and the
 * first matching name wins. Setting an empty value removes that line, and setting an unknown name
 * appends one. Its comma text, quoted and split at commas or blanks, round trips every item, and
 * its plain text splits at any line break.
 */
#include "common/NameValueList.h"

#include "TestSupport.h"

TEST(NameValueList, FirstNameWinsCaseInsensitiveAndEmptyRemoves)
{
    TNameValueList list(QStringList{QStringLiteral("TITLE1=a"), QStringLiteral("title1=b"), QStringLiteral("x")});
    EXPECT_EQ(list.Values(QStringLiteral("Title1")), QStringLiteral("a"));
    // Only the first matching line changes and keeps its own spelling of the name; everything
    // after the first '=' of the new value is kept as given.
    list.SetValue(QStringLiteral("TITLE1"), QStringLiteral("c=d"));
    EXPECT_EQ(list.Lines(),
              (QStringList{QStringLiteral("TITLE1=c=d"), QStringLiteral("title1=b"), QStringLiteral("x")}));
    // The empty value removes the first line, so the later duplicate title1=b is the one found
    // next.
    list.SetValue(QStringLiteral("title1"), QString());
    EXPECT_EQ(list.Values(QStringLiteral("TITLE1")), QStringLiteral("b"));
    list.SetValue(QStringLiteral("new"), QStringLiteral("1"));
    EXPECT_EQ(list.Lines().last(), QStringLiteral("new=1"));
    EXPECT_EQ(list.IndexOfName(QStringLiteral("x")), -1); // a line without "=" has no name
}

TEST(NameValueList, CommaTextRoundTripsAwkwardItems)
{
    // Commas, quotes, blanks, an empty item, a 5000-character line, a tab and non-ASCII text each
    // need quoting or escaping to come back unchanged.
    const QStringList items{
        QStringLiteral("plain=1"),
        QStringLiteral("TITLE=a, b \"quoted\""),
        QString(),
        QStringLiteral("path=/home/x y/z.mp3"),
        QString(5000, u'v'),
        QStringLiteral("tab=\tx"),
        QStringLiteral("ümlaut=日本"),
    };
    TNameValueList list(items);
    TNameValueList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(back.Lines(), items);
}

TEST(NameValueList, CommaTextKeepsASingleEmptyLine)
{
    // A single empty item must come back as one empty line, not as an empty list.
    TNameValueList list(QStringList{QString()});
    TNameValueList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(back.Lines(), QStringList{QString()});
}

TEST(NameValueList, SetCommaTextReadsHandWrittenForms)
{
    const struct
    {
        const char* text;
        QStringList expected;
    } rows[] = {
        {"a,b", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a b", {QStringLiteral("a"), QStringLiteral("b")}}, // an unquoted blank separates too
        {" \"x,y\" , z ", {QStringLiteral("x,y"), QStringLiteral("z")}},
        {"\"say \"\"hi\"\"\"", {QStringLiteral("say \"hi\"")}},
        {"a,", {QStringLiteral("a"), QString()}},
        {"\"unterminated", {QStringLiteral("unterminated")}},
        {"", {}},
    };
    // Quotes group commas and blanks, and a doubled quote inside them is one quote. A trailing
    // comma adds an empty last item, an unterminated quote runs to the end, and empty text gives
    // no lines.
    for (const auto& row : rows) {
        TNameValueList list;
        list.SetCommaText(QString::fromLatin1(row.text));
        EXPECT_EQ(list.Lines(), row.expected) << "row " << row.text;
    }
}

TEST(NameValueList, TextSplitsAnyLineBreak)
{
    TNameValueList list;
    // "\r\n", a lone "\r" and "\n" each end a line; Text writes every line back with "\n", the
    // last one included.
    list.SetText(QStringLiteral("a=1\r\nb=2\rc=3\n"));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Values(QStringLiteral("C")), QStringLiteral("3"));
    EXPECT_EQ(list.Text(), QStringLiteral("a=1\nb=2\nc=3\n"));
}
