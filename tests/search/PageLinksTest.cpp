/*
 * Checks how links of the xmd: scheme are read into a link kind, an action and its fields. It also
 * checks that titles come back whole after being written into such links, and which navigations
 * the view acts on, follows or refuses.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "search/uCenterViewLinks.h"
#include "search/uCenterViewScraping.h"

TEST(PageLinks, ReadsWhatEachLinkAsksFor)
{
    // Scheme, parameter and action names are read without regard to case. A non-numeric LONG reads
    // as 0, an unknown action as UA_NONE, and text before a '?' is skipped.
    const struct
    {
        const char* Link;
        EPageLinkKind Kind;
        EURLACTION Action;
        QString Id;
        int PId;
        int Long;
        int Page;
        QString Title;
        QString Keyword;
    } rows[] = {
        {"xmd:action=play&id=abc&pid=3&long=225&title=Song%2BA", EPageLinkKind::Action, UA_PLAY, "abc", 3, 225, 0,
         "Song A", ""},
        {"XMD:ACTION=Download&ID=x&PID=1&LONG=abc&TITLE=Tom+%2526+Jerry", EPageLinkKind::Action, UA_DOWNLOAD, "x", 1, 0,
         0, "Tom & Jerry", ""},
        {"xmd:ACTION=FlipPage&PAGE=3", EPageLinkKind::Action, UA_FLIPPAGE, "", 0, 0, 3, "", ""},
        {"xmd:ACTION=Search&KEYWORD=caf%C3%A9", EPageLinkKind::Action, UA_SEARCH, "", 0, 0, 0, "", "caf\u00e9"},
        {"xmd:ACTION=Other", EPageLinkKind::Action, UA_NONE, "", 0, 0, 0, "", ""},
        {"xmd:ignored?ACTION=FlipPage&PAGE=7", EPageLinkKind::Action, UA_FLIPPAGE, "", 0, 0, 7, "", ""},
        {"xmd:ACTION=Category", EPageLinkKind::Category, UA_NONE, "", 0, 0, 0, "", ""},
        {"xmd:ACTION=Categories&CATEGORYID=2", EPageLinkKind::Categories, UA_NONE, "", 0, 0, 0, "", ""},
    };
    // The title is decoded twice: %2B becomes + and then a space, and %2526 becomes %26 and then
    // &.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Link);
        const std::optional<TPageLink> link = ReadPageLink(QString::fromUtf8(row.Link));
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(link->Kind, row.Kind);
        EXPECT_EQ(link->Info.Action, row.Action);
        EXPECT_EQ(link->Info.Id, row.Id);
        EXPECT_EQ(link->Info.PId, row.PId);
        EXPECT_EQ(link->Info.Long, row.Long);
        EXPECT_EQ(link->Info.Page, row.Page);
        EXPECT_EQ(link->Info.Title, row.Title);
        EXPECT_EQ(link->Keyword, row.Keyword);
    }
    // A CATEGORYID that is not a number reads as -1, and a missing category page defaults to 1.
    const std::optional<TPageLink> categories = ReadPageLink(QStringLiteral("xmd:ACTION=Categories&CATEGORYID=x"));
    ASSERT_TRUE(categories.has_value());
    EXPECT_EQ(categories->CategoryID, -1);
    EXPECT_EQ(categories->CategoryPage, 1);
    // Links of other schemes are not page links at all.
    EXPECT_FALSE(ReadPageLink(QStringLiteral("http://example.com/?ACTION=Play")).has_value());
    // A title whose second decoding fails makes the whole link void.
    EXPECT_FALSE(ReadPageLink(QStringLiteral("xmd:ACTION=Play&ID=a&TITLE=%25zz")).has_value());
}

TEST(PageLinks, TitlesOfEveryScriptArriveWhole)
{
    // East Asian, accented Latin with Cyrillic, and ASCII full of URL-special characters must each
    // come back unchanged after TitleToURLText and ReadPageLink.
    for (const QString& title :
         {QStringLiteral("\u6771\u4eac"), QStringLiteral("caf\u00e9 \u0416\u0438\u0437\u043d\u044c"),
          QStringLiteral("Tom & Jerry's \"Live\" 100% + more")}) {
        SCOPED_TRACE(title.toStdString());
        const std::optional<TPageLink> link =
            ReadPageLink(QStringLiteral("xmd:ACTION=Download&ID=a&TITLE=") + TitleToURLText(title));
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(link->Info.Title, title);
    }
    // Pages that still send Latin-1 bytes are read as Latin-1.
    EXPECT_EQ(TitleFromLinkText(QStringLiteral("caf%E9")), QStringLiteral("caf\u00e9"));
}

// A scraped title keeps the site's character references and may carry markup: the markup
// goes, every reference is decoded once, and the text is whole again.
TEST(PageLinks, ScrapedTitlesLoseTheirMarkupAndReferences)
{
    // Tags are dropped and named and numeric references are decoded only once, so &amp;quot; ends
    // as &quot;, and a bare & with no reference after it stays as it is.
    const struct
    {
        const char* Scraped;
        const char* Title;
    } rows[] = {
        {"Rock &amp; Roll &quot;Night&quot; &lt;Live&gt;", "Rock & Roll \"Night\" <Live>"},
        {"<b>love</b> song &#233;t&#xE9;", "love song \u00e9t\u00e9"},
        {"&amp;quot; stays one level", "&quot; stays one level"},
        {"AT&T & more", "AT&T & more"},
    };
    for (const auto& row : rows) {
        const std::optional<TPageLink> link = ReadPageLink(QStringLiteral("xmd:ACTION=Download&ID=a&TITLE=") +
                                                           TitleToURLText(QString::fromUtf8(row.Scraped)));
        ASSERT_TRUE(link.has_value()) << row.Scraped;
        EXPECT_EQ(link->Info.Title, QString::fromUtf8(row.Title)) << row.Scraped;
    }
}

TEST(PageLinks, OnlyNavigationsTheUserStartedAct)
{
    // Web and file addresses are followed whoever starts them. xmd: links with a known action act
    // only when the user started them, an unknown action is followed, and a link whose title
    // cannot be decoded is refused even from the user.
    const struct
    {
        const char* Url;
        bool UserStarted;
        ENavigationDecision Decision;
    } rows[] = {
        {"http://127.0.0.1/hot", false, ENavigationDecision::Follow},
        {"file:///res/loading.html", false, ENavigationDecision::Follow},
        {"xmd:ACTION=Download&ID=a", true, ENavigationDecision::Act},
        {"xmd:ACTION=Download&ID=a", false, ENavigationDecision::Refuse},
        {"xmd:ACTION=Search&KEYWORD=x", false, ENavigationDecision::Refuse},
        {"xmd:ACTION=Category", true, ENavigationDecision::Act},
        {"xmd:ACTION=Other", true, ENavigationDecision::Follow},
        {"xmd:ACTION=Play&TITLE=%25zz", true, ENavigationDecision::Refuse},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DecideNavigation(QString::fromUtf8(row.Url), row.UserStarted), row.Decision)
            << row.Url << (row.UserStarted ? " by the user" : " by a script");
}
