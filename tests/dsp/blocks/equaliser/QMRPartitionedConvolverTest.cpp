/*
 * Checks that the partitioned convolver gives the output of a direct convolution sum, whatever the
 * kernel length, the call lengths and the block length it was made for. The helpers make seeded
 * kernels and noise, stream them through a convolver and measure the error; the cases include
 * lengths where a new partition level begins and calls that end inside a partition. Further tests
 * cover the state: reset must clear the signal but keep the kernel, and kernel partitions may be
 * loaded while the stream runs, as long as they arrive before they are read.
 */
#include "dsp/blocks/equaliser/QMRPartitionedConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace
{
template <typename T>
QMRAudioBuffer<T> buffer (unsigned channels, unsigned n)
{
    QMRAudioBuffer<T> b (channels);
    b.setSize (n);
    return b;
}

// The envelope falls from 1 to about exp (-3) = 0.05 at the last tap. The tail therefore stays
// large enough for a wrong or missing late partition to show in the output, which a faster decay
// would hide.
std::vector<double> decayingKernel (unsigned length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<double> g (0.0, 1.0);
    std::vector<double> h (length);
    for (unsigned i = 0; i < length; ++i)
        h[i] = g (rng) * std::exp (-3.0 * i / length);
    return h;
}

// Feeds `total` samples of signal in calls whose sizes cycle through
// `sizes`, in place or not, and compares with direct convolution. The
// convolver is made for blocks of `blockSize`.
template <typename T>
void runPattern (unsigned channels, unsigned kernelLength, const std::vector<unsigned>& sizes, bool inPlace, double tol,
                 size_t total = 4000, unsigned blockSize = QMRPartitionedConvolver<T>::minHead)
{
    const auto h = decayingKernel (kernelLength, 7 + kernelLength);
    // For float the convolver gets rounded taps while the reference below uses the double ones;
    // tol has to cover that difference as well as the rounding inside the convolver.
    std::vector<T> ht (h.begin(), h.end());
    QMRPartitionedConvolver<T> conv (channels, kernelLength, blockSize);
    conv.reset();
    conv.setKernel (ht.data());

    std::mt19937 rng (channels * 31 + kernelLength);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<std::vector<T>> x (channels, std::vector<T> (total)), y (channels, std::vector<T> (total));
    for (auto& ch : x)
        for (auto& v : ch)
            v = static_cast<T> (u (rng));

    // The buffers must hold the longest call, which may be far longer than blockSize: 1000 samples
    // against a block of 128, for example.
    unsigned maxSize = 1;
    for (unsigned s : sizes)
        maxSize = std::max (maxSize, s);
    auto in = buffer<T> (channels, maxSize), out = buffer<T> (channels, maxSize);
    size_t pos = 0;
    for (size_t k = 0; pos < total; ++k)
    {
        // The last call is cut to end at total: with calls of 129, 31 of them make 3999 and the
        // last has one sample.
        const unsigned n = static_cast<unsigned> (std::min<size_t> (sizes[k % sizes.size()], total - pos));
        for (unsigned c = 0; c < channels; ++c)
            std::copy (x[c].begin() + pos, x[c].begin() + pos + n, in.channels[c]);
        if (inPlace)
            conv.process (in, in, n);
        else
            conv.process (in, out, n);
        for (unsigned c = 0; c < channels; ++c)
            std::copy ((inPlace ? in : out).channels[c], (inPlace ? in : out).channels[c] + n, y[c].begin() + pos);
        pos += n;
    }
    // Checked from sample 0 on, where only the first taps have met any input; the limit m <= t
    // stands for silence before the start.
    for (unsigned c = 0; c < channels; ++c)
        for (size_t t = 0; t < total; ++t)
        {
            double want = 0.0;
            for (size_t m = 0; m < kernelLength && m <= t; ++m)
                want += h[m] * double (x[c][t - m]);
            ASSERT_NEAR (double (y[c][t]), want, tol)
                << "channel " << c << " sample " << t << " kernel " << kernelLength;
        }
}

// Tests pick entries by index, so new patterns belong at the end. The mixed ones leave multiples
// of 128 and come back to them: 5 + 128 + 128 + 123 = 384, and 200 + 56 = 256.
const std::vector<std::vector<unsigned>> kPatterns = {
    { 128 },
    { 1 },
    { 7 },
    { 64 },
    { 129 },
    { 512 },
    { 100 },
    { 1000 },
    { 128, 7, 128, 128, 1, 300, 64, 64, 129, 512, 3 },
    { 5, 128, 128, 123, 128, 256, 1, 127 },
    { 200, 56, 128, 128, 33, 95, 128 },
};
} // namespace

TEST (QMRPartitionedConvolver, MatchesDirectConvolutionForEveryBlockPattern)
{
    for (const auto& p : kPatterns)
    {
        runPattern<double> (2, 1024, p, false, 1e-10);
        runPattern<double> (3, 1024, p, true, 1e-10);
    }
}

// Made for longer blocks: a longer head and first partitions, the same
// output for calls of every length.
TEST (QMRPartitionedConvolver, LongerHeadsMatchDirectConvolutionForEveryBlockPattern)
{
    for (const unsigned blockSize : { 128u, 256u, 512u })
        for (const auto& p : kPatterns)
        {
            runPattern<double> (2, 1024, p, false, 1e-10, 4000, blockSize);
            // 7000 taps need the longer run of 8000 samples; with the default of 4000 the later
            // taps would meet nothing but silence.
            runPattern<double> (1, 7000, p, true, 1e-9, 8000, blockSize);
            runPattern<float> (2, 2048, p, true, 3e-4, 4000, blockSize);
        }
    // 200 taps are fewer than the block of 256, the other extreme from the 20000 taps that follow.
    runPattern<double> (2, 200, kPatterns[8], false, 1e-10, 4000, 256);
    runPattern<double> (2, 20000, kPatterns[9], false, 1e-8, 24000, 256);
}

TEST (QMRPartitionedConvolver, FloatAndOtherKernelLengths)
{
    for (const auto& p : { kPatterns[0], kPatterns[2], kPatterns[8] })
    {
        runPattern<float> (2, 1024, p, true, 2e-4);
        // Single precision transforms channels in pairs; a run with one channel leaves it without
        // a partner.
        runPattern<float> (1, 2048, p, false, 3e-4);
    }
    // Lengths that are not whole partitions, and short kernels.
    runPattern<double> (2, 1000, kPatterns[8], false, 1e-10);
    // 300 is 4 * 64 + 44, so the taps end inside a partition and what lies beyond them must add
    // nothing.
    runPattern<double> (1, 300, kPatterns[9], false, 1e-10);
    runPattern<double> (1, 100, kPatterns[10], true, 1e-10);
    runPattern<double> (2, 4096, kPatterns[9], false, 1e-9, 9000);
}

TEST (QMRPartitionedConvolver, ImpulseReproducesTheKernel)
{
    const unsigned L = 2048;
    const auto h = decayingKernel (L, 3);
    for (const std::vector<unsigned>& sizes : { std::vector<unsigned> { 1 },
                                                { 7 },
                                                { 128 },
                                                { 129 },
                                                { 512 },
                                                std::vector<unsigned> { 64, 7, 128, 1, 512, 129 } })
    {
        QMRPartitionedConvolver<double> conv (1, L);
        conv.setKernel (h.data());
        auto buf = buffer<double> (1, 512);
        std::vector<double> y;
        size_t pos = 0;
        for (size_t k = 0; pos < L + 300; ++k)
        {
            const unsigned n = sizes[k % sizes.size()];
            // Cleared on each round because the in-place call left its output in the buffer; the
            // single 1 goes in at sample 0 alone.
            std::fill (buf.channels[0], buf.channels[0] + n, 0.0);
            if (pos == 0)
                buf.channels[0][0] = 1.0;
            conv.process (buf, buf, n);
            y.insert (y.end(), buf.channels[0], buf.channels[0] + n);
            pos += n;
        }
        for (unsigned i = 0; i < L; ++i)
            ASSERT_NEAR (y[i], h[i], 1e-12) << i;
        // A circular convolution that wrapped around, or a block added twice, would show after the
        // last tap, where the output has to be silent.
        for (size_t i = L; i < y.size(); ++i)
            ASSERT_NEAR (y[i], 0.0, 1e-12) << i;
    }
}

TEST (QMRPartitionedConvolver, PassThroughAndReset)
{
    QMRPartitionedConvolver<float> conv (2, 1024);
    EXPECT_TRUE (conv.isPassThrough());
    auto in = buffer<float> (2, 200), out = buffer<float> (2, 200);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 200; ++i)
            in.channels[c][i] = float (i) * (c + 1.0f);
    const auto copy = in;
    conv.process (in, in, 200);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 200; ++i)
            ASSERT_EQ (in.channels[c][i], copy.channels[c][i]);
    conv.process (in, out, 200);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 200; ++i)
            ASSERT_EQ (out.channels[c][i], in.channels[c][i]);

    const auto h = decayingKernel (1024, 9);
    std::vector<float> hf (h.begin(), h.end());
    conv.setKernel (hf.data());
    EXPECT_FALSE (conv.isPassThrough());
    conv.process (in, out, 200);
    conv.process (in, out, 77);
    // 277 samples have gone in, which is 4 * 64 + 21, so the reset falls inside a partition.
    conv.reset();
    // Nothing fills this buffer: the test counts on a newly sized buffer holding zeros.
    auto silence = buffer<float> (2, 200);
    for (int k = 0; k < 20; ++k)
    {
        // The 20 calls make 10 * 128 + 10 * 61 = 1890 samples, more than the 1024 taps, so
        // leftovers at any depth would come out. Calls of 61 leave samples 61 to 127 as the call
        // before wrote them, and those zeros were checked already.
        conv.process (silence, out, k % 2 == 0 ? 128 : 61);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < 128; ++i)
                ASSERT_EQ (out.channels[c][i], 0.0f) << k;
    }
}

// After a reset mid-stream (at any point of a partition) the output is bit
// for bit that of a fresh convolver fed the same signal, although the reset
// leaves the old input spectra in place.
TEST (QMRPartitionedConvolver, ResetSoundsExactlyLikeAFreshConvolver)
{
    const unsigned length = 3000;
    const auto h = decayingKernel (length, 11);
    std::vector<float> hf (h.begin(), h.end());
    std::mt19937 rng (4);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    const std::vector<unsigned> sizes = { 128, 7, 128, 64, 300, 1, 128, 129 };
    // 0 resets a convolver that has not run; 1000 = 15 * 64 + 40 and 4321 = 67 * 64 + 33 stop
    // inside a partition, and 4321 also exceeds the 3000 taps, so old signal fills the whole
    // history.
    for (unsigned before : { 0u, 1000u, 4321u })
    {
        QMRPartitionedConvolver<float> used (2, length), fresh (2, length);
        used.setKernel (hf.data());
        fresh.setKernel (hf.data());
        auto in = buffer<float> (2, 300), a = buffer<float> (2, 300), b = buffer<float> (2, 300);
        for (unsigned pos = 0, k = 0; pos < before; ++k)
        {
            const unsigned n = std::min (sizes[k % sizes.size()], before - pos);
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < n; ++i)
                    in.channels[c][i] = u (rng);
            used.process (in, a, n);
            pos += n;
        }
        // The kernel is not set again, so reset has to keep it while dropping the signal.
        used.reset();
        // Both convolvers get the same samples in the same calls. 8000 samples outlast the 3000
        // taps more than twice, so a stale spectrum anywhere in the history would get its chance
        // to sound.
        for (unsigned pos = 0, k = 3; pos < 8000; ++k)
        {
            const unsigned n = sizes[k % sizes.size()];
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < n; ++i)
                    in.channels[c][i] = u (rng);
            used.process (in, a, n);
            fresh.process (in, b, n);
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < n; ++i)
                    ASSERT_EQ (a.channels[c][i], b.channels[c][i]) << before << " " << pos + i;
            pos += n;
        }
    }
}

namespace
{
// Feeds x in calls cycling through `sizes` and returns the output; `at`
// (when below x.size()) is where the convolver is reset and given `swap`,
// piecewise in loads of three partitions.
template <typename T>
std::vector<double> convolveInCalls (QMRPartitionedConvolver<T>& conv, const std::vector<double>& x,
                                     const std::vector<unsigned>& sizes, bool inPlace, size_t at = SIZE_MAX,
                                     const std::vector<T>* swap = nullptr)
{
    unsigned maxSize = 1;
    for (unsigned s : sizes)
        maxSize = std::max (maxSize, s);
    auto in = buffer<T> (2, maxSize), out = buffer<T> (2, maxSize);
    std::vector<double> y (x.size());
    // Single precision transforms channel pairs together: the channels
    // agree within its rounding, not to the bit.
    double peak = 0.0, mismatch = 0.0;
    for (size_t pos = 0, k = 0; pos < x.size(); ++k)
    {
        size_t n = std::min<size_t> (sizes[k % sizes.size()], x.size() - pos);
        // Cuts the call so that one ends exactly at the swap point: with at = 7395 and calls of
        // 64, the call at 7360 has 35 samples. The default of SIZE_MAX is not reached, so swap may
        // stay null then.
        if (pos < at && pos + n > at)
            n = at - pos;
        if (pos == at)
        {
            conv.reset();
            // The last load may ask for more than is left: 20000 taps give 38 partitions, so the
            // load from 36 asks for three where two remain, and loadKernelPartitions has to stop
            // at the end.
            for (unsigned p = 0; p < conv.getNumPartitions(); p += 3)
                conv.loadKernelPartitions (swap->data(), p, 3);
        }
        for (size_t i = 0; i < n; ++i)
        {
            in.channels[0][i] = static_cast<T> (x[pos + i]);
            in.channels[1][i] = static_cast<T> (-x[pos + i]);
        }
        auto& o = inPlace ? in : out;
        conv.process (in, o, static_cast<uint32_t> (n));
        for (size_t i = 0; i < n; ++i)
        {
            y[pos + i] = double (o.channels[0][i]);
            if (std::is_same_v<T, double>)
            {
                // EXPECT, not ASSERT: the ASSERT macros return without a value, which a function
                // with a result does not allow.
                EXPECT_EQ (o.channels[1][i], -o.channels[0][i]) << pos + i;
            }
            peak = std::max (peak, std::abs (double (o.channels[0][i])));
            mismatch = std::max (mismatch, std::abs (double (o.channels[1][i]) + o.channels[0][i]));
        }
        pos += n;
    }
    EXPECT_LE (mismatch, 2e-6 * peak);
    return y;
}

// Worst error of y[t], t from `from` on (every `stride`-th sample), against
// the double-precision convolution of x[from ..] with h, relative to the
// largest reference value.
double worstRelativeError (const std::vector<double>& y, const std::vector<double>& x, const std::vector<double>& h,
                           size_t from = 0, size_t stride = 1)
{
    // largest starts above zero so that an all-zero reference does not lead to a division by zero.
    double worst = 0.0, largest = 1e-300;
    for (size_t t = from; t < y.size(); t += stride)
    {
        double want = 0.0;
        // The limit t - from leaves out input from before the reset, so any trace of the old
        // signal counts as error.
        for (size_t m = 0; m < h.size() && m <= t - from; ++m)
            want += h[m] * x[t - m];
        worst = std::max (worst, std::fabs (y[t] - want));
        largest = std::max (largest, std::fabs (want));
    }
    return worst / largest;
}

std::vector<double> noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<double> x (n);
    for (auto& v : x)
        v = u (rng);
    return x;
}

// One run through a layout: kernel length in taps, call lengths used in turn, and whether the
// output replaces the input. The double test inverts inPlace, so between them the two tests run
// both ways at the lengths it covers.
struct LayoutCase
{
    unsigned length;
    std::vector<unsigned> sizes;
    bool inPlace;
};

// Lengths on and around the direct head, the level boundaries (partitions of
// 512 from tap 640 beyond 2176 taps), the long-kernel layout from 16385 taps
// (partitions of 1024 from tap 1280)
// and the product's lengths (1413, 1537, 8192, 16384, 32768), in calls of odd
// and mixed sizes.
const std::vector<LayoutCase> kLayoutCases = {
    { 1, { 64 }, false },          { 63, { 37 }, true },
    { 64, { 1 }, false },          { 65, { 64 }, true },
    { 1023, { 37 }, false },       { 1024, { 64, 1, 63, 200 }, true },
    { 1025, { 7 }, false },        { 1087, { 64 }, false },
    { 1413, { 64 }, true },        { 1537, { 37, 100, 1 }, false },
    { 2049, { 129 }, false },      { 2176, { 64 }, true },
    { 2177, { 37, 64 }, false },   { 8191, { 64 }, false },
    { 8192, { 37 }, true },        { 8193, { 64, 5000, 3, 61 }, false },
    { 12345, { 4099 }, false },    { 16384, { 64 }, false },
    { 16385, { 37, 1000 }, true }, { 32768, { 64 }, true },
    { 32768, { 511, 64 }, false },
};
} // namespace

TEST (QMRPartitionedConvolver, FloatMatchesADoublePrecisionReferenceAcrossThePartitionLayout)
{
    for (const auto& c : kLayoutCases)
    {
        QMRPartitionedConvolver<float> conv (2, c.length);
        // The levels follow each other: level 0 from the head's end, every
        // later one a quarter of its partition length to a whole one after
        // it, in whole partitions of the level before.
        for (unsigned l = 0; l < conv.getNumLevels(); ++l)
        {
            // A level that starts at 640 with partitions of 512 lies 9 whole partitions of 64
            // behind tap 64, and 640 = 512 + 512 / 4 meets the lower bound exactly. A full block
            // of 512 inputs is thus complete 128 samples before its first output is due.
            const unsigned size = conv.getLevelPartitionLength (l), start = conv.getLevelStart (l);
            if (l == 0)
            {
                EXPECT_EQ (start, 64u) << c.length;
                continue;
            }
            EXPECT_GE (start, size + size / 4) << c.length;
            EXPECT_LE (start, 2 * size) << c.length;
            EXPECT_EQ ((start - conv.getLevelStart (l - 1)) % conv.getLevelPartitionLength (l - 1), 0u) << c.length;
        }
        const auto h = decayingKernel (c.length, c.length);
        const std::vector<float> hf (h.begin(), h.end());
        // The reference takes the float-rounded taps and, below, float-rounded input, so that the
        // error measured is the convolver's own and not the rounding of its data.
        std::vector<double> hr (hf.begin(), hf.end());
        conv.setKernel (hf.data());
        // Long kernels: past the whole kernel, checked at every 5th sample.
        const size_t total = c.length + 3000;
        std::vector<double> x = noise (total, c.length + 1);
        for (auto& v : x)
            v = double (float (v));
        const auto y = convolveInCalls (conv, x, c.sizes, c.inPlace);
        // For 32768 taps the full reference would take about 635 million products. A step of 5
        // shares no factor with the power-of-two partition lengths, so the samples checked still
        // move through each position in a partition.
        const double error = worstRelativeError (y, x, hr, 0, c.length > 4096 ? 5 : 1);
        EXPECT_LT (error, 2e-6) << "kernel " << c.length;
    }
}

// Partition lengths and counts per level: up to 16384 taps levels of 64 and
// 512, beyond that of 64 and 1024.
TEST (QMRPartitionedConvolver, PartitionLayoutPerKernelLength)
{
    struct Case
    {
        unsigned length;
        std::vector<std::pair<unsigned, unsigned>> levels; // partition length, first tap
        // Summed over the levels: 8192 taps give (640 - 64) / 64 = 9 partitions of 64 and 7552 /
        // 512 = 14.75, rounded up to 15, of 512, together 24.
        unsigned partitions;
    };
    const std::vector<Case> cases = {
        { 1537, { { 64, 64 } }, 24 },
        { 2176, { { 64, 64 } }, 33 },
        { 2177, { { 64, 64 }, { 512, 640 } }, 13 },
        { 8192, { { 64, 64 }, { 512, 640 } }, 24 },
        { 16384, { { 64, 64 }, { 512, 640 } }, 40 },
        { 16385, { { 64, 64 }, { 1024, 1280 } }, 34 },
        { 32768, { { 64, 64 }, { 1024, 1280 } }, 50 },
        { 40000, { { 64, 64 }, { 1024, 1280 } }, 57 },
    };
    for (const auto& c : cases)
    {
        QMRPartitionedConvolver<float> conv (2, c.length);
        EXPECT_EQ (conv.getHeadLength(), 64u);
        ASSERT_EQ (conv.getNumLevels(), c.levels.size()) << c.length;
        for (unsigned l = 0; l < conv.getNumLevels(); ++l)
        {
            EXPECT_EQ (conv.getLevelPartitionLength (l), c.levels[l].first) << c.length;
            EXPECT_EQ (conv.getLevelStart (l), c.levels[l].second) << c.length;
        }
        EXPECT_EQ (conv.getNumPartitions(), c.partitions) << c.length;
    }
    // The head follows the block length: a power of two from 64 to 256.
    for (const auto& [block, head] : std::vector<std::pair<unsigned, unsigned>> {
             { 1, 64 }, { 100, 64 }, { 128, 128 }, { 255, 128 }, { 256, 256 }, { 512, 256 }, { 4096, 256 } })
        EXPECT_EQ (QMRPartitionedConvolver<float> (2, 1536, block).getHeadLength(), head) << block;
    // Longer heads: the same rules from the head's length on.
    const std::vector<Case> longHeads = {
        { 1536, { { 256, 256 } }, 5 },
        { 8192, { { 256, 256 } }, 31 },
        { 32768, { { 256, 256 }, { 1024, 1280 } }, 35 },
    };
    // With a head of 256 there is no level of 512: 8192 taps make 7936 / 256 = 31 partitions on
    // one level. 32768 taps have (1280 - 256) / 256 = 4 of them and then 31 of 1024.
    for (const auto& c : longHeads)
    {
        QMRPartitionedConvolver<float> conv (2, c.length, 256);
        ASSERT_EQ (conv.getNumLevels(), c.levels.size()) << c.length;
        for (unsigned l = 0; l < conv.getNumLevels(); ++l)
        {
            EXPECT_EQ (conv.getLevelPartitionLength (l), c.levels[l].first) << c.length;
            EXPECT_EQ (conv.getLevelStart (l), c.levels[l].second) << c.length;
        }
        EXPECT_EQ (conv.getNumPartitions(), c.partitions) << c.length;
    }
}

TEST (QMRPartitionedConvolver, DoubleMatchesTheReferenceAcrossThePartitionLayout)
{
    for (const auto& c : kLayoutCases)
    {
        if (c.length > 9000)
            continue;
        QMRPartitionedConvolver<double> conv (2, c.length);
        const auto h = decayingKernel (c.length, c.length + 2);
        conv.setKernel (h.data());
        const auto x = noise (c.length + 2000, c.length + 3);
        const auto y = convolveInCalls (conv, x, c.sizes, ! c.inPlace);
        // Taps and input reach the convolver unrounded in double, so the reference shares its data
        // and the bound can be as low as 1e-13.
        EXPECT_LT (worstRelativeError (y, x, h), 1e-13) << "kernel " << c.length;
    }
}

// A reset mid-stream (mid-block of every level) with a new kernel loaded in
// pieces sounds as a fresh convolver with that kernel: nothing of the old
// signal, kernel or pending work is left.
TEST (QMRPartitionedConvolver, ResetMidStreamThenAPiecewiseKernelSwapStartsClean)
{
    for (const unsigned length : { 1537u, 8192u, 20000u })
        for (const std::vector<unsigned>& sizes :
             { std::vector<unsigned> { 64 }, std::vector<unsigned> { 37, 1, 300 } })
        {
            QMRPartitionedConvolver<float> conv (2, length);
            const auto h1 = decayingKernel (length, 21), h2 = decayingKernel (length, 22);
            const std::vector<float> f1 (h1.begin(), h1.end()), f2 (h2.begin(), h2.end());
            const std::vector<double> r2 (f2.begin(), f2.end());
            conv.setKernel (f1.data());
            // More than two kernel lengths have gone by, so the whole history is filled. The
            // offset lands inside the blocks: for 8192 taps at is 20705, which is 33 past a
            // multiple of 64 and 225 past one of 512.
            const size_t at = 2 * length + 4321;
            auto x = noise (at + length + 2000, length);
            for (auto& v : x)
                v = double (float (v));
            const auto y = convolveInCalls (conv, x, sizes, false, at, &f2);
            EXPECT_LT (worstRelativeError (y, x, r2, at, 3), 2e-6) << length;
        }
}

// A kernel loaded just in time, partitionsReadBy the end of each call, sounds
// exactly like one loaded whole: partitions not yet loaded hold NaN, so any
// read of one ahead of its time shows.
TEST (QMRPartitionedConvolver, PartitionsLoadedJustInTimeSoundLikeAWholeKernel)
{
    struct Case
    {
        unsigned length;
        std::vector<unsigned> sizes;
        unsigned blockSize = 64;
    };
    const std::vector<Case> cases = {
        { 65, { 64 } },          { 1087, { 1, 63, 200 } },    { 8193, { 37 } },
        { 32768, { 64 } },       { 32768, { 512, 7 } },       { 12345, { 4099, 64 } },
        { 32768, { 256 }, 256 }, { 8192, { 512, 100 }, 512 }, { 1536, { 64, 256 }, 256 },
    };
    for (const auto& c : cases)
    {
        const auto taps = decayingKernel (c.length, c.length);
        std::vector<float> kernel (taps.begin(), taps.end());
        // NaN spreads through sums and transforms and equals nothing, itself included, so a single
        // early read fails ASSERT_EQ.
        const std::vector<float> poison (c.length, std::numeric_limits<float>::quiet_NaN());
        const auto x = noise (6 * 4096 + 333, 5);

        QMRPartitionedConvolver<float> whole (2, c.length, c.blockSize), inTime (2, c.length, c.blockSize);
        whole.setKernel (kernel.data());
        // The head's taps are NaN too, and the loads below are the only source of real ones, so
        // loading from partition 0 has to bring in the head as well.
        inTime.setKernel (poison.data());
        inTime.reset();
        const uint32_t total = std::max (inTime.getNumPartitions(), 1u);
        uint32_t loaded = 0;
        auto in = buffer<float> (2, 4099), a = buffer<float> (2, 4099), b = buffer<float> (2, 4099);
        for (size_t pos = 0, k = 0; pos < x.size(); ++k)
        {
            const auto n = static_cast<uint32_t> (std::min<size_t> (c.sizes[k % c.sizes.size()], x.size() - pos));
            // Asks for the time at the end of the call, not its start: a call of 512 crosses
            // several partition borders, and the work done there may read further into the kernel.
            const uint32_t needed = std::min (total, inTime.partitionsReadBy (inTime.getTime() + n));
            if (needed > loaded)
                inTime.loadKernelPartitions (kernel.data(), loaded, needed - loaded);
            loaded = std::max (loaded, needed);
            for (uint32_t i = 0; i < n; ++i)
                in.channels[0][i] = in.channels[1][i] = static_cast<float> (x[pos + i]);
            whole.process (in, a, n);
            inTime.process (in, b, n);
            for (uint32_t ch = 0; ch < 2; ++ch)
                for (uint32_t i = 0; i < n; ++i)
                    ASSERT_EQ (a.channels[ch][i], b.channels[ch][i]) << c.length << " at " << pos + i;
            pos += n;
        }
        // Well before the whole kernel is read, not all of it had to be in.
        if (total > 1)
        {
            EXPECT_LT (inTime.partitionsReadBy (c.sizes[0]), total) << c.length;
        }
        EXPECT_EQ (inTime.partitionsReadBy (UINT64_MAX / 2), total) << c.length;

        // The first call read only the taps of its partitions: a kernel cut
        // there (NaN beyond) gives the same output.
        const uint32_t first = std::min (total, inTime.partitionsReadBy (c.sizes[0]));
        // Taps are counted from the start of the kernel, head included: a kernel of 65 taps has
        // one partition, and the count for it is 65, not 1. The strict growth checked below means
        // that each partition adds at least one tap.
        const uint32_t cut = inTime.tapsOfPartitions (first);
        EXPECT_EQ (inTime.tapsOfPartitions (total), c.length);
        EXPECT_EQ (inTime.tapsOfPartitions (0), 0u);
        for (uint32_t p = 1; p <= total; ++p)
            ASSERT_GT (inTime.tapsOfPartitions (p), inTime.tapsOfPartitions (p - 1)) << c.length << " partition " << p;
        std::vector<float> head (poison);
        std::copy (kernel.begin(), kernel.begin() + cut, head.begin());
        QMRPartitionedConvolver<float> cutAt (2, c.length, c.blockSize);
        cutAt.setKernel (poison.data());
        cutAt.reset();
        // A load that read even one tap past cut would pull a NaN into its partition.
        cutAt.loadKernelPartitions (head.data(), 0, first);
        whole.reset();
        const auto n = std::min<uint32_t> (c.sizes[0], 4099);
        for (uint32_t i = 0; i < n; ++i)
            in.channels[0][i] = in.channels[1][i] = static_cast<float> (x[i]);
        whole.process (in, a, n);
        cutAt.process (in, b, n);
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ (a.channels[0][i], b.channels[0][i]) << c.length << " cut at " << cut << " sample " << i;
    }
}
