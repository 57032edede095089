/*
 * Names and stores the side files of a resumable download, and checks the header values a resume
 * depends on. A state is written as two "Key: value" lines and read back strictly, so a file not
 * in exactly that shape yields nothing. ParseContentRange and ValidatorOf let the transfer judge a
 * server's answer against a stored state.
 */
#include "net/ResumeState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/AtomicFile.h"

namespace
{
constexpr qsizetype KMaxValidator = 512;
constexpr qint64 KMaxStateFile = 4096;
const QByteArray KValidatorKey = QByteArrayLiteral("Validator: ");
const QByteArray KTotalKey = QByteArrayLiteral("Total: ");

// Digits only: QByteArray::toLongLong would take signs and spaces.
std::optional<qint64> Number(const QByteArray& text)
{
    // At most 18 digits keep the value below 10^18, so the loop cannot overflow a qint64.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

QString PartialFileOf(const QString& target)
{
    const QFileInfo info(target);
    // For "/d/clip.mp4" this gives "/d/.clip.mp4.part".
    return info.dir().filePath(QStringLiteral(".%1.part").arg(info.fileName()));
}

QString ResumeStateFileOf(const QString& target)
{
    return PartialFileOf(target) + QStringLiteral(".resume");
}

bool IsUsableValidator(const QByteArray& validator)
{
    if (validator.isEmpty() || validator.size() > KMaxValidator)
        return false;
    // Control characters, CR and LF among them, and DEL are refused, so a stored validator cannot
    // break the header line it goes back into.
    for (const char c : validator)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

QByteArray ValidatorOf(const QByteArray& etag, const QByteArray& lastModified)
{
    // A weak ETag may not go into If-Range (RFC 9110, 13.1.5).
    const QByteArray tag = etag.trimmed();
    if (IsUsableValidator(tag) && !tag.startsWith("W/"))
        return tag;
    const QByteArray date = lastModified.trimmed();
    return IsUsableValidator(date) ? date : QByteArray();
}

QByteArray FormatResumeState(const TResumeState& state)
{
    // E.g. validator x1 and total 1000 give "Validator: x1\nTotal: 1000\n".
    return KValidatorKey + state.Validator + '\n' + KTotalKey + QByteArray::number(state.Total) + '\n';
}

std::optional<TResumeState> ParseResumeState(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    // The trailing newline makes split yield a third, empty part, so only exactly two complete
    // lines pass.
    if (lines.size() != 3 || !lines[2].isEmpty() || !lines[0].startsWith(KValidatorKey) ||
        !lines[1].startsWith(KTotalKey))
        return std::nullopt;
    TResumeState state;
    state.Validator = lines[0].mid(KValidatorKey.size());
    const std::optional<qint64> total = Number(lines[1].mid(KTotalKey.size()));
    // A total of zero is refused, since OpenTarget keeps bytes only below the total.
    if (!IsUsableValidator(state.Validator) || !total || *total <= 0)
        return std::nullopt;
    state.Total = *total;
    return state;
}

std::optional<TResumeState> LoadResumeState(const QString& target)
{
    QFile file(ResumeStateFileOf(target));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most KMaxStateFile bytes are read, which bounds the work spent on a foreign or damaged
    // file.
    return ParseResumeState(file.read(KMaxStateFile));
}

bool SaveResumeState(const QString& target, const TResumeState& state)
{
    return WriteFileAtomically(ResumeStateFileOf(target), FormatResumeState(state));
}

void RemoveResumeState(const QString& target)
{
    QFile::remove(ResumeStateFileOf(target));
}

std::optional<TContentRange> ParseContentRange(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return std::nullopt;
    // For "bytes 100-199/1000" the spec is "100-199/1000": the dash at 3 and the slash at 7 give
    // 100, 199 and 1000.
    const QByteArray spec = text.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    if (dash <= 0 || slash <= dash)
        return std::nullopt;
    const auto first = Number(spec.left(dash));
    const auto last = Number(spec.mid(dash + 1, slash - dash - 1));
    const auto total = Number(spec.mid(slash + 1));
    // A first byte past the last, a last byte at or past the total, or an unknown "*" total all
    // give nothing.
    if (!first || !last || !total || *first > *last || *last >= *total)
        return std::nullopt;
    return TContentRange{*first, *last, *total};
}
