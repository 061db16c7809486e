// Concurrency tests of the parameter's atomics; run under ThreadSanitizer in the sanitizer build.
#include "core/TKVAudioParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (ParameterStress, CacheNeverPairsAKeyWithAnotherKeysResult)
{
    const auto& row = getParameterDescription (2);
    juce::TKVAudioParameter p ("2", row.versionHint, row.name, row.defaultValue, row.defaultValue);
    std::atomic<bool> stop { false };
    // All five lie within the 50 to 200 range of row 2. Using a different one on each call makes
    // the cache key keep changing while the writer runs.
    const float values[] = { 50.0f, 75.0f, 100.0f, 150.0f, 200.0f };

    std::thread writer ([&] {
        for (int i = 0; i < 50000; ++i)
            p.setValue (static_cast<float> (i % 101) / 100.0f);
        stop = true;
    });
    std::thread other ([&] {
        int i = 0;
        while (! stop.load())
        {
            const float v = values[i++ % 5];
            // The comparison is exact, so a result that belongs to another key fails it.
            ASSERT_EQ (p.convertCached (v, 2), convertTo0to1 (2u, v));
        }
    });

    while (! stop.load())
    {
        const float n = p.getValue();
        ASSERT_GE (n, 0.0f);
        ASSERT_LE (n, 1.0f);
        float a = 0, b = 0;
        p.pollValueChange (a, b);
    }
    writer.join();
    other.join();
    // Both threads have ended, so no write is in flight and the normalised and real values must
    // agree exactly.
    EXPECT_EQ (p.getValue(), convertTo0to1 (2u, p.getRealValue()));
}
