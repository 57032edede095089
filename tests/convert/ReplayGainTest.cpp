// The loudness measured while a song converts, as the ffmpeg program's ebur128 filter and
// mutagen see the MP3 that varnelo-cli convert writes.
#include <cmath>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "MediaFixtures.h"
#include "Mp3ReadBack.h"
#include "TestSupport.h"

using namespace TestSupport;

namespace
{
struct TTone
{
    const char* Name;
    QStringList Source; // ffmpeg arguments before the output file
    bool PeakLimited;   // evening out the volume stops at the true-peak ceiling first
};

// A 1 kHz sine of the amplitude in both channels, 10 s of AAC in MP4 at 48 kHz.
QStringList StereoTone(const char* amplitude)
{
    const QString sine = QStringLiteral("%1*sin(2*PI*1000*t)").arg(QLatin1String(amplitude));
    return {"-f",   "lavfi", "-i",   QStringLiteral("aevalsrc=%1|%1:s=48000:d=10").arg(sine),
            "-c:a", "aac",   "-b:a", "192k"};
}

double GainDbOf(const QString& replayGain)
{
    const QString gain = replayGain.section(u'|', 0, 0);
    return gain.endsWith(QStringLiteral(" dB")) ? gain.chopped(3).toDouble() : NAN;
}

double PeakDbOf(const QString& replayGain)
{
    return 20 * std::log10(replayGain.section(u'|', 1, 1).toDouble());
}

// Each tone converted as it is and with its volume evened out: the tag's gain is what the
// ffmpeg program measures of the very MP3, and an evened song lies at -18 LUFS with its true
// peak at most -1 dBTP.
TEST(ReplayGain, TagsMatchTheFfmpegMeasurementAndEvenVolumeReachesTheReference)
{
    const TTone tones[] = {
        {"quiet stereo tone", StereoTone("0.03"), false},
        {"loud stereo tone", StereoTone("0.7"), false},
        {"mono FLV tone at 22050 Hz",
         {"-f", "lavfi", "-i", "sine=f=440:sample_rate=22050:d=10", "-c:a", "libmp3lame", "-ar", "22050", "-ac", "1"},
         false},
        // Short loud bursts over a quiet tone: lifting it to -18 LUFS would clip the bursts.
        {"quiet tone with loud bursts",
         {"-f", "lavfi", "-i",
          "aevalsrc=exprs='(0.03+0.75*exp(-pow((mod(t,1)-0.5)/0.005,2)))*sin(2*PI*1000*t)':s=48000:d=10", "-ac", "2",
          "-c:a", "aac", "-b:a", "192k"},
         true},
    };
    QTemporaryDir dir;
    const QString cli = QDir(ProgramDir()).filePath("varnelo-cli");
    for (const TTone& tone : tones) {
        SCOPED_TRACE(tone.Name);
        const bool flv = tone.Source.contains("libmp3lame");
        const QString input = dir.filePath(QStringLiteral("tone") + (flv ? ".flv" : ".mp4"));
        ASSERT_EQ(MediaFixtures::Run("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + tone.Source +
                                                   QStringList{input}),
                  0);
        for (const bool even : {false, true}) {
            SCOPED_TRACE(even ? "volume evened out" : "as it is");
            const QString output = dir.filePath(even ? "even.mp3" : "plain.mp3");
            QString err;
            const QStringList args =
                QStringList{"convert", input, output} + (even ? QStringList{"--even-volume"} : QStringList());
            ASSERT_EQ(MediaFixtures::Run(cli, args, nullptr, &err), 0) << err.toStdString();
            const QString tag = ReplayGainOf(output);
            const TMeasuredLoudness measured = FfmpegLoudnessOf(output);
            ASSERT_FALSE(std::isnan(measured.IntegratedLufs)) << "no ebur128 summary";
            EXPECT_NEAR(GainDbOf(tag), -18 - measured.IntegratedLufs, 0.1) << tag.toStdString();
            EXPECT_NEAR(PeakDbOf(tag), measured.TruePeakDb, 0.5) << tag.toStdString();
            if (!even)
                continue;
            EXPECT_LE(measured.TruePeakDb, -1 + 0.1);
            if (tone.PeakLimited) {
                EXPECT_LT(measured.IntegratedLufs, -18 - 0.5);
                // Up to the ceiling, less the half dB or so the encoder takes off.
                EXPECT_GE(measured.TruePeakDb, -2.0) << "the gain reaches the ceiling";
            } else {
                EXPECT_NEAR(measured.IntegratedLufs, -18, 0.5);
            }
        }
    }
}

// With the setting off no file gets the frames, evened out or not.
TEST(ReplayGain, SettingOffWritesNoFrames)
{
    QTemporaryDir dir;
    const QString input = dir.filePath("tone.mp4");
    ASSERT_EQ(MediaFixtures::Run("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + StereoTone("0.1") +
                                               QStringList{input}),
              0);
    const QString cli = QDir(ProgramDir()).filePath("varnelo-cli");
    for (const bool even : {false, true}) {
        const QString output = dir.filePath("out.mp3");
        QString err;
        ASSERT_EQ(MediaFixtures::Run(cli,
                                     QStringList{"--set", "Convert.ReplayGain=0", "convert", input, output} +
                                         (even ? QStringList{"--even-volume"} : QStringList()),
                                     nullptr, &err),
                  0)
            << err.toStdString();
        EXPECT_EQ(MediaFixtures::Probe(output).Codec, "mp3");
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_NE(file.read(3), "ID3") << (even ? "evened" : "plain");
    }
}
} // namespace
