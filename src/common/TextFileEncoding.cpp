/*
 * Turns the bytes of a text file into a string. A UTF-8 or UTF-16 byte-order mark picks that
 * decoder and is dropped, anything else is read as Latin-1, and the text ends at its first NUL
 * character.
 */
#include "common/TextFileEncoding.h"

#include <QStringDecoder>

#include "common/TextFunctions.h"

QString DecodeMarkedText(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QStringDecoder(QStringDecoder::Utf8).decode(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    else
        text = FromAnsi(bytes);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}
