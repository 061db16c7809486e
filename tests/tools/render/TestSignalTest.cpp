/*
 * Checks the generated test signal by measuring it: its shape and level at several rates and
 * channel counts, its sameness from call to call, and its loudness at two places within a beat.
 */
#include "tools/render/TestSignal.h"

#include <gtest/gtest.h>

using qmr::render::TestSignal;

TEST (TestSignal, HasTheAskedShapeAndAHealthyLevel)
{
    for (double rate : { 44100.0, 48000.0, 192000.0 })
        for (int channels : { 1, 2 })
        {
            const auto s = TestSignal::make (rate, channels, 2.0);
            EXPECT_EQ (s.getNumChannels(), channels);
            EXPECT_EQ (s.getNumSamples(), (int) (2.0 * rate));
            for (int c = 0; c < channels; ++c)
            {
                const auto range = s.findMinMax (c, 0, s.getNumSamples());
                EXPECT_LT (range.getEnd(), 1.0f);
                EXPECT_GT (range.getStart(), -1.0f);
                // The peak limits above would also pass silence; this lower bound on each channel
                // does not.
                EXPECT_GT (s.getRMSLevel (c, 0, s.getNumSamples()), 0.05f);
            }
        }
}

TEST (TestSignal, IsDeterministic)
{
    const auto a = TestSignal::make (48000.0, 2, 1.0);
    const auto b = TestSignal::make (48000.0, 2, 1.0);
    // ASSERT ends the test at the first difference instead of reporting up to 96000 of them.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i));
}

TEST (TestSignal, HasADrumPartAndATonalPart)
{
    // Loud short transients on the beats (drums) over a part that never falls silent (the chord).
    const double rate = 48000.0;
    const auto s = TestSignal::make (rate, 1, 2.0);
    // A beat is 24000 samples. The 480-sample windows last 10 ms: one starts on the beat, the
    // other at 45600, 50 ms before the next beat at 48000.
    const int beat = (int) (0.5 * rate);
    const float onBeat = s.getRMSLevel (0, beat, 480);
    const float lateInBeat = s.getRMSLevel (0, beat + beat - 2400, 480);
    EXPECT_GT (onBeat, 2.0f * lateInBeat);
    EXPECT_GT (lateInBeat, 0.01f);
}
