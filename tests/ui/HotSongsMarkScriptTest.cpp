// The hot-songs marks script in a real page: identifiers and words from outside reach the page
// as text, never as markup or script.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineView>

#include "PageScript.h"
#include "TestSupport.h"
#include "app/HotSongsMarks.h"
#include "search/uCenterViewPages.h"

namespace
{
// Words as a hostile language pack could have them.
QString HostileWords(const QString& name)
{
    if (name == u"Page.Result.SavedOn")
        return QStringLiteral("</script><b>\"saved\"</b> '%1' \u2028");
    return QStringLiteral("<img src=x onerror=\"window.injected = 1\">") + name;
}

// A chart row of the site: a preview and a download link naming the video.
QString RowHtml(const QString& id)
{
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(id));
    return QStringLiteral("<li><a href=\"xmd:ACTION=Play&amp;ID=%1\">play</a>"
                          "<a class=\"mp3\" href=\"xmd:ACTION=Download&amp;ID=%1&amp;PID=0\">MP3</a></li>")
        .arg(encoded);
}

TEST(HotSongsMarkScript, HostileIdentifiersAndWordsStayText)
{
    const QStringList ids = {
        QStringLiteral("a\"b'c\\d"),
        QStringLiteral("</script><script>window.injected = 1</script>"),
        QStringLiteral("`${window.injected = 1}`"),
        QStringLiteral("line\u2028break"),
        QStringLiteral("__proto__"),
        QStringLiteral("x&ID=y"),
    };
    QTemporaryDir music;
    const QString file = music.filePath(QStringLiteral("song.mp3"));
    ASSERT_TRUE(TestSupport::WriteFile(file, "ID3"));
    const QDateTime saved(QDate(2026, 5, 17), QTime(14, 30), Qt::UTC);
    QList<TLibraryRecord> records;
    QString rows;
    for (const QString& id : ids) {
        records.append({id, QStringLiteral("Title"), QStringLiteral("Artist"), file, saved, 128});
        rows += RowHtml(id);
    }
    rows += RowHtml(QStringLiteral("notinthelibrary"));

    QWebEngineView view;
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    view.setHtml(QStringLiteral("<!DOCTYPE html><html><body><ol>%1</ol></body></html>").arg(rows));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return loaded; }));

    const QString script = HotSongsMarkScript(records, HostileWords);
    ASSERT_FALSE(script.isEmpty());
    RunScript(&view, script);
    const QStringList marks =
        RunScript(&view, QStringLiteral("Array.from(document.querySelectorAll('li')).map(li => "
                                        "Array.from(li.querySelectorAll('.mp3 + [data-varnelo-library]')).map(m => "
                                        "m.textContent + '|' + m.title).join(' + '))"))
            .toStringList();
    const TLibraryMarkWords words = LibraryMarkWords(TLibraryMark{true, saved}, HostileWords);
    QStringList expected(ids.size(), words.Text + u'|' + words.Tip);
    expected.append(QString());
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(RunScript(&view, QStringLiteral("typeof window.injected")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(RunScript(&view, QStringLiteral("document.querySelectorAll('img, b, script').length")).toInt(), 0);
}

// Without a record there is nothing to mark, and no script to run.
TEST(HotSongsMarkScript, AnEmptyHistoryGivesNoScript)
{
    EXPECT_TRUE(HotSongsMarkScript({}, HostileWords).isEmpty());
}
} // namespace
