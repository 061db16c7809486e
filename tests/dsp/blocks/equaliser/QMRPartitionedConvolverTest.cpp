#include "dsp/blocks/equaliser/QMRPartitionedConvolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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
// `sizes`, in place or not, and compares with direct convolution.
template <typename T>
void runPattern (unsigned channels, unsigned kernelLength, const std::vector<unsigned>& sizes, bool inPlace, double tol,
                 size_t total = 4000)
{
    const auto h = decayingKernel (kernelLength, 7 + kernelLength);
    std::vector<T> ht (h.begin(), h.end());
    QMRPartitionedConvolver<T> conv (channels, kernelLength);
    conv.reset();
    conv.setKernel (ht.data());

    std::mt19937 rng (channels * 31 + kernelLength);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<std::vector<T>> x (channels, std::vector<T> (total)), y (channels, std::vector<T> (total));
    for (auto& ch : x)
        for (auto& v : ch)
            v = static_cast<T> (u (rng));

    unsigned maxSize = 1;
    for (unsigned s : sizes)
        maxSize = std::max (maxSize, s);
    auto in = buffer<T> (channels, maxSize), out = buffer<T> (channels, maxSize);
    size_t pos = 0;
    for (size_t k = 0; pos < total; ++k)
    {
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

TEST (QMRPartitionedConvolver, FloatAndOtherKernelLengths)
{
    for (const auto& p : { kPatterns[0], kPatterns[2], kPatterns[8] })
    {
        runPattern<float> (2, 1024, p, true, 2e-4);
        runPattern<float> (1, 2048, p, false, 3e-4);
    }
    // Lengths that are not whole partitions, and short kernels.
    runPattern<double> (2, 1000, kPatterns[8], false, 1e-10);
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
            std::fill (buf.channels[0], buf.channels[0] + n, 0.0);
            if (pos == 0)
                buf.channels[0][0] = 1.0;
            conv.process (buf, buf, n);
            y.insert (y.end(), buf.channels[0], buf.channels[0] + n);
            pos += n;
        }
        for (unsigned i = 0; i < L; ++i)
            ASSERT_NEAR (y[i], h[i], 1e-12) << i;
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
    conv.reset();
    auto silence = buffer<float> (2, 200);
    for (int k = 0; k < 20; ++k)
    {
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
        used.reset();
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
