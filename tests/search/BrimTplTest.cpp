/*
 * Tests TBrimTpl, a template engine in which SetVar, BeginBlock and EndBlock record variables and
 * block instances, MakeHtml renders the template text given by SetTplText or LoadTpl, and
 * OutPutHtml returns the page. The calls must come in that order: template and records first, then
 * MakeHtml, then OutPutHtml. The records can be read back as path lines such as
 * "@youtube[0]&YT_ID=a1" through Variables().Lines(). The tests pin the CR LF line endings,
 * case-insensitive names and markers, instance numbering, outward variable lookup, rejection of
 * broken nesting with ETplError, and how template files are decoded.
 */
#include "search/BrimTpl.h"

#include <functional>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "TestSupport.h"

namespace
{
// Builds one page in the order the engine needs. The template text comes first, then the records,
// and MakeHtml must run before OutPutHtml has anything to return.
QString Render(const QString& templateText, const std::function<void(TBrimTpl&)>& record)
{
    TBrimTpl tpl;
    tpl.SetTplText(templateText);
    record(tpl);
    tpl.MakeHtml();
    return tpl.OutPutHtml();
}

// Records one top-level variable and two instances of "youtube". A SetVar between BeginBlock and
// EndBlock belongs to that instance, so each song's four values stay apart.
void RecordWorkedExample(TBrimTpl& tpl)
{
    tpl.SetVar(QStringLiteral("SC_KEY"), QStringLiteral("piano"));
    const struct
    {
        const char* id;
        const char* title;
        const char* time;
        const char* index;
    } songs[] = {{"a1", "Song A", "3:45", "0"}, {"b2", "Song B", "4:10", "1"}};
    for (const auto& s : songs) {
        tpl.BeginBlock(QStringLiteral("youtube"));
        tpl.SetVar(QStringLiteral("YT_ID"), QString::fromUtf8(s.id));
        tpl.SetVar(QStringLiteral("YT_TITLE"), QString::fromUtf8(s.title));
        tpl.SetVar(QStringLiteral("RUN_TIME"), QString::fromUtf8(s.time));
        tpl.SetVar(QStringLiteral("ID"), QString::fromUtf8(s.index));
        tpl.EndBlock(QStringLiteral("youtube"));
    }
}

// The begin and end markers sit on lines of their own, so the line breaks next to them survive
// rendering. The expected pages below show these breaks as extra empty lines.
const QString KWorkedTemplate =
    QStringLiteral("<p>Results for {SC_KEY}</p>\n"
                   "<!-- begin block youtube -->\n"
                   "<a href='xmd:ACTION=Play&PID={ID}&ID={YT_ID}'>{YT_TITLE}</a> {RUN_TIME}\n"
                   "<!-- end block youtube -->\n");
} // namespace

TEST(BrimTpl, WorkedExampleComesOutByteForByte)
{
    // The markers vanish but their line breaks stay, and every line ends with CR LF. This gives
    // "<p>…</p>\r\n", then "\r\n" from the begin marker line, then for each instance
    // "\r\n<a…>…\r\n", and finally "\r\n" after the end marker.
    EXPECT_EQ(Render(KWorkedTemplate, RecordWorkedExample),
              QStringLiteral("<p>Results for piano</p>\r\n\r\n"
                             "<a href='xmd:ACTION=Play&PID=0&ID=a1'>Song A</a> 3:45\r\n\r\n"
                             "<a href='xmd:ACTION=Play&PID=1&ID=b2'>Song B</a> 4:10\r\n\r\n"));
}

TEST(BrimTpl, WorkedExampleRecordsThePathLines)
{
    TBrimTpl tpl;
    RecordWorkedExample(tpl);
    // The first three lines follow the order of the calls: the top-level variable "&SC_KEY=piano",
    // then "@youtube[0]=" when the instance begins, then that instance's first variable under its
    // path.
    const QStringList& lines = tpl.Variables().Lines();
    // Guards the indexing below, so a short list fails here instead of reading out of range.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], u"&SC_KEY=piano");
    EXPECT_EQ(lines[1], u"@youtube[0]=");
    EXPECT_EQ(lines[2], u"@youtube[0]&YT_ID=a1");
    EXPECT_TRUE(lines.contains(QStringLiteral("@youtube[1]=")));
    EXPECT_TRUE(lines.contains(QStringLiteral("@youtube[1]&YT_ID=b2")));
}

TEST(BrimTpl, BlockWithoutInstancesLeavesOnlyItsSurroundings)
{
    // With no instance, the block's body and its inner line break are dropped. Only "\r\n" after
    // the first line and "\r\n" after the end marker remain.
    EXPECT_EQ(Render(KWorkedTemplate, [](TBrimTpl& t) { t.SetVar(QStringLiteral("SC_KEY"), QStringLiteral("piano")); }),
              QStringLiteral("<p>Results for piano</p>\r\n\r\n"));
}

TEST(BrimTpl, NestedBlocksRepeatWithinEachOuterInstance)
{
    const QString tplText =
        QStringLiteral("<!-- begin block cat -->{NAME}:<!-- begin block song -->[{TITLE}]<!-- end block song -->"
                       "<!-- end block cat -->");
    const auto record = [](TBrimTpl& t) {
        const QList<QPair<QString, QStringList>> cats = {
            {QStringLiteral("A"), {QStringLiteral("x"), QStringLiteral("y")}},
            {QStringLiteral("B"), {QStringLiteral("z")}}};
        for (const auto& [name, titles] : cats) {
            t.BeginBlock(QStringLiteral("cat"));
            t.SetVar(QStringLiteral("NAME"), name);
            for (const QString& title : titles) {
                t.BeginBlock(QStringLiteral("song"));
                t.SetVar(QStringLiteral("TITLE"), title);
                t.EndBlock(QStringLiteral("song"));
            }
            t.EndBlock(QStringLiteral("cat"));
        }
    };
    // The whole template is one line, so the output gets a single CR LF at its end.
    EXPECT_EQ(Render(tplText, record), QStringLiteral("A:[x][y]B:[z]\r\n"));

    TBrimTpl tpl;
    record(tpl);
    // Instance lines end in "=" and variable lines such as "@cat[0]&NAME=A" do not. The filter
    // keeps only the instances. Inner numbering starts again at 0 within each outer instance, as
    // "@cat[1]@song[0]" shows.
    const QStringList instances = tpl.Variables().Lines().filter(QRegularExpression(QStringLiteral("=$")));
    EXPECT_EQ(instances, (QStringList{QStringLiteral("@cat[0]="), QStringLiteral("@cat[0]@song[0]="),
                                      QStringLiteral("@cat[0]@song[1]="), QStringLiteral("@cat[1]="),
                                      QStringLiteral("@cat[1]@song[0]=")}));

    // A variable of the enclosing instance is visible inside the inner block.
    EXPECT_EQ(Render(QStringLiteral("<!-- begin block cat --><!-- begin block song -->{NAME}{TITLE} "
                                    "<!-- end block song --><!-- end block cat -->"),
                     record),
              QStringLiteral("Ax Ay Bz \r\n"));
}

TEST(BrimTpl, MarkersAndValues)
{
    struct TCase
    {
        const char* name;
        QString tplText;
        std::function<void(TBrimTpl&)> record;
        QString expected;
    };
    // Makes a recorder for one variable. The lambda captures the two literal pointers by value, so
    // the recorder stays valid after setVar returns.
    const auto setVar = [](const char* n, const char* v) {
        return [=](TBrimTpl& t) { t.SetVar(QString::fromUtf8(n), QString::fromUtf8(v)); };
    };
    const TCase cases[] = {
        {"not variables", QStringLiteral("{9lives} { bad } {} {a-b} {"), setVar("a", "x"),
         QStringLiteral("{9lives} { bad } {} {a-b} {\r\n")},
        {"variable name in any case", QStringLiteral("{Yt_Title}|{yt_title}"), setVar("YT_TITLE", "T"),
         QStringLiteral("T|T\r\n")},
        {"escaped apostrophe", QStringLiteral("{V}"), setVar("V", "it\\'s"), QStringLiteral("it's\r\n")},
        {"first value wins", QStringLiteral("{V}"),
         [](TBrimTpl& t) {
             // Names ignore case, so "v" below is the same variable as "V". The second SetVar does
             // not replace the first value.
             t.SetVar(QStringLiteral("V"), QStringLiteral("first"));
             t.SetVar(QStringLiteral("v"), QStringLiteral("second"));
         },
         QStringLiteral("first\r\n")},
        {"unknown variable is empty", QStringLiteral("[{NOTHING}]"), setVar("V", "x"), QStringLiteral("[]\r\n")},
        {"block markers in any case", QStringLiteral("<!-- BEGIN Block YouTube -->{V}<!-- End BLOCK x -->"),
         [](TBrimTpl& t) {
             // The end marker's name "x" differs from the begin marker's, yet the block renders.
             // The name after "end block" is not matched here, and EndBlock is called without a
             // name.
             for (const char* v : {"1", "2"}) {
                 t.BeginBlock(QStringLiteral("youtube"));
                 t.SetVar(QStringLiteral("V"), QString::fromUtf8(v));
                 t.EndBlock();
             }
         },
         QStringLiteral("12\r\n")},
        {"malformed block markers are text", QStringLiteral("<!--  begin block a --><!-- begin block  -->"),
         setVar("V", "x"), QStringLiteral("<!--  begin block a --><!-- begin block  -->\r\n")},
        {"no markers: every line ends with CR LF", QStringLiteral("a\nb\r\nc\rd"), setVar("V", "x"),
         QStringLiteral("a\r\nb\r\nc\r\nd\r\n")},
        {"value with markers is not rendered again", QStringLiteral("{V}"), setVar("V", "{V}<!-- end block a -->"),
         QStringLiteral("{V}<!-- end block a -->\r\n")},
        {"non-Latin text kept", QStringLiteral("\u00e9 {V} \u6f22"), setVar("V", "\xce\xb1"),
         QStringLiteral("\u00e9 \u03b1 \u6f22\r\n")},
        // A block begun again after a sibling is numbered 0 once more: the earlier instance 0 wins.
        {"renumbering after a sibling",
         QStringLiteral("<!-- begin block a -->a{V}<!-- end block a --><!-- begin block b -->b{V}<!-- end block b -->"),
         [](TBrimTpl& t) {
             // Trace of the calls: a[0]=1, a[1]=2, b[0]=3, then a begins after sibling b and
             // becomes a[0] again with 4. The value 4 never shows.
             const char* order[][2] = {{"a", "1"}, {"a", "2"}, {"b", "3"}, {"a", "4"}};
             for (const auto& o : order) {
                 t.BeginBlock(QString::fromUtf8(o[0]));
                 t.SetVar(QStringLiteral("V"), QString::fromUtf8(o[1]));
                 t.EndBlock();
             }
         },
         QStringLiteral("a1a2b3\r\n")},
    };
    // The case name is streamed into the failure message, so a failing row names itself.
    for (const TCase& c : cases)
        EXPECT_EQ(Render(c.tplText, c.record), c.expected) << c.name;
}

TEST(BrimTpl, InstanceNumbersAcrossSiblingsAndNesting)
{
    TBrimTpl tpl;
    tpl.BeginBlock(QStringLiteral("a"));
    tpl.BeginBlock(QStringLiteral("in"));
    tpl.EndBlock();
    tpl.EndBlock();
    // The "in" block opened and closed inside a[0] does not reset the count for "a", so this
    // instance is a[1].
    tpl.BeginBlock(QStringLiteral("a")); // still numbered on after an inner block
    tpl.EndBlock();
    tpl.BeginBlock(QStringLiteral("b"));
    tpl.EndBlock();
    tpl.BeginBlock(QStringLiteral("a")); // after a sibling: 0 again
    tpl.EndBlock();
    // The second "@a[0]=" is recorded even though it repeats an earlier line.
    EXPECT_EQ(tpl.Variables().Lines(),
              (QStringList{QStringLiteral("@a[0]="), QStringLiteral("@a[0]@in[0]="), QStringLiteral("@a[1]="),
                           QStringLiteral("@b[0]="), QStringLiteral("@a[0]=")}));
}

TEST(BrimTpl, GetVarLooksOutwardsAndInStrRev)
{
    TBrimTpl tpl;
    tpl.SetVar(QStringLiteral("TOP"), QStringLiteral("t"));
    tpl.SetVar(QStringLiteral("V"), QStringLiteral("top"));
    tpl.BeginBlock(QStringLiteral("a"));
    tpl.SetVar(QStringLiteral("V"), QStringLiteral("inA"));
    tpl.BeginBlock(QStringLiteral("b"));
    tpl.EndBlock();
    tpl.EndBlock();
    // Lookup starts at the given path and moves outward. "@a[0]@b[0]" has no V of its own, so it
    // finds a[0]'s "inA" before the top-level "top".
    EXPECT_EQ(tpl.GetVar(QStringLiteral("@a[0]@b[0]"), QStringLiteral("V")), u"inA");
    // "top" matches the top-level "TOP" because names ignore case.
    EXPECT_EQ(tpl.GetVar(QStringLiteral("@a[0]@b[0]"), QStringLiteral("top")), u"t");
    // An empty path means the top level.
    EXPECT_EQ(tpl.GetVar(QString(), QStringLiteral("V")), u"top");
    EXPECT_EQ(tpl.GetVar(QStringLiteral("@a[0]"), QStringLiteral("missing")), QString());
    // InStrRev gives the index of the last match: in "@a[0]@b[1]" the second '@' is at index 5.
    // Overlapping matches count, so "aa" in "aaa" is found at 1, and a missing text gives -1.
    EXPECT_EQ(TBrimTpl::InStrRev(QStringLiteral("@a[0]@b[1]"), QStringLiteral("@")), 5);
    EXPECT_EQ(TBrimTpl::InStrRev(QStringLiteral("abc"), QStringLiteral("@")), -1);
    EXPECT_EQ(TBrimTpl::InStrRev(QStringLiteral("aaa"), QStringLiteral("aa")), 1);
}

TEST(BrimTpl, RenderingTwiceGivesTheSamePage)
{
    TBrimTpl tpl;
    tpl.SetTplText(KWorkedTemplate);
    RecordWorkedExample(tpl);
    // A second MakeHtml must rebuild the same page from the same records, neither using them up
    // nor appending to the earlier output.
    tpl.MakeHtml();
    const QString first = tpl.OutPutHtml();
    tpl.MakeHtml();
    EXPECT_EQ(tpl.OutPutHtml(), first);
}

TEST(BrimTpl, BrokenTemplatesAreRejected)
{
    QString tenDeep;
    for (int i = 0; i < 10; ++i)
        tenDeep += QStringLiteral("<!-- begin block b%1 -->").arg(i);
    for (int i = 0; i < 10; ++i)
        tenDeep += QStringLiteral("<!-- end block b -->");
    const struct
    {
        const char* name;
        QString text;
        bool ok;
    } cases[] = {
        {"ten levels", tenDeep, true},
        {"eleven levels", QStringLiteral("<!-- begin block x -->") + tenDeep + QStringLiteral("<!-- end block x -->"),
         false},
        {"end without begin", QStringLiteral("a\n<!-- end block a -->"), false},
        {"begin not closed", QStringLiteral("<!-- begin block a -->\n{V}"), false},
        {"closed, then one end too many",
         QStringLiteral("<!-- begin block a --><!-- end block a --><!-- end block a -->"), false},
    };
    for (const auto& c : cases) {
        TBrimTpl tpl;
        tpl.SetTplText(c.text);
        tpl.SetVar(QStringLiteral("V"), QStringLiteral("x"));
        if (c.ok) {
            EXPECT_NO_THROW(tpl.MakeHtml()) << c.name;
        } else {
            try {
                tpl.MakeHtml();
                ADD_FAILURE() << c.name << ": accepted";
            } catch (const ETplError& e) {
                // Each rejection must say where it happened: the message has to mention a line.
                EXPECT_TRUE(e.Message().contains(QStringLiteral("line"))) << c.name << ": " << e.what();
            }
        }
    }

    TBrimTpl deep;
    // BeginBlock enforces the same depth limit while recording. KMaxDepth open blocks are allowed,
    // and one more throws.
    for (int i = 0; i < TBrimTpl::KMaxDepth; ++i)
        deep.BeginBlock(QStringLiteral("b"));
    EXPECT_THROW(deep.BeginBlock(QStringLiteral("b")), ETplError);
}

TEST(BrimTpl, LoadTplDecodesTheFile)
{
    const QString dir = TestSupport::ResetDataFolders();
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF\xC3\xA9{V}"), QStringLiteral("\u00e9x\r\n")},
        {"UTF-8 without mark", QByteArray("\xC3\xA9{V}\n"), QStringLiteral("\u00e9x\r\n")},
        {"UTF-16 LE", QByteArray("\xFF\xFE\xE9\x00{\x00V\x00}\x00", 10), QStringLiteral("\u00e9x\r\n")},
        {"Latin-1", QByteArray("\xE9{V}"), QStringLiteral("\u00e9x\r\n")},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same file in the freshly reset data folder.
        const QString file = dir + QStringLiteral("/tpl.html");
        ASSERT_TRUE(TestSupport::WriteFile(file, c.bytes));
        TBrimTpl tpl;
        tpl.LoadTpl(file);
        tpl.SetVar(QStringLiteral("V"), QStringLiteral("x"));
        tpl.MakeHtml();
        EXPECT_EQ(tpl.OutPutHtml(), c.expected) << c.name;
    }
    TBrimTpl missing;
    // A template file that cannot be read is reported as ETplError, like a broken template.
    EXPECT_THROW(missing.LoadTpl(dir + QStringLiteral("/none.html")), ETplError);
}
