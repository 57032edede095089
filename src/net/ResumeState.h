#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A download that stops keeps its bytes in a partial file beside the target, and beside
// that what the next start needs to ask for the rest: the validator (the strong ETag, else
// the Last-Modified date) and the total length of the answer the bytes came from. Without
// both the bytes cannot be trusted to belong to what the server sends next.
struct TResumeState
{
    QByteArray Validator;
    qint64 Total = 0;

    bool operator==(const TResumeState&) const = default;
};

// "bytes FIRST-LAST/TOTAL" of a 206 answer.
struct TContentRange
{
    qint64 First = 0;
    qint64 Last = 0;
    qint64 Total = 0;
};

// The partial file of a target ("DIR/.NAME.part") and its resume state ("DIR/.NAME.part.resume").
QString PartialFileOf(const QString& target);
QString ResumeStateFileOf(const QString& target);

// A validator fit to go back into an If-Range line: printable, one line, not too long.
bool IsUsableValidator(const QByteArray& validator);
// The validator an answer offers for a later If-Range: a strong ETag, else Last-Modified.
QByteArray ValidatorOf(const QByteArray& etag, const QByteArray& lastModified);

QByteArray FormatResumeState(const TResumeState& state);
// The state as FormatResumeState wrote it; nothing for a damaged or foreign file.
std::optional<TResumeState> ParseResumeState(const QByteArray& bytes);
std::optional<TResumeState> LoadResumeState(const QString& target);
bool SaveResumeState(const QString& target, const TResumeState& state);
void RemoveResumeState(const QString& target);

// A Content-Range value of one satisfied range ("bytes 100-199/1000"); nothing otherwise.
std::optional<TContentRange> ParseContentRange(const QByteArray& value);
