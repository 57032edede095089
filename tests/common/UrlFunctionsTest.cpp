/*
 * These tests cover percent decoding of URL text and its error messages, and encoding that keeps a
 * fixed set of bytes. They check HTML entity decoding, strict and lenient. They check splitting a
 * URL's parameters into a name=value list and appending a query to a URL.
 */
#include "common/UrlFunctions.h"

#include "TestSupport.h"
#include "common/NameValueList.h"

TEST(UrlFunctions, DecodeURLText)
{
    // '+' decodes to a blank, "%%" to one '%', and hex digits may be either case.
    EXPECT_EQ(DecodeURLText("a+b%20c%%d%41"), QByteArray("a b c%dA"));
    EXPECT_EQ(DecodeURLText("%e9"), QByteArray("\xE9"));
}

TEST(UrlFunctions, DecodeURLTextRaisesTheDocumentedMessages)
{
    const struct
    {
        const char* text;
        const char* message;
    } rows[] = {
        {"abc%4", "Error decoding URL style (%XX) encoded string at position 4"},
        {"%", "Error decoding URL style (%XX) encoded string at position 1"},
        {"x%G1", "Invalid URL encoded character (%G1) at position 2"},
    };
    // Positions count from 1 and point at the '%'. In the first two rows the text ends before two
    // hex digits follow.
    for (const auto& row : rows) {
        try {
            DecodeURLText(row.text);
            ADD_FAILURE() << "no error for " << row.text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(row.message)) << "row " << row.text;
        }
    }
}

TEST(UrlFunctions, EncodeURLTextKeepsTheSafeSetOnly)
{
    EXPECT_EQ(EncodeURLText("Az09@!$'()*-._"), QByteArray("Az09@!$'()*-._"));
    // A blank becomes '+', and other bytes outside the set become %XX in upper-case hex. Here é
    // arrives as its UTF-8 bytes C3 A9; the Ansi form sends the single byte E9.
    EXPECT_EQ(EncodeURLText("a b&c=d/é"), QByteArray("a+b%26c%3Dd%2F%C3%A9"));
    EXPECT_EQ(EncodeURLTextAnsi(QStringLiteral("é")), QStringLiteral("%E9"));
    EXPECT_EQ(EncodeURLTextUtf8(QStringLiteral("é")), QStringLiteral("%C3%A9"));
    // Control bytes, 0xFF, '+' and '%' all survive encoding followed by decoding.
    EXPECT_EQ(DecodeURLText(EncodeURLText("\x01\xFF + %")), QByteArray("\x01\xFF + %"));
}

TEST(UrlFunctions, DecodeHTMLEntities)
{
    EXPECT_EQ(DecodeHTMLEntities(QStringLiteral("a &amp; b &lt;c&gt; &quot;d&quot; &#233;&#128512;")),
              QStringLiteral("a & b <c> \"d\" é") + QString::fromUcs4(U"\U0001F600", 1));
    // Strict mode refuses names it does not know, a bare '&', a reference without digits or
    // without ';', code 0 and 55296, a lone surrogate.
    for (const char* bad : {"&nbsp;", "&", "&#;", "&#12", "&amq;", "&#0;", "&#55296;"}) {
        EXPECT_THROW(DecodeHTMLEntities(QString::fromLatin1(bad)), EConvertError) << bad;
    }
    try {
        DecodeHTMLEntities(QStringLiteral("ab&x"));
    } catch (const EConvertError& e) {
        // Position 3 is the '&', counted from 1.
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid HTML encoded character (&x) at position 3"));
    }
    // Scraped text: more references, and a bare "&" or a broken reference kept as written.
    EXPECT_EQ(DecodeHTMLEntities(QStringLiteral("R&B &apos;&nbsp;&#x263A; &amq; &#55296; &"), EEntityMode::Lenient),
              QStringLiteral("R&B '\u00A0\u263A &amq; &#55296; &"));
}

TEST(UrlFunctions, ParseURLParams)
{
    const struct
    {
        const char* text;
        bool decode;
        QStringList expected;
    } rows[] = {
        {"xmd:ACTION=PLAY&ID=a%20b", true, {QStringLiteral("ACTION=PLAY"), QStringLiteral("ID=a b")}},
        {"page?x=1&y=", true, {QStringLiteral("x=1")}},
        {"page?x=1&y=", false, {QStringLiteral("x=1"), QStringLiteral("y=")}},
        {"http://h/p?a=1&A=2&b=%ZZ&c=3", true, {QStringLiteral("A=2"), QStringLiteral("c=3")}},
        {"a=1&novalue&b=2", true, {QStringLiteral("a=1"), QStringLiteral("b=2")}},
        {"", true, {}},
    };
    // Text up to ':' or '?' is skipped. With decoding on, items with an empty value, no '=' or a
    // bad %XX are dropped. A name repeated in another case keeps only the later item: "a=1&A=2"
    // gives A=2.
    for (const auto& row : rows) {
        TNameValueList list;
        ParseURLParams(QString::fromLatin1(row.text), list, row.decode);
        EXPECT_EQ(list.Lines(), row.expected) << "row " << row.text;
    }
}

TEST(UrlFunctions, AppendURLQuery)
{
    const struct
    {
        const char* url;
        const char* expected;
    } rows[] = {
        {"", "a=2"},
        {"page", "page?a=2"},
        {"page?", "page?a=2"},
        {"page?x=1&", "page?x=1&a=2"},
        {"page?x=1", "page?x=1&a=2"},
    };
    // '?' is added only when the URL has none, and '&' only when the query does not already end in
    // '?' or '&'. An empty URL gets the bare query.
    for (const auto& row : rows)
        EXPECT_EQ(AppendURLQuery(QString::fromLatin1(row.url), QStringLiteral("a=2")),
                  QString::fromLatin1(row.expected))
            << "row " << row.url;
}
