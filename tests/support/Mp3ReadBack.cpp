#include "Mp3ReadBack.h"

#include <QStringList>

#include "ProgramRun.h"

namespace TestSupport
{
namespace
{
QString OutputOf(const QString& program, const QStringList& args)
{
    return QString::fromUtf8(RunProcess(program, args).Out).trimmed();
}
} // namespace

std::map<QString, QString> ProbeOf(const QString& file)
{
    std::map<QString, QString> values;
    const QString text = OutputOf(QStringLiteral("ffprobe"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                   QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                                   QStringLiteral("stream=codec_name,bit_rate:format=duration"), QStringLiteral("-of"),
                                   QStringLiteral("default=noprint_wrappers=1"), file});
    for (const QString& line : text.split(u'\n'))
        values[line.section(u'=', 0, 0)] = line.section(u'=', 1);
    return values;
}

double DecodedSecondsOf(const QString& file)
{
    const QString text = OutputOf(QStringLiteral("ffprobe"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                   QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                                   QStringLiteral("frame=nb_samples:stream=sample_rate"), QStringLiteral("-of"),
                                   QStringLiteral("compact"), file});
    qint64 samples = 0;
    int rate = 0;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("frame|nb_samples=")))
            samples += line.section(u'=', 1).toLongLong();
        else if (line.startsWith(QStringLiteral("stream|sample_rate=")))
            rate = line.section(u'=', 1).toInt();
    }
    return rate > 0 ? static_cast<double>(samples) / rate : 0;
}

QString TagsOf(const QString& file)
{
    return OutputOf(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys; from mutagen.id3 import ID3; t = ID3(sys.argv[1]); "
                                    "print(t.version[1], t['TIT2'], t['TPE1'], t['TALB'], sep='|')"),
                     file});
}

QString PicturesOf(const QString& file)
{
    return OutputOf(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys, hashlib; from mutagen.id3 import ID3; t = ID3(sys.argv[1]); "
                                    "print(';'.join('%d|%s|%s' % (p.type, p.mime, hashlib.sha1(p.data).hexdigest()) "
                                    "for p in t.getall('APIC')))"),
                     file});
}
} // namespace TestSupport
