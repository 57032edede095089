#pragma once

#include <QString>

// A song's loudness as EBU R128 measures it: integrated loudness in LUFS and the true peak as
// a linear factor of full scale (1.0 is 0 dBTP). Not valid when nothing could be measured
// (no audio, or only silence below the gate).
struct TLoudness
{
    double IntegratedLufs = 0;
    double TruePeak = 0;
    bool Valid = false;
};

// ReplayGain 2.0 aims at -18 LUFS.
constexpr double KReplayGainReferenceLufs = -18.0;
// Evening out the volume never lifts the true peak above this.
constexpr double KEvenVolumePeakCeilingDb = -1.0;

// The track gain ReplayGain 2.0 gives a song of this loudness, in dB.
double ReplayGainDb(const TLoudness& loudness);
// The tag texts: "-3.21 dB" and "0.987654".
QString ReplayGainText(double gainDb);
QString ReplayPeakText(double truePeak);

// The linear factor that brings the song to the reference loudness, lowered where that
// would lift its true peak above the ceiling; 1 for a loudness that is not valid.
double EvenVolumeGain(const TLoudness& loudness);
