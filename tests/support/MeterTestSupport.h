#pragma once
// Records and a raster canvas for the meter elements' tests.
#include "dsp/blocks/metering/MeterData.h"
#include "platform/skia/SkSurface.h"
#include "ui/sketch/meters/QMRSketch.h"
#include "ui/sketch/meters/TKSketchAudioParams.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace metertest
{
// A stereo configuration at a rate, with equal host and processing sizes.
inline TKSketchAudioParams paramsAt (double rate, int32_t blockSize = 256)
{
    TKSketchAudioParams p;
    p.processingBlockSize = p.hostBlockSize = blockSize;
    p.processingSampleRate = p.hostSampleRate = rate;
    p.inputChannels = p.outputChannels = 2;
    return p;
}

// A block record of n samples per channel, sample i of channel c from f.
template <typename T>
SharedMeterTypes::QMRAudioBufferMeter<T> block (uint32_t channels, uint32_t n,
                                                const std::function<double (uint32_t, uint32_t)>& f)
{
    SharedMeterTypes::QMRAudioBufferMeter<T> b (channels, n);
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < n; ++i)
            b.buffer.channels[c][i] = static_cast<T> (f (c, i));
    b.numSamples = n;
    return b;
}

inline SharedMeterTypes::DataPoint<float> point (float v)
{
    SharedMeterTypes::DataPoint<float> p;
    p.value = v;
    return p;
}

inline SharedMeterTypes::DataArray<float> pair (float a, float b)
{
    SharedMeterTypes::DataArray<float> p (2);
    p.data[0] = a;
    p.data[1] = b;
    p.count = 2;
    return p;
}

// An element's canvas in raster memory at a pixel scale, native ARGB words.
struct Canvas
{
    Canvas (const QMRSketch& e, float s)
        : scale (s),
          width (int (std::ceil (e.description->w * s))),
          height (int (std::ceil (e.description->h * s))),
          pixels (size_t (width) * size_t (height))
    {
        surface = SkSurface::MakeRasterDirect (SkImageInfo::MakeN32Premul (width, height), pixels.data(),
                                               size_t (width) * 4);
        surface->getCanvas()->scale (s, s);
    }
    // Clears and renders the element the way the host does: animating
    // layers are due.
    void render (QMRSketch& e, bool fullRefresh = false)
    {
        for (auto& layer : e.layers)
            if (layer.animates && layer.animates())
                layer.redrawState = QMRSketch::redrawNow;
        surface->getCanvas()->drawColor (0, SkBlendMode::kSrc);
        e.render (surface->getCanvas(), fullRefresh);
        e.needsFullRedraw = e.needsComposite = false;
    }
    // The word at element pixel (x, y).
    uint32_t at (float x, float y)
    {
        surface->pixels();
        return pixels[size_t (int (y * scale)) * size_t (width) + size_t (int (x * scale))];
    }
    static unsigned alpha (uint32_t p) { return p >> 24; }
    // Rows of element pixels in column x whose alpha is above a threshold.
    int litRows (float x, unsigned threshold = 8)
    {
        surface->pixels();
        int n = 0;
        for (int y = 0; y < height; ++y)
            n += alpha (pixels[size_t (y) * size_t (width) + size_t (int (x * scale))]) > threshold;
        return n;
    }
    float scale;
    int width, height;
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;
};
} // namespace metertest
