/*
 * Replaces the program's global operator new and delete with malloc and free, so that allocations
 * can be counted while an Armed object lives. The chain then runs over blocks of changing length,
 * with a range of parameters moved before each block, and the counts taken after the blocks must
 * add up to zero. A last test allocates once on purpose to show that the counter works.
 */
#include "dsp/chain/QMR0712DSP.h"
#include "product/TKVParameterRange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// Counts the allocations made through operator new while armed.
namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

// Asks malloc for one byte when size is zero, since malloc (0) may return null while operator new
// must not. A null from malloc becomes bad_alloc.
void* allocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Zeroes the count and starts counting; the end of its scope stops the counting but keeps the
// count. It must not be nested: an inner one would clear the outer count and switch counting off.
struct Armed
{
    Armed()
    {
        allocations = 0;
        counting = true;
    }
    ~Armed() { counting = false; }
};
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
// The sized forms may be called in place of the plain ones; free needs no size.
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

TEST (QMR0712DSPAllocation, ProcessingAllocatesNothingWhileEverythingMoves)
{
    for (uint8_t wrapper : { uint8_t (0), uint8_t (5) })
    {
        QMRAbstractDSP::HostConfig config;
        config.blockSize = 256;
        config.sampleRate = 48000.0;
        config.numInputs = config.numOutputs = 2;
        config.channelTypes = { 1, 2 };
        config.wrapperType = wrapper;
        QMR0712DSP dsp (config, 0);
        // Meter feeds run only with a listener.
        dsp.meterMessaging->addListener<SharedMeterTypes::DataPoint<float>> ({ optoGainReductionMeterId, 0 },
                                                                            [] (const MeterData&) {});
        dsp.meterMessaging->enable();
        dsp.reset();
        QMRAudioBuffer<float> in (2), out (2);
        in.setSize (256);
        out.setSize (256);
        long total = 0;
        for (int k = 0; k < 400; ++k)
        {
            // Lengths stay within 1 to 256: k = 7 gives 259 % 256 + 1 = 4.
            const unsigned n = 1 + static_cast<unsigned> (k * 37) % 256;
            for (unsigned i = 0; i < n; ++i)
                in.channels[0][i] = in.channels[1][i] =
                    static_cast<float> (0.9 * std::sin (0.05 * (256.0 * k + i)));
            for (unsigned p = 1; p < numProductParameters - 2; ++p)
            {
                const auto& row = parameterRanges[p];
                const float t = static_cast<float> ((k * 7 + static_cast<int> (p) * 3) % 11) / 10.0f;
                dsp.setParameter (p, row.minimum + t * (row.maximum - row.minimum), true);
            }
            Armed armed;
            dsp.beginBlock();
            dsp.process (in, out, nullptr, n, false);
            dsp.processOutput (out, n);
            dsp.endBlock();
            // Still armed here, so reset must not allocate either.
            if (k % 50 == 0)
                dsp.reset();
            total += allocations.load();
        }
        EXPECT_EQ (total, 0) << int (wrapper);
    }
}

TEST (QMR0712DSPAllocation, TheCounterSeesAllocations)
{
    Armed armed;
    std::vector<double> v (16);
    EXPECT_EQ (allocations.load(), 1);
}
