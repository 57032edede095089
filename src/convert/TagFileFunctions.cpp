/*
 * Trims blank code units at either end of text or bytes, treating every value up to 0x20 as blank.
 */
#include "convert/TagFileFunctions.h"

#include <QFile>

namespace
{
bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}
} // namespace

QString TrimRightText(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    return text.left(end);
}

QByteArray TrimRightBytes(const QByteArray& bytes)
{
    qsizetype end = bytes.size();
    // Compared unsigned, so bytes 0x80 and above count as text and stay.
    while (end > 0 && static_cast<unsigned char>(bytes[end - 1]) <= 0x20)
        --end;
    return bytes.left(end);
}

QString TrimText(const QString& text)
{
    qsizetype begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    return TrimRightText(text.mid(begin));
}
