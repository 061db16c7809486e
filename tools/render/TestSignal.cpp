#include "tools/render/TestSignal.h"

#include <cmath>
#include <cstdint>

namespace qmr::render
{

namespace
{
constexpr double twoPi = 6.283185307179586;

// Small deterministic noise source for the snare and the hats.
struct Noise
{
    uint32_t state = 0x12345678u;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((double) (state >> 8) / 8388608.0 - 1.0);
    }
};
} // namespace

juce::AudioBuffer<float> TestSignal::make (double sampleRate, int numChannels, double seconds)
{
    const int length = juce::jmax (0, (int) std::lround (seconds * sampleRate));
    juce::AudioBuffer<float> out (juce::jmax (1, numChannels), length);
    out.clear();

    const double beat = 0.5; // 120 bpm
    const double chords[][3] = {
        { 110.0, 164.81, 277.18 }, { 98.0, 146.83, 246.94 }, { 87.31, 130.81, 220.0 }, { 98.0, 146.83, 233.08 }
    };
    Noise noise;
    double hatState = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, beat);
        const int beatIndex = (int) (t / beat);

        // Kick on every beat: a falling sine with a fast decay.
        const double kickPhase = twoPi * (45.0 * inBeat + (120.0 - 45.0) * 0.03 * (1.0 - std::exp (-inBeat / 0.03)));
        double drums = 0.7 * std::sin (kickPhase) * std::exp (-inBeat / 0.12);

        // Snare on the off beats of each pair: noise with a short tone.
        const float n = noise.next();
        if (beatIndex % 2 == 1)
            drums += (0.35 * n + 0.2 * std::sin (twoPi * 190.0 * inBeat)) * std::exp (-inBeat / 0.07);

        // Hats on eighths: high-passed noise.
        const double inEighth = std::fmod (t, beat * 0.5);
        const double hp = n - hatState;
        hatState = n;
        drums += 0.08 * hp * std::exp (-inEighth / 0.02);

        // Tonal part: a chord per two beats with soft attack and a few harmonics.
        const auto& chord = chords[(beatIndex / 4) % 4];
        const double inBar = std::fmod (t, beat * 4.0);
        const double env = (1.0 - std::exp (-inBar / 0.05)) * (0.6 + 0.4 * std::exp (-inBar / 0.8));
        double tone = 0.0;
        for (double f : chord)
            tone += std::sin (twoPi * f * t) + 0.3 * std::sin (twoPi * 2.0 * f * t)
                + 0.12 * std::sin (twoPi * 3.0 * f * t);
        tone *= 0.09 * env;

        for (int c = 0; c < out.getNumChannels(); ++c)
        {
            // A little width: the chord leans left, the hats right.
            const double pan = out.getNumChannels() > 1 ? (c == 0 ? 1.1 : 0.9) : 1.0;
            out.setSample (c, i, (float) (0.55 * (drums + tone * pan)));
        }
    }

    return out;
}

} // namespace qmr::render
