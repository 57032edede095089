/*
 * Turns a measured loudness into ReplayGain tag texts and a linear gain for evening out the
 * volume.
 */
#include "convert/Loudness.h"

#include <algorithm>
#include <cmath>

double ReplayGainDb(const TLoudness& loudness)
{
    return KReplayGainReferenceLufs - loudness.IntegratedLufs;
}

QString ReplayGainText(double gainDb)
{
    // A gain that rounds to zero is "0.00 dB", never "-0.00 dB".
    const double rounded = std::round(gainDb * 100) / 100;
    return QStringLiteral("%1 dB").arg(rounded == 0 ? 0.0 : rounded, 0, 'f', 2);
}

QString ReplayPeakText(double truePeak)
{
    return QString::number(truePeak, 'f', 6);
}

double EvenVolumeGain(const TLoudness& loudness)
{
    if (!loudness.Valid)
        return 1;
    // -24 LUFS gives +6 dB, about 1.995; a true peak of 0.7 lowers that to 0.891 / 0.7, about
    // 1.273.
    double gain = std::pow(10.0, ReplayGainDb(loudness) / 20);
    const double ceiling = std::pow(10.0, KEvenVolumePeakCeilingDb / 20);
    if (loudness.TruePeak > 0)
        gain = std::min(gain, ceiling / loudness.TruePeak);
    return gain;
}
