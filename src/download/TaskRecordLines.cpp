/*
 * Converts a task's TUrlInfo to and from the "name=value" lines of the saved download list.
 * TaskComment writes the fields in a fixed order and drops empty text. Both readers feed lines to
 * TRecordReader, which matches names against its field table without regard to case, keeps the
 * first value of each field and checks the span at the end. UrlInfoOfCommaText splits comma text
 * itself, without building a list first.
 */
#include "download/TaskRecordLines.h"

#include <iterator>

namespace
{
void Put(TNameValueList& list, const char* name, const QString& value)
{
    // A number always gives text, so numeric fields always give a line, 0 included; only empty
    // string fields are dropped.
    if (!value.isEmpty())
        list.Add(QLatin1String(name) + u'=' + value);
}
} // namespace

TNameValueList TaskComment(const TUrlInfo& info)
{
    TNameValueList comment;
    Put(comment, "Action", QString::number(info.Action));
    Put(comment, "Id", info.Id);
    Put(comment, "SC_Key", info.SC_Key);
    Put(comment, "Title", info.Title);
    Put(comment, "Long", QString::number(info.Long));
    Put(comment, "SavePath", info.SavePath);
    Put(comment, "Page", QString::number(info.Page));
    Put(comment, "ConvertType", info.ConvertType);
    Put(comment, "Popularity", info.Popularity);
    Put(comment, "PId", QString::number(info.PId));
    Put(comment, "TempPath", info.TempPath);
    Put(comment, "Artist", info.Artist);
    Put(comment, "Album", info.Album);
    Put(comment, "Bitrate", QString::number(info.Bitrate));
    // A whole song writes no span lines.
    if (!info.Span.IsWhole()) {
        Put(comment, "SpanStart", QString::number(info.Span.StartMs));
        Put(comment, "SpanEnd", QString::number(info.Span.EndMs));
    }
    return comment;
}

namespace
{
// The file comes from disk: a number that names no action reads as none (a value outside the
// enumeration would not even be one of its values).
EURLACTION UrlActionOf(int value)
{
    switch (value) {
    case UA_PLAY:
    case UA_DOWNLOAD:
    case UA_FLIPPAGE:
    case UA_SEARCH:
        return static_cast<EURLACTION>(value);
    default:
        return UA_NONE;
    }
}

// Takes "name=value" lines into a record, the first of each field.
class TRecordReader
{
public:
    void Line(QStringView line)
    {
        // Splits at the first '=', so a value may itself contain '=': "Title=a=b" gives the Title
        // "a=b". A line without '=' is ignored.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return;
        const QStringView name = line.left(eq);
        const QStringView value = line.mid(eq + 1);
        // Linear search over the table. A field that is already set is passed over, so a repeated
        // name is ignored and the first line wins.
        for (int f = 0; f < KFieldCount; ++f) {
            if (FSet[f] || name.compare(QLatin1String(KFields[f].Name), Qt::CaseInsensitive) != 0)
                continue;
            FSet[f] = true;
            KFields[f].Take(FInfo, value);
            return;
        }
    }
    TUrlInfo Info() const
    {
        TUrlInfo info = FInfo;
        const TSongSpan span = info.Span;
        // Negative bounds, or an end that is set but not after the start, give the whole song:
        // {5000, 3000} becomes whole, while {5000, 0} is kept as it is.
        if (span.StartMs < 0 || span.EndMs < 0 || (span.EndMs > 0 && span.EndMs <= span.StartMs))
            info.Span = {};
        return info;
    }

private:
    struct TField
    {
        const char* Name;
        void (*Take)(TUrlInfo& info, QStringView value);
    };
    // Each entry pairs a name with a captureless lambda, which converts to a function pointer, so
    // the table can be constexpr. Numbers that fail to parse read as 0.
    static constexpr TField KFields[] = {
        {"Action", [](TUrlInfo& i, QStringView v) { i.Action = UrlActionOf(v.toInt()); }},
        {"Id", [](TUrlInfo& i, QStringView v) { i.Id = v.toString(); }},
        {"SC_Key", [](TUrlInfo& i, QStringView v) { i.SC_Key = v.toString(); }},
        {"Title", [](TUrlInfo& i, QStringView v) { i.Title = v.toString(); }},
        {"Long", [](TUrlInfo& i, QStringView v) { i.Long = v.toInt(); }},
        {"SavePath", [](TUrlInfo& i, QStringView v) { i.SavePath = v.toString(); }},
        {"Page", [](TUrlInfo& i, QStringView v) { i.Page = v.toInt(); }},
        {"ConvertType", [](TUrlInfo& i, QStringView v) { i.ConvertType = v.toString(); }},
        {"Popularity", [](TUrlInfo& i, QStringView v) { i.Popularity = v.toString(); }},
        {"PId", [](TUrlInfo& i, QStringView v) { i.PId = v.toInt(); }},
        {"TempPath", [](TUrlInfo& i, QStringView v) { i.TempPath = v.toString(); }},
        {"Artist", [](TUrlInfo& i, QStringView v) { i.Artist = v.toString(); }},
        {"Album", [](TUrlInfo& i, QStringView v) { i.Album = v.toString(); }},
        {"Bitrate", [](TUrlInfo& i, QStringView v) { i.Bitrate = v.toInt(); }},
        {"SpanStart", [](TUrlInfo& i, QStringView v) { i.Span.StartMs = v.toLongLong(); }},
        {"SpanEnd", [](TUrlInfo& i, QStringView v) { i.Span.EndMs = v.toLongLong(); }},
    };
    static constexpr int KFieldCount = static_cast<int>(std::size(KFields));

    TUrlInfo FInfo;
    // One flag per table entry, set once that field has been taken.
    bool FSet[KFieldCount] = {};
};
} // namespace

TUrlInfo UrlInfoOfComment(const TNameValueList& comment)
{
    TRecordReader reader;
    for (const QString& line : comment.Lines())
        reader.Line(line);
    return reader.Info();
}

TUrlInfo UrlInfoOfCommaText(QStringView text)
{
    // The items as TNameValueList::SetCommaText splits them: blanks and control characters
    // between items skipped, a quoted item with "" for one quote, an unquoted one ending at
    // a comma or a blank.
    TRecordReader reader;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && text[i].unicode() <= u' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        if (text[i] == u'"') {
            QString item;
            // Copies up to the next quote. A doubled quote adds one quote and goes on, a single
            // one ends the item, and an unclosed quote takes the rest of the text. For example,
            // "a""b",x gives a"b and then x.
            for (++i;;) {
                const qsizetype quote = text.indexOf(u'"', i);
                item += text.mid(i, quote < 0 ? n - i : quote - i);
                i = quote < 0 ? n : quote + 1;
                if (quote < 0 || i >= n || text[i] != u'"')
                    break;
                item += u'"';
                ++i;
            }
            reader.Line(item);
        } else {
            const qsizetype from = i;
            // An unquoted item stops at a comma or at any blank or control character. "Title=a b"
            // therefore splits into "Title=a" and "b", and "b" is ignored for lack of '='.
            while (i < n && text[i].unicode() > u' ' && text[i] != u',')
                ++i;
            reader.Line(text.mid(from, i - from));
        }
        skipBlanks();
        // Only one comma is consumed here; a second one starts an empty unquoted item, which Line
        // ignores, so ",," adds nothing.
        if (i < n && text[i] == u',') {
            ++i;
            skipBlanks();
        }
    }
    return reader.Info();
}
