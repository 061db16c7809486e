#include "platform/skia/SkBlurMask.h"
#include <cmath>
#include <vector>

SkScalar SkBlurMask::ConvertRadiusToSigma (SkScalar radius)
{
    return radius > 0 ? 0.57735f * radius + 0.5f : 0.0f;
}

namespace
{
// Kernel in 16-bit fixed point, summing to 65536.
std::vector<uint32_t> kernel (float sigma, int& radius)
{
    radius = int (std::ceil (3.0f * sigma));
    std::vector<double> w (size_t (2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
    {
        w[size_t (i + radius)] = std::exp (-0.5 * double (i) * i / (double (sigma) * sigma));
        sum += w[size_t (i + radius)];
    }
    std::vector<uint32_t> k (w.size());
    uint32_t total = 0;
    for (size_t i = 0; i < w.size(); ++i)
    {
        k[i] = uint32_t (std::lround (w[i] / sum * 65536.0));
        total += k[i];
    }
    k[size_t (radius)] += 65536u - total; // exact unit gain
    return k;
}

// One pass down the columns: each output row sums weighted input rows.
void blurCols (uint8_t* data, int width, int height, int rowBytes, int channels, float sigma)
{
    if (! (sigma > 0))
        return;
    int r;
    auto k = kernel (sigma, r);
    const int n = width * channels;
    std::vector<uint8_t> src (size_t (n) * size_t (height));
    for (int y = 0; y < height; ++y)
        std::copy (data + size_t (y) * size_t (rowBytes), data + size_t (y) * size_t (rowBytes) + n,
                   src.begin() + size_t (y) * size_t (n));
    std::vector<uint32_t> accv (static_cast<size_t> (n));
    uint32_t* __restrict acc = accv.data();
    for (int y = 0; y < height; ++y)
    {
        std::fill (accv.begin(), accv.end(), 0u);
        int i0 = std::max (-r, -y), i1 = std::min (r, height - 1 - y);
        for (int i = i0; i <= i1; ++i)
        {
            const uint32_t w = k[size_t (i + r)];
            const uint8_t* __restrict s = src.data() + size_t (y + i) * size_t (n);
            for (int x = 0; x < n; ++x)
                acc[x] += w * s[x];
        }
        uint8_t* __restrict row = data + size_t (y) * size_t (rowBytes);
        for (int x = 0; x < n; ++x)
            row[x] = uint8_t ((acc[x] + 32768u) >> 16);
    }
}

// Vertical box passes done row by row with one running sum per column (cache friendly), in
// place: rows below the one written are still the input; the last left + 1 input rows, which the
// sum takes out again after their output is written, are kept in a ring.
void boxPassColumns (uint8_t* data, int width, int height, int rowBytes, int left, int right,
                     std::vector<uint8_t>& kept, std::vector<uint32_t>& acc)
{
    const int d = left + right + 1;
    // acc <= 255 * d, so acc * (65536 / d) stays below 2^24 and the product vectorises in 32 bits.
    const uint32_t recip = (1u << 16) / uint32_t (d);
    const int ringRows = left + 1;
    kept.resize (size_t (width) * size_t (ringRows));
    acc.assign (size_t (width), 0);
    uint32_t* __restrict sum = acc.data();
    const auto rowAt = [data, rowBytes] (int y) { return data + size_t (y) * size_t (rowBytes); };
    for (int y = 0; y <= right && y < height; ++y)
    {
        const uint8_t* __restrict in = rowAt (y);
        for (int x = 0; x < width; ++x)
            sum[x] += in[x];
    }
    for (int y = 0; y < height; ++y)
    {
        uint8_t* __restrict row = rowAt (y);
        uint8_t* __restrict keep = kept.data() + size_t (y % ringRows) * size_t (width);
        std::copy (row, row + width, keep);
        for (int x = 0; x < width; ++x)
            row[x] = uint8_t ((sum[x] * recip + (1u << 15)) >> 16);
        const int add = y + right + 1, sub = y - left;
        if (add < height)
        {
            const uint8_t* __restrict in = rowAt (add);
            for (int x = 0; x < width; ++x)
                sum[x] += in[x];
        }
        if (sub >= 0)
        {
            const uint8_t* __restrict out = kept.data() + size_t (sub % ringRows) * size_t (width);
            for (int x = 0; x < width; ++x)
                sum[x] -= out[x];
        }
    }
}

void tripleBoxColumns (uint8_t* data, int width, int height, int rowBytes, float sigma)
{
    int d = int (std::floor (sigma * 3.0 * std::sqrt (2.0 * M_PI) / 4.0 + 0.5));
    if (d < 1)
        return;
    std::vector<uint8_t> kept;
    std::vector<uint32_t> acc;
    if (d & 1)
    {
        for (int k = 0; k < 3; ++k)
            boxPassColumns (data, width, height, rowBytes, d / 2, d / 2, kept, acc);
    }
    else
    {
        boxPassColumns (data, width, height, rowBytes, d / 2, d / 2 - 1, kept, acc);
        boxPassColumns (data, width, height, rowBytes, d / 2 - 1, d / 2, kept, acc);
        boxPassColumns (data, width, height, rowBytes, d / 2, d / 2, kept, acc);
    }
}

// Below this sigma a sampled Gaussian kernel; from it on three box passes, as Skia does.
constexpr float kBoxSigma = 2.0f;
} // namespace

namespace
{
// Vertical blur; the loops run across the width, so they vectorise.
void blurColumns (uint8_t* data, int width, int height, int rowBytes, float sigma)
{
    if (! (sigma > 0))
        return;
    if (sigma >= kBoxSigma)
        tripleBoxColumns (data, width, height, rowBytes, sigma);
    else
        blurCols (data, width, height, rowBytes, 1, sigma);
}

void transpose (const uint8_t* src, int width, int height, int srcRowBytes, uint8_t* dst, int dstRowBytes)
{
    constexpr int kBlock = 16;
    for (int y0 = 0; y0 < height; y0 += kBlock)
        for (int x0 = 0; x0 < width; x0 += kBlock)
        {
            const int y1 = std::min (height, y0 + kBlock), x1 = std::min (width, x0 + kBlock);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    dst[size_t (x) * size_t (dstRowBytes) + size_t (y)] =
                        src[size_t (y) * size_t (srcRowBytes) + size_t (x)];
        }
}
} // namespace

void SkBlurMask::BlurA8 (uint8_t* data, int width, int height, int rowBytes, float sigmaX, float sigmaY)
{
    if (! data || width <= 0 || height <= 0)
        return;
    blurColumns (data, width, height, rowBytes, sigmaY);
    if (sigmaX > 0)
    {
        // Rows are blurred as the columns of the transposed plane.
        std::vector<uint8_t> t (size_t (width) * size_t (height));
        transpose (data, width, height, rowBytes, t.data(), height);
        blurColumns (t.data(), height, width, height, sigmaX);
        transpose (t.data(), height, width, height, data, rowBytes);
    }
}
