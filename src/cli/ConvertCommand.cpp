/*
 * Implements the convert sub-command. It reads IN, OUT and the options into a TConvertArgs, loads
 * the AV library and drives one TFFEncoder task inside a local event loop. OnTerminate stores the
 * result and quits that loop, so RunConvert goes on only after the encoder reports its end, while
 * OnProgress reports elapsed seconds. After a finished MP3 conversion with a valid measured
 * loudness, a ReplayGain tag is written into the output.
 */
#include <optional>

#include <QEventLoop>
#include <QFileInfo>

#include "cli/CliCommand.h"
#include "common/FileFunctions.h"
#include "convert/ConversionRequest.h"
#include "convert/FFEncoder.h"
#include "convert/ID3v2.h"
#include "framework/KvSettings.h"

namespace
{
struct TConvertArgs
{
    QString Input;
    QString Output;
    // These are the defaults for options not given: 128 kbit/s, and a length of 0, which the help
    // describes as converting all.
    int Bitrate = 128;
    int Length = 0;
    bool EvenVolume = false;
    TSongSpan Span;
};

void DeclareConvert(QCommandLineParser& parser)
{
    parser.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("The media file to read."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The MP3 file to write."));
    parser.addOptions({
        {QStringLiteral("bitrate"), QStringLiteral("The MP3 bit rate in kbit/s (default 128)."),
         QStringLiteral("KBITS")},
        {QStringLiteral("length"), QStringLiteral("Converts only the first SECONDS (0: all, the default)."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("even-volume"),
         QStringLiteral("Bring the song to the ReplayGain loudness (-18 LUFS, true peak at most -1 dBTP) before it "
                        "is encoded.")},
    });
    parser.addOptions(SpanOptions());
}

std::optional<TConvertArgs> ReadConvertArgs(const TCliArgs& args)
{
    TConvertArgs parsed;
    // The checks run in order and stop at the first failure, which has already printed its usage
    // error.
    if (!args.Number(QStringLiteral("bitrate"), 1, parsed.Bitrate) ||
        !args.Number(QStringLiteral("length"), 0, parsed.Length) || !args.Span(parsed.Span))
        return std::nullopt;
    const QStringList files = args.Positional();
    if (files.size() != 2) {
        args.UsageError(QStringLiteral("convert needs IN and OUT"));
        return std::nullopt;
    }
    parsed.EvenVolume = args.IsSet(QStringLiteral("even-volume"));
    parsed.Input = files[0];
    // OUT is made absolute against the current folder, while IN is passed on as given.
    parsed.Output = QFileInfo(files[1]).absoluteFilePath();
    return parsed;
}

int RunConvert(const TCliArgs& args)
{
    const std::optional<TConvertArgs> parsed = ReadConvertArgs(args);
    if (!parsed)
        return KCliUsageExit;
    if (!TFFEncoder::LoadAVLib(GetAppFileName())) {
        CliError(QStringLiteral("AVLib Load Failed."));
        return 1;
    }
    TFFEncoder encoder;
    encoder.Decoder().LoadFile(parsed->Input, QString());
    TInputOptions input;
    input.FileName = encoder.Decoder().FileName();
    input.ForceFormat = encoder.Decoder().ForceFormat();
    // A negative index means the input could not be opened as media.
    const int index = encoder.AddTask(parsed->Input, input);
    if (index < 0) {
        CliError(QStringLiteral("cannot open %1 as media").arg(parsed->Input));
        return 1;
    }
    // The output type is OUT's suffix, or mp3 when OUT has none: "song" converts to mp3 and
    // "song.MP3" keeps "MP3", which the ReplayGain test below still matches because it ignores
    // case.
    const QString type =
        QFileInfo(parsed->Output).suffix().isEmpty() ? QStringLiteral("mp3") : QFileInfo(parsed->Output).suffix();
    TOutputOptions output = MakeAudioOutputOptions(parsed->Output, type, parsed->Length, parsed->Bitrate, parsed->Span);
    // An ID3v2 tag belongs to MP3 files only.
    const bool replayGain = type.compare(u"mp3", Qt::CaseInsensitive) == 0 &&
                            SettingsStore().GetSettingBool(QStringLiteral("Convert.ReplayGain"));
    output.MeasureLoudness = replayGain;
    output.EvenVolume = parsed->EvenVolume;
    encoder.SetOutputFile(index, parsed->Output, output);

    QEventLoop loop;
    TTerminateInfo result;
    encoder.OnProgress = [](TFFEncoder*, int, int64_t doneUs, int64_t totalUs) {
        // Microseconds are shown as whole seconds, e.g. 90500000 prints as 90 s.
        QString line = QStringLiteral("converting: %1 s").arg(doneUs / 1000000);
        if (totalUs > 0)
            line += QStringLiteral(" of %1 s").arg(totalUs / 1000000);
        CliProgress(line);
    };
    // quit ends loop.exec() below, so result is read only after the encoder has reported its end.
    encoder.OnTerminate = [&](TFFEncoder*, const TTerminateInfo& info) {
        result = info;
        loop.quit();
    };
    if (!encoder.Start(0)) {
        CliError(QStringLiteral("cannot start the conversion"));
        return 1;
    }
    loop.exec();
    // The open progress line is closed before the error is printed.
    if (!result.Finished) {
        CliProgress(QStringLiteral("conversion failed"), true);
        CliError(ConversionErrorLine({result.ErrorKind, result.ExceptionMsg}));
        return 1;
    }
    // The song's only tag: its ReplayGain.
    if (replayGain && result.Loudness.Valid) {
        TID3v2 tag;
        tag.SetReplayGain(result.Loudness);
        if (!tag.SaveToFile(parsed->Output)) {
            CliError(QStringLiteral("cannot write the ReplayGain tag of %1").arg(parsed->Output));
            return 1;
        }
    }
    CliProgress(QStringLiteral("converted"), true);
    // Only the absolute output path goes to stdout, for scripts to use.
    CliPrint(parsed->Output);
    return 0;
}
} // namespace

TCliCommand MakeConvertCommand()
{
    return {QStringLiteral("convert"),
            QStringLiteral("convert IN OUT.mp3 [--bitrate KBITS] [--length SECONDS] [--start TIME] [--end TIME] "
                           "[--even-volume]"),
            QStringLiteral("converts the audio of a media file to MP3, 44100 Hz stereo (exit 0 only when finished)"),
            DeclareConvert, RunConvert};
}
