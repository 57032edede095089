/*
 * Converts text to and from the URL (%XX) form and the HTML reference form, and reads and builds
 * URL query strings. The encoder and decoder work on raw bytes; the string wrappers choose Latin-1
 * or UTF-8 bytes. ParseURLParams runs each value through DecodeURLText on Latin-1 bytes and drops
 * any value that throws.
 */
#include "common/UrlFunctions.h"

#include "common/NameValueList.h"
#include "common/TextFunctions.h"

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a hex digit; the caller tests for it before using the
    // value.
    return -1;
}
} // namespace

QByteArray DecodeURLText(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '+') {
            result += ' ';
        } else if (c == '%') {
            // Positions in messages count from 1, as the caller sees the text.
            if (i + 1 < n && text[i + 1] == '%') {
                result += '%';
                ++i;
                continue;
            }
            // Fewer than two characters after "%" cannot form an escape, so "a%4" throws at
            // position 2. The "%%" case is tested first, so a trailing "%%" still decodes.
            if (i + 2 >= n)
                throw EConvertError(
                    QStringLiteral("Error decoding URL style (%XX) encoded string at position %1").arg(i + 1));
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                throw EConvertError(QStringLiteral("Invalid URL encoded character (%1) at position %2")
                                        .arg(QString::fromLatin1(text.mid(i, 3)))
                                        .arg(i + 1));
            // "%41" gives byte 0x41; the index then skips both digits.
            result += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            result += c;
        }
    }
    return result;
}

QByteArray EncodeURLText(const QByteArray& text)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(text.size() * 3);
    for (const char ch : text) {
        // The byte is made unsigned so that bytes of 0x80 and above index the digit table by their
        // high and low four bits: 0xE9 gives "%E9".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' ||
                           c == '!' || c == '$' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '-' ||
                           c == '.' || c == '_';
        if (plain) {
            result += ch;
        } else if (c == ' ') {
            result += '+';
        } else {
            result += '%';
            result += digits[c >> 4];
            result += digits[c & 0xF];
        }
    }
    return result;
}

QString EncodeURLTextAnsi(const QString& text)
{
    // Characters beyond Latin-1 have already become "?" here, so they encode as "%3F".
    return QString::fromLatin1(EncodeURLText(ToAnsi(text)));
}

QString EncodeURLTextUtf8(const QString& text)
{
    return QString::fromLatin1(EncodeURLText(text.toUtf8()));
}

QString DecodeHTMLEntities(const QString& text, EEntityMode mode)
{
    static const struct
    {
        QLatin1String Name;
        QChar Character;
        bool LenientOnly;
    } named[] = {
        {QLatin1String("amp"), u'&', false},  {QLatin1String("lt"), u'<', false},
        {QLatin1String("gt"), u'>', false},   {QLatin1String("quot"), u'"', false},
        {QLatin1String("apos"), u'\'', true}, {QLatin1String("nbsp"), QChar(0xA0), true},
    };
    // Strict mode accepts only decimal numbers and the names that are not marked LenientOnly.
    const bool strict = mode == EEntityMode::Strict;

    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'&') {
            result += text[i];
            continue;
        }
        // References are short: look for the ";" within a few characters only.
        const qsizetype semicolon = QStringView(text).mid(i + 1, 10).indexOf(u';');
        // Without a ";" among the next ten characters the name is empty and nothing decodes. Names
        // are compared exactly, so "&AMP;" is not known.
        const QStringView name = semicolon < 0 ? QStringView() : QStringView(text).mid(i + 1, semicolon);
        bool decoded = false;
        if (name.startsWith(u'#')) {
            const bool hex = !strict && name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive);
            bool ok = false;
            // In strict mode "&#x41;" reads "x41" as decimal, which fails, so it throws; in
            // lenient mode it gives "A".
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Only a character: no NUL, no half of a surrogate pair.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                result += QString::fromUcs4(&c, 1);
                decoded = true;
            }
        } else if (!name.isEmpty()) {
            for (const auto& e : named)
                if (name == e.Name && (!strict || !e.LenientOnly)) {
                    result += e.Character;
                    decoded = true;
                    break;
                }
        }
        if (decoded) {
            // semicolon counts from the character after "&", so this skips the name and the ";".
            // For "&amp;x", i goes from 0 to 4 and the loop's step lands on "x".
            i += semicolon + 1;
        } else if (strict) {
            // The message shows the "&" and the character after it, at a position counted from 1.
            throw EConvertError(
                QStringLiteral("Invalid HTML encoded character (%1) at position %2").arg(text.mid(i, 2)).arg(i + 1));
        } else {
            // Only the "&" is copied here; the characters after it are copied one by one as the
            // loop goes on.
            result += text[i];
        }
    }
    return result;
}

void ParseURLParams(const QString& text, TNameValueList& list, bool decode)
{
    QString rest = text;
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0)
        rest = rest.mid(question + 1);
    const qsizetype colon = rest.indexOf(u':');
    if (colon >= 0)
        rest = rest.mid(colon + 1);

    if (!decode) {
        SplitString(rest, u'&', list);
        return;
    }
    QStringList pieces;
    SplitString(rest, u'&', pieces);
    for (const QString& piece : pieces) {
        // A piece without "=" names nothing and is skipped.
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0)
            continue;
        try {
            // Only the first "=" splits, so "a=b=c" sets a to "b=c". The decoded bytes are read
            // back as Latin-1, so "%C3%A9" gives two characters, not one.
            list.SetValue(piece.left(eq), FromAnsi(DecodeURLText(ToAnsi(piece.mid(eq + 1)))));
        } catch (const EConvertError&) {
            // A piece that does not decode is dropped; the others still count.
        }
    }
}

QString AppendURLQuery(const QString& url, const QString& query)
{
    // "p" gives "p?q", "p?" and "p?a=1&" take the query directly, and "p?a=1" gives "p?a=1&q".
    if (url.isEmpty())
        return query;
    if (!url.contains(u'?'))
        return url + u'?' + query;
    if (url.endsWith(u'&') || url.endsWith(u'?'))
        return url + query;
    return url + u'&' + query;
}
