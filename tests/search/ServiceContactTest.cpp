// The first contact with the update server without a window: which addresses may be asked,
// what a contact stores, how its end is worded, and the welcome page built from it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "framework/KvServerUrl.h"
#include "framework/KvSettings.h"
#include "framework/KvUpdateReply.h"
#include "search/uCenterViewLinks.h"
#include "search/uCenterViewPages.h"
#include "search/uMDDef.h"
#include "search/uServiceContact.h"
#include "search/uWelcomePage.h"

namespace
{
// Reads one string setting from the shared settings store by its name, so the tests can check what
// a contact left stored.
QString Setting(const char* name)
{
    return SettingsStore().GetSettingString(QLatin1String(name));
}

// Words that show which entry was used and what went into it.
QString FakeWords(const QString& name)
{
    if (name == u"Contact.NoAnswer")
        return name + QStringLiteral("(%1|%2)");
    return name + QStringLiteral("(%1)");
}

// The demo site lives for the whole program, so each test starts, and leaves, with fresh data
// folders and settings, no faults, and an update server that answers normally with no extra lines.
class ServiceContact : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::DemoSite().ClearFaults();
        TestSupport::DemoSite().UpdateServer().SetAnswerWithoutWord(false);
        TestSupport::DemoSite().UpdateServer().SetExtraLines({});
    }
    void TearDown() override
    {
        TestSupport::DemoSite().ClearFaults();
        TestSupport::DemoSite().UpdateServer().SetAnswerWithoutWord(false);
        TestSupport::DemoSite().UpdateServer().SetExtraLines({});
        ReleaseSettingsStore();
    }

    // Runs one contact to its end.
    TServiceContactResult Contact(const QString& address)
    {
        TServiceContact contact;
        std::optional<TServiceContactResult> result;
        contact.OnDone = [&](const TServiceContactResult& done) { result = done; };
        if (std::optional<TServiceContactResult> refused = contact.Start(address))
            return *refused;
        // The lambda writes into result by reference, which stays valid because contact and result
        // both outlive this wait.
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return result.has_value(); }));
        return result.value_or(TServiceContactResult{});
    }

    // The demo site's update page, on whatever free port the site was started.
    static QString UpdateAddress() { return TestSupport::DemoSiteUrl(QStringLiteral("/update")); }
};
} // namespace

// Upper-case schemes pass, addresses without a scheme or with another one are NotWeb, and a
// missing host, a space in the host or a bad percent escape are Invalid. IsWebAddress must agree
// with CheckServerAddress finding no problem, row by row.
TEST(ServerAddress, OnlyHttpAndHttpsAddressesWithAHostCanBeAsked)
{
    const struct
    {
        const char* Address;
        EServerAddressProblem Problem;
    } rows[] = {
        {"http://127.0.0.1:8080/update", EServerAddressProblem::None},
        {"HTTPS://updates.example.org/check?x=1", EServerAddressProblem::None},
        {"", EServerAddressProblem::Empty},
        {"127.0.0.1:8080/update", EServerAddressProblem::NotWeb},
        {"localhost:8080", EServerAddressProblem::NotWeb},
        {"ftp://example.org/update", EServerAddressProblem::NotWeb},
        {"file:///etc/passwd", EServerAddressProblem::NotWeb},
        {"javascript:alert(1)", EServerAddressProblem::NotWeb},
        {"http:///update", EServerAddressProblem::Invalid},
        {"http://exa mple.org/", EServerAddressProblem::Invalid},
        {"http://example.org/%zz", EServerAddressProblem::Invalid},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Address);
        EXPECT_EQ(CheckServerAddress(QString::fromUtf8(row.Address)), row.Problem);
        EXPECT_EQ(IsWebAddress(QString::fromUtf8(row.Address)), row.Problem == EServerAddressProblem::None);
    }
}

// A "+" in the form decodes to a space and stays as a leading space here; trimming is left to the
// contact, as the padded address in the stored-address test shows.
TEST(ServerAddress, TheWelcomeFormComesBackAsAConnectLink)
{
    // As the browser sends the form: the fields in order, the address form-encoded.
    const std::optional<TPageLink> link =
        ReadPageLink(QStringLiteral("xmd:?ACTION=Connect&URL=+http%3A%2F%2F127.0.0.1%3A8080%2Fupdate%3Fa%3D1%26b%3D2"));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->Kind, EPageLinkKind::Connect);
    EXPECT_EQ(link->Address, QStringLiteral(" http://127.0.0.1:8080/update?a=1&b=2"));
    // The same link is acted on when the second argument is true and refused when it is false.
    EXPECT_EQ(DecideNavigation(QStringLiteral("xmd:?ACTION=Connect&URL=x"), true), ENavigationDecision::Act);
    EXPECT_EQ(DecideNavigation(QStringLiteral("xmd:?ACTION=Connect&URL=x"), false), ENavigationDecision::Refuse);
}

// Both SearchKeyURL and URL.HomeURL must be present, and the hot-songs address must be a web
// address. Every row sets both keys, so no value carries over from the row before.
TEST_F(ServiceContact, TheFirstScreenNeedsTheSearchAndTheHotSongsAddresses)
{
    const struct
    {
        const char* Name;
        const char* SearchKeyURL;
        const char* HomeURL;
        bool Has;
    } rows[] = {
        {"nothing yet", "", "", false},
        {"search only", "http://s/?q=", "", false},
        {"hot songs only", "", "http://h/hot", false},
        {"a hot-songs address that is no web page", "http://s/?q=", "file:///etc/passwd", false},
        {"both", "http://s/?q=", "http://h/hot", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        SettingsStore().SetSettingstring(QStringLiteral("SearchKeyURL"), QString::fromLatin1(row.SearchKeyURL));
        SettingsStore().SetSettingstring(QStringLiteral("URL.HomeURL"), QString::fromLatin1(row.HomeURL));
        EXPECT_EQ(HasServiceInformation(), row.Has);
    }
}

// The typed address arrives with a space and a tab around it, and must be stored trimmed.
TEST_F(ServiceContact, AnAnswerWithTheServiceInformationIsStoredWithItsAddress)
{
    ASSERT_FALSE(HasServiceInformation());
    // The demo site's query log keeps the queries of earlier tests, so the count before the
    // contact is the baseline.
    const qsizetype asked = TestSupport::DemoSite().UpdateServer().Queries().size();
    const TServiceContactResult result = Contact(u' ' + UpdateAddress() + u'\t');
    EXPECT_TRUE(result.Ok()) << ServiceContactText(result, FakeWords).toStdString();
    EXPECT_EQ(result.Address, UpdateAddress());
    EXPECT_TRUE(HasServiceInformation());
    EXPECT_EQ(Setting("URL.Update"), UpdateAddress());
    EXPECT_EQ(Setting("URL.HomeURL"), TestSupport::DemoSiteUrl(QStringLiteral("/hot")));
    // Update.Times starts from the reset settings, so one successful contact makes it 1.
    EXPECT_EQ(SettingsStore().GetSettingInteger(QStringLiteral("Update.Times")), 1);
    // LastContactText returns an empty text for anything it cannot read, so a non-empty text means
    // the stored date was written in the expected form.
    EXPECT_FALSE(LastContactText(Setting("Update.LastDate")).isEmpty());
    // The server learnt who asks, as from every update check.
    const QStringList queries = TestSupport::DemoSite().UpdateServer().Queries();
    // Exactly one query per contact; a retry or a second request would show here.
    ASSERT_EQ(queries.size(), asked + 1);
    EXPECT_TRUE(queries.last().startsWith(QStringLiteral("ACTION=Update&"))) << queries.last().toStdString();
    EXPECT_TRUE(queries.last().contains(QStringLiteral("&VER="))) << queries.last().toStdString();
}

// Each row arranges its own server behaviour. The first three keep the address stored before the
// contact; in the last the server's answer changes URL.Update itself, and that change is kept
// although the contact fails.
TEST_F(ServiceContact, AFailedContactSaysWhyAndDoesNotTakeTheTypedAddress)
{
    const QString stored = QStringLiteral("http://updates.example.org/update");
    const struct
    {
        const char* Name;
        QString Address;
        std::function<void()> Arrange;
        EServiceContactFailure Failure;
        // An empty pattern matches any text, so rows other than NoAnswer do not check the detail.
        const char* DetailPattern; // NoAnswer: the transfer's line
        QString StoredAfter;
    } rows[] = {
        {"a port nobody listens on", QStringLiteral("http://127.0.0.1:1/update"), [] {},
         EServiceContactFailure::NoAnswer, "connect|refused", stored},
        {"no such page", TestSupport::DemoSiteUrl(QStringLiteral("/no-update-here")), [] {},
         EServiceContactFailure::NoAnswer, "404", stored},
        {"another server", UpdateAddress(), [] { TestSupport::DemoSite().UpdateServer().SetAnswerWithoutWord(true); },
         EServiceContactFailure::NotTheServer, "", stored},
        // The server's own changes count, its "URL.Update" among them.
        {"an answer without the hot-songs page", UpdateAddress(),
         [] { TestSupport::DemoSite().UpdateServer().SetExtraLines({QStringLiteral("__MODIFY__.URL.HomeURL=")}); },
         EServiceContactFailure::NoServiceInformation, "", UpdateAddress()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // All rows run in one fixture object, so SetUp is called again to clear the previous row's
        // fault, quirk and settings.
        SetUp();
        SettingsStore().SetSettingstring(QStringLiteral("URL.Update"), stored);
        // Runs after SetUp, which would otherwise undo the server quirk it sets.
        row.Arrange();
        const TServiceContactResult result = Contact(row.Address);
        EXPECT_EQ(result.Failure, row.Failure);
        // Searched anywhere in the detail and case-insensitively, e.g. "404" inside the transfer's
        // error line.
        EXPECT_TRUE(
            QRegularExpression(QString::fromLatin1(row.DetailPattern), QRegularExpression::CaseInsensitiveOption)
                .match(result.Detail)
                .hasMatch())
            << result.Detail.toStdString();
        EXPECT_EQ(Setting("URL.Update"), row.StoredAfter);
        EXPECT_FALSE(HasServiceInformation());
    }
}

// A refused address is answered by Start's return value alone: the contact is not left busy,
// OnDone is not called even after 200 ms of events, and the server's query count does not move.
// The result holds the trimmed address.
TEST_F(ServiceContact, AnAddressThatCannotBeAskedEndsAtOnceAndAsksNothing)
{
    const qsizetype asked = TestSupport::DemoSite().UpdateServer().Queries().size();
    TServiceContact contact;
    bool reported = false;
    contact.OnDone = [&](const TServiceContactResult&) { reported = true; };
    const std::optional<TServiceContactResult> refused = contact.Start(QStringLiteral("  file:///etc/passwd "));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->Failure, EServiceContactFailure::BadAddress);
    EXPECT_EQ(refused->AddressProblem, EServerAddressProblem::NotWeb);
    EXPECT_EQ(refused->Address, QStringLiteral("file:///etc/passwd"));
    EXPECT_FALSE(contact.Busy());
    TestSupport::ProcessEventsFor(200);
    EXPECT_FALSE(reported);
    EXPECT_EQ(TestSupport::DemoSite().UpdateServer().Queries().size(), asked);
}

TEST_F(ServiceContact, AContactStartedAgainReportsOnlyTheLastOne)
{
    // Keeps the first contact's request to /update unanswered, so it is still running when the
    // second Start comes.
    TestSupport::DemoSite().SetFault(QStringLiteral("/update"), {EDemoFault::StallHead, 5});
    TServiceContact contact;
    QStringList reported;
    contact.OnDone = [&](const TServiceContactResult& result) { reported.append(result.Address); };
    ASSERT_FALSE(contact.Start(UpdateAddress()).has_value());
    // Nothing listens on port 1, so the second contact fails quickly while the first is still
    // pending.
    ASSERT_FALSE(contact.Start(QStringLiteral("http://127.0.0.1:1/update")).has_value());
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !reported.isEmpty(); }));
    // Extra time for any late report from the first contact to arrive; the list must still hold
    // only the second address.
    TestSupport::ProcessEventsFor(300);
    EXPECT_EQ(reported, QStringList{QStringLiteral("http://127.0.0.1:1/update")});
}

// A bad address is worded by its address problem. The empty-address entry gets no address, so its
// "%1" stays as it is.
TEST(ServiceContactText, EachEndIsWordedWithTheAddress)
{
    const QString address = QStringLiteral("http://example.org/%2update");
    const struct
    {
        EServiceContactFailure Failure;
        EServerAddressProblem Problem;
        const char* Text;
    } rows[] = {
        {EServiceContactFailure::None, EServerAddressProblem::None, "Contact.Done(http://example.org/%2update)"},
        {EServiceContactFailure::BadAddress, EServerAddressProblem::Empty, "Contact.AddressEmpty(%1)"},
        {EServiceContactFailure::BadAddress, EServerAddressProblem::NotWeb,
         "Contact.AddressNotWeb(http://example.org/%2update)"},
        {EServiceContactFailure::BadAddress, EServerAddressProblem::Invalid,
         "Contact.AddressInvalid(http://example.org/%2update)"},
        // The "%2" inside the address stays; the detail goes to the entry's own "%2".
        {EServiceContactFailure::NoAnswer, EServerAddressProblem::None,
         "Contact.NoAnswer(http://example.org/%2update|connection refused)"},
        {EServiceContactFailure::NotTheServer, EServerAddressProblem::None,
         "Contact.NotTheServer(http://example.org/%2update)"},
        {EServiceContactFailure::NoServiceInformation, EServerAddressProblem::None,
         "Contact.NoServiceInfo(http://example.org/%2update)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        // Filled in the order failure, address problem, address, detail.
        const TServiceContactResult result{row.Failure, row.Problem, address, QStringLiteral("connection refused")};
        EXPECT_EQ(ServiceContactText(result, FakeWords), QString::fromUtf8(row.Text));
    }
}

// UpdateDateText writes the time in UTC, and LastContactText shows it in local time without
// seconds: 05:06:07 UTC reads "05:06" when local time is UTC. A missing or unreadable stored value
// gives an empty text, not a placeholder.
TEST(ServiceContactText, TheLastContactReadsInLocalTimeAndNeverIsEmpty)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    EXPECT_EQ(LastContactText(UpdateDateText(when)), when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    EXPECT_EQ(LastContactText(QString()), QString());
    EXPECT_EQ(LastContactText(QStringLiteral("yesterday")), QString());
}

// The word function returns each entry name unchanged, so the page shows names such as
// "Welcome.NoAddress". Only the connecting state disables the button, and only the failed state
// marks the status as failed.
TEST(WelcomePage, ShowsTheAddressAndTheStateAndKeepsTypedTextInert)
{
    const QString templateFile = TemplateFilePath(QStringLiteral("res/welcome.html"));
    // Closes an attribute, opens a script, looks like a template placeholder and carries an
    // already escaped entity, to show that none of it is acted on.
    const QString hostile = QStringLiteral("\"><script>alert(1)</script>{CONNECT}&amp;");
    const struct
    {
        const char* Name;
        TWelcomePage Page;
        const char* Expected;
        const char* Absent;
    } rows[] = {
        {"before any address",
         {QString(), QString(), EWelcomeState::Ready, QString()},
         "<span class=\"server none\">Welcome.NoAddress</span>",
         "connect-button\" disabled"},
        {"the stored address",
         {QStringLiteral("http://a.example/update"), QString(), EWelcomeState::Ready, QString()},
         "<span class=\"server\">http://a.example/update</span>",
         "connect-button\" disabled"},
        {"connecting",
         {QString(), QStringLiteral("http://b.example/"), EWelcomeState::Connecting, QStringLiteral("...")},
         "id=\"connect-button\" disabled>",
         "status failed"},
        {"a hostile field and reason",
         {hostile, hostile, EWelcomeState::Failed, QStringLiteral("No answer from <b>x</b>")},
         "class=\"status failed\" id=\"status\" role=\"status\">No answer from &lt;b&gt;x&lt;/b&gt;</div>",
         "<script>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TPageBuild build = MakeWelcomeHtml(
            row.Page, [](const QString& name) { return name; }, templateFile);
        ASSERT_TRUE(build.Ok) << build.Error.toStdString();
        EXPECT_TRUE(build.Html.contains(QString::fromUtf8(row.Expected))) << build.Html.toStdString();
        EXPECT_FALSE(build.Html.contains(QString::fromUtf8(row.Absent)));
        EXPECT_TRUE(build.Html.contains(QStringLiteral("<button type=\"submit\" id=\"connect-button\"")));
        // The hostile text shows as it was typed; no other placeholder is left.
        EXPECT_FALSE(QString(build.Html)
                         .remove(HtmlEscape(hostile))
                         .contains(QRegularExpression(QStringLiteral("\\{[A-Z_]+\\}"))))
            << build.Html.toStdString();
    }
    // The hostile row's typed text lands in an input's value attribute with quotes and angle
    // brackets escaped, and its "&amp;" escaped again.
    const TPageBuild hostilePage = MakeWelcomeHtml(
        rows[3].Page, [](const QString& name) { return name; }, templateFile);
    EXPECT_TRUE(hostilePage.Html.contains(
        QStringLiteral("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;{CONNECT}&amp;amp;\"")))
        << hostilePage.Html.toStdString();
    // A template path that does not exist makes the build report failure.
    EXPECT_FALSE(MakeWelcomeHtml(
                     {}, [](const QString& name) { return name; }, templateFile + u'x')
                     .Ok);
}
