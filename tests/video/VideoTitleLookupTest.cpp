// The title of a pasted video link, from the demo site's video information over loopback.
#include "video/VideoTitleLookup.h"

#include <gtest/gtest.h>

#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "net/SingleDownloader.h"

using TestSupport::DemoSite;
using TestSupport::WaitUntil;

TEST(VideoTitleLookup, TheAnswerGivesTheTitleOnlyWhenItSaysOk)
{
    const struct
    {
        const char* Name;
        const char* Answer;
        // Empty when the answer must give no title.
        QString Title;
    } rows[] = {
        {"plain", "status=ok&video_id=x&title=Summer+Rain&author=A", QStringLiteral("Summer Rain")},
        {"UTF-8 and escapes", "title=Caf%C3%A9+%26+%22Sol%22&status=ok", QStringLiteral("Caf\u00E9 & \"Sol\"")},
        {"line breaks and tabs become spaces", "status=ok&title=a%0D%0Ab%09c%00d", QStringLiteral("a b c d")},
        {"a failure's title is not taken", "status=fail&errorcode=150&title=X", QString()},
        {"no status", "title=X", QString()},
        {"no title", "status=ok&video_id=x", QString()},
        {"a broken escape", "status=ok&title=a%zz", QString()},
        {"not an answer at all", "<html><body>Not Found</body></html>", QString()},
        {"empty", "", QString()},
    };
    // VideoInfoTitle reads a form-encoded answer: the title is taken only when status=ok is
    // present, in any order. Plus signs and percent escapes are decoded, with the bytes read as
    // UTF-8. Line breaks, tabs and NUL become spaces, and a malformed escape gives no title rather
    // than a partial one.
    for (const auto& row : rows) {
        // Each failure is labelled with the row name.
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(VideoInfoTitle(QString::fromLatin1(row.Answer)), row.Title);
    }
}

TEST(VideoTitleLookup, AsksTheSiteAndTellsWhyWhenItCannot)
{
    // The song is chosen because its title lies outside Latin-1, so the title must reach OnTitle
    // intact as UTF-8.
    const TDemoSong& song = DemoSite().Songs().at(3); // a title outside Latin-1
    // The identifier is appended to this address, which is why it ends with video_id=.
    const QString getInfo = DemoSite().BaseUrl() + QStringLiteral("/get_video_info?&video_id=");
    const struct
    {
        const char* Name;
        QString GetInfoUri;
        QString Id;
        QString Title; // empty: the lookup fails
    } rows[] = {
        {"a song of the site", getInfo, song.Id, song.Title},
        {"an unknown identifier", getInfo, QStringLiteral("zzzzzzzzzzz"), QString()},
        {"a site that answers 404", DemoSite().BaseUrl() + QStringLiteral("/nowhere?id="), song.Id, QString()},
        {"no address in the service information", QString(), song.Id, QString()},
    };
    // An empty GetInfoUri stands for service information without an info address; the lookup must
    // still answer, through OnFailed.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TVideoTitleLookup lookup;
        QStringList events;
        lookup.OnTitle = [&events](const QString& title) { events.append(QStringLiteral("title ") + title); };
        lookup.OnFailed = [&events](const QString& reason) { events.append(QStringLiteral("failed ") + reason); };
        // Start returns at once, and the answer arrives through the event loop.
        lookup.Start(row.GetInfoUri, row.Id);
        ASSERT_TRUE(WaitUntil([&events] { return !events.isEmpty(); }));
        // Exactly one event is expected, so a title is never followed by a failure, or a failure
        // by a title.
        ASSERT_EQ(events.size(), 1);
        if (!row.Title.isEmpty()) {
            EXPECT_EQ(events.first(), QStringLiteral("title ") + row.Title);
        } else {
            EXPECT_TRUE(events.first().startsWith(QStringLiteral("failed "))) << events.first().toStdString();
            // "failed " is seven characters long, so a size above ten needs a reason of at least
            // four characters.
            EXPECT_GT(events.first().size(), 10) << "a reason is given";
        }
    }
}

// A dialog closed before the answer came must not hear of it.
TEST(VideoTitleLookup, NothingArrivesAfterTheLookupIsGone)
{
    bool called = false;
    {
        // The lookup is destroyed at the closing brace while its request is still out.
        TVideoTitleLookup lookup;
        lookup.OnTitle = [&called](const QString&) { called = true; };
        lookup.OnFailed = [&called](const QString&) { called = true; };
        lookup.Start(DemoSite().BaseUrl() + QStringLiteral("/get_video_info?&video_id="), DemoSite().Songs().at(0).Id);
    }
    // Keeps the event loop running, so that a reply arriving after destruction would have its
    // chance to reach the handlers.
    TestSupport::ProcessEventsFor(300);
    EXPECT_FALSE(called);
}

// The short address the demo site's link patterns take leads to the song's watch page.
TEST(VideoTitleLookup, TheSitesShortAddressLeadsToTheWatchPage)
{
    const TDemoSong& song = DemoSite().Songs().at(0);
    // The request is made directly with a downloader, because only the site's short-address route
    // is under test here.
    TSingleDownloader request;
    QString page;
    bool ended = false;
    request.OnDoneString = [&](TSingleDownloader*, const QString& text) {
        page = text;
        ended = true;
    };
    // An error also ends the wait; the page then stays empty, and the check prints LastError's
    // text.
    request.OnError = [&ended](TSingleDownloader*) { ended = true; };
    request.URL = DemoSite().BaseUrl() + QStringLiteral("/v/") + song.Id;
    request.GetString();
    ASSERT_TRUE(WaitUntil([&ended] { return ended; }));
    // A marker of the watch page's title proves that the short address led there and not to some
    // other page.
    EXPECT_TRUE(page.contains(QStringLiteral("watch-headline-title"))) << request.LastError().Text.toStdString();
}
