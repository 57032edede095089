/*
 * These tests check how ReadVideoLink turns pasted text into a video identifier, or into a reason
 * for refusing it, using three patterns from the service information: a watch address, a short
 * address and a bare identifier. The demo site's own patterns, built for a fixed base address,
 * decide what passes. Further tests give careless patterns, missing patterns and patterns that do
 * not compile. The last test checks that each refusal has a line in the built-in language pack.
 */
#include <gtest/gtest.h>

#include "DemoSearch.h"
#include "framework/KvEnglishPack.h"
#include "framework/KvMultiLangLan.h"
#include "search/uVideoLink.h"

namespace
{
// The patterns are built from this base, so only addresses on this host and port can match.
const QString KBase = QStringLiteral("http://127.0.0.1:8080");

// The patterns the demo site's service information carries.
TVideoLinkPatterns DemoPatterns()
{
    const TNameValueList info = DemoServiceInfo(KBase);
    // Given in the order watch, short, identifier.
    return {info.Values(QStringLiteral("LinkPattern.watch")), info.Values(QStringLiteral("LinkPattern.short")),
            info.Values(QStringLiteral("LinkPattern.id"))};
}
} // namespace

// Space around the text is trimmed, https on the same host and port passes, and fragments and
// other parameters are allowed. The site's address inside another address is refused, as are
// another port, an identifier one letter longer, two lines or text over KMaxVideoLinkLength. Empty
// and space-only text are refused as Empty.
TEST(VideoLink, TheServicePatternsDecideWhatNamesAVideo)
{
    using R = EVideoLinkRefusal;
    const QString id = QStringLiteral("aB3dE5fG7hJ");
    const struct
    {
        const char* Name;
        QString Text;
        QString Id;
        R Refusal;
    } rows[] = {
        {"watch address", KBase + "/watch?v=" + id, id, R::None},
        {"watch address over https", "https://127.0.0.1:8080/watch?v=" + id, id, R::None},
        {"watch address in white space", "  \t" + KBase + "/watch?v=" + id + "\r\n", id, R::None},
        {"watch address with a fragment", KBase + "/watch?v=" + id + "#t=30", id, R::None},
        {"watch address with more parameters", KBase + "/watch?feature=share&v=" + id + "&list=PL1", id, R::None},
        {"short address", KBase + "/v/" + id, id, R::None},
        {"short address with parameters", KBase + "/v/" + id + "?t=12#x", id, R::None},
        {"bare identifier", id, id, R::None},
        {"bare identifier in white space", " " + id + "\n", id, R::None},
        {"another site's watch address", "http://example.com/watch?v=" + id, {}, R::NotVideoLink},
        {"the site's name inside another site's address",
         "http://evil.test/?u=" + KBase + "/watch?v=" + id,
         {},
         R::NotVideoLink},
        {"another port of the site", "http://127.0.0.1:9/watch?v=" + id, {}, R::NotVideoLink},
        {"a page of the site that is no video", KBase + "/results?search_query=rain", {}, R::NotVideoLink},
        {"an identifier one letter too long", id + "x", {}, R::NotVideoLink},
        {"a watch address whose identifier runs on", KBase + "/watch?v=" + id + "x", {}, R::NotVideoLink},
        {"javascript", "javascript:alert(1)//" + id, {}, R::NotVideoLink},
        {"javascript with the watch address", "javascript:" + KBase + "/watch?v=" + id, {}, R::NotVideoLink},
        {"file", "file:///home/user/" + id, {}, R::NotVideoLink},
        {"a sentence", QStringLiteral("have a listen to this"), {}, R::NotVideoLink},
        {"two lines", id + "\n" + id, {}, R::NotVideoLink},
        {"markup for an identifier", QStringLiteral("<b>x</b>\"';&"), {}, R::NotVideoLink},
        {"a path for an identifier", QStringLiteral("../../etc/pw"), {}, R::NotVideoLink},
        {"markup in the watch address", KBase + "/watch?v=<script>alert(1)</script>", {}, R::NotVideoLink},
        {"empty", QString(), {}, R::Empty},
        {"only white space", QStringLiteral(" \t\r\n "), {}, R::Empty},
        {"over-long", KBase + "/watch?v=" + id + "&x=" + QString(KMaxVideoLinkLength, u'a'), {}, R::TooLong},
    };
    const TVideoLinkPatterns patterns = DemoPatterns();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TVideoLink link = ReadVideoLink(row.Text, patterns);
        EXPECT_EQ(link.Id, row.Id);
        EXPECT_EQ(link.Refusal, row.Refusal);
        EXPECT_EQ(link.Ok(), row.Refusal == R::None);
    }
}

// Patterns from outside may be careless; the identifier they pick must still be a plain word.
TEST(VideoLink, LoosePatternsNeverLetAHostileIdentifierThrough)
{
    // Any text matches the third pattern, so every row reaches the identifier check. There only a
    // plain word of letters, digits, "-" and "_" passes, and a 200-letter identifier is refused.
    const TVideoLinkPatterns loose{QStringLiteral("[?&]v=([^&#]*)"), QStringLiteral("/v/(.*)"), QStringLiteral(".+")};
    const struct
    {
        const char* Name;
        QString Text;
        QString Id;
    } rows[] = {
        {"a plain identifier still passes", QStringLiteral("http://a.test/watch?v=abc-_9"), QStringLiteral("abc-_9")},
        {"markup", QStringLiteral("http://a.test/watch?v=<img src=x onerror=alert(1)>"), {}},
        {"a link parameter", QStringLiteral("http://a.test/watch?v=x%26ACTION%3DPlay"), {}},
        {"a path", QStringLiteral("http://a.test/v/../../x"), {}},
        {"quotes", QStringLiteral("http://a.test/watch?v=a\"b'c"), {}},
        {"a bare word with markup", QStringLiteral("<b>"), {}},
        {"a very long identifier", QStringLiteral("http://a.test/v/") + QString(200, u'a'), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadVideoLink(row.Text, loose).Id, row.Id);
    }
}

TEST(VideoLink, WithoutPatternsNothingIsTakenAndABrokenPatternMatchesNothing)
{
    // An empty set of patterns is refused as NoPatterns and not read as a bare identifier.
    EXPECT_EQ(ReadVideoLink(QStringLiteral("aB3dE5fG7hJ"), {}).Refusal, EVideoLinkRefusal::NoPatterns);
    // Without the identifier's pattern a bare word is no identifier, addresses still are.
    const TVideoLinkPatterns noId{QStringLiteral("/watch\\?v=([\\w-]+)"), QString(), QString()};
    EXPECT_EQ(ReadVideoLink(QStringLiteral("hello"), noId).Refusal, EVideoLinkRefusal::NotVideoLink);
    EXPECT_EQ(ReadVideoLink(QStringLiteral("http://a.test/watch?v=hello"), noId).Id, QStringLiteral("hello"));
    // Patterns that do not compile match nothing, and the text is refused as NotVideoLink.
    const TVideoLinkPatterns broken{QStringLiteral("(unclosed"), QStringLiteral("[z-a]"), QStringLiteral("(")};
    EXPECT_EQ(ReadVideoLink(QStringLiteral("http://a.test/watch?v=abc"), broken).Refusal,
              EVideoLinkRefusal::NotVideoLink);
}

// A refusal reaches the user as a line of the language pack; a missing one would leave
// the status line empty.
TEST(VideoLink, EveryRefusalIsWordedByTheBuiltInPack)
{
    TKvMultiLangLan pack;
    // Loaded from the built-in English bytes, so the check covers the pack shipped with the
    // program. No refusal has no name; every other refusal's name must find a non-empty line under
    // "AppRes".
    pack.LoadFromBytes(BuiltInEnglishPack());
    EXPECT_TRUE(VideoLinkRefusalName(EVideoLinkRefusal::None).isEmpty());
    for (const EVideoLinkRefusal refusal : {EVideoLinkRefusal::Empty, EVideoLinkRefusal::TooLong,
                                            EVideoLinkRefusal::NoPatterns, EVideoLinkRefusal::NotVideoLink}) {
        QString line;
        EXPECT_TRUE(pack.GetProp(QStringLiteral("AppRes"), QString(), VideoLinkRefusalName(refusal), line) &&
                    !line.isEmpty())
            << VideoLinkRefusalName(refusal).toStdString();
    }
}
