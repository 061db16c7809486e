#pragma once

#include "ui/sketch/meters/QMRMeterRegistration.h"

#include "tools/render/TestSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

namespace meterroad
{
// Stands for one meter element on the render thread: its handler checks the
// record's type (a reference downcast, as the elements do) and its values.
class ProbeElement
{
public:
    ProbeElement (MeterMessaging::MeterKey k, const TKSketchAudioParams& p) : key (k), params (p) {}

    unsigned onPoint (const MeterData& d)
    {
        check (finiteIn (dynamic_cast<const SharedMeterTypes::DataPoint<float>&> (d).value, 0.0f, 1.0f));
        return ++delivered;
    }
    void onArray (const MeterData& d)
    {
        const auto& a = dynamic_cast<const SharedMeterTypes::DataArray<float>&> (d);
        bool ok = a.count == 2 && a.capacity == 2;
        for (uint32_t i = 0; ok && i < a.count; ++i)
            ok = finiteIn (a.data[i], 0.0f, 64.0f);
        check (ok);
        ++delivered;
    }
    template <typename T>
    void onBlock (const MeterData& d)
    {
        const auto& b = dynamic_cast<const SharedMeterTypes::QMRAudioBufferMeter<T>&> (d);
        const auto& row = QMRMeterRegistration::find (key);
        const uint32_t channels = static_cast<uint32_t> (row.channels != 0 ? row.channels : params.outputChannels);
        bool ok = b.buffer.numChannels == channels && b.buffer.numSamples == uint32_t (params.processingBlockSize)
            && b.numSamples > 0 && b.numSamples <= b.buffer.numSamples;
        // Levels and gains are never negative; audio stays within a few units.
        const bool levels = key.meterId == softClipMeterId;
        for (uint32_t c = 0; ok && c < b.buffer.numChannels; ++c)
            for (uint32_t i = 0; ok && i < b.numSamples; ++i)
                ok = finiteIn (static_cast<float> (b.buffer.channels[c][i]), levels ? 0.0f : -8.0f, 64.0f);
        check (ok);
        ++delivered;
    }

    // Registers this probe's handler for its key through the key table.
    static std::shared_ptr<ProbeElement> registerFor (MeterMessaging& hub, MeterMessaging::MeterKey key,
                                                      const TKSketchAudioParams& params)
    {
        using R = QMRMeterRegistration::Record;
        auto probe = std::make_shared<ProbeElement> (key, params);
        switch (QMRMeterRegistration::find (key).record)
        {
            case R::point: QMRMeterRegistration::addListener (hub, key, probe, &ProbeElement::onPoint, params); break;
            case R::array: QMRMeterRegistration::addListener (hub, key, probe, &ProbeElement::onArray, params); break;
            case R::floatBlock:
                QMRMeterRegistration::addListener (hub, key, probe, &ProbeElement::onBlock<float>, params);
                break;
            case R::doubleBlock:
                QMRMeterRegistration::addListener (hub, key, probe, &ProbeElement::onBlock<double>, params);
                break;
        }
        return probe;
    }

    const MeterMessaging::MeterKey key;
    const TKSketchAudioParams params;
    unsigned delivered = 0;
    unsigned implausible = 0;

private:
    static bool finiteIn (float v, float lo, float hi) { return std::isfinite (v) && v >= lo && v <= hi; }
    void check (bool ok) { implausible += ok ? 0u : 1u; }
};

// What a sketch rebuild does on the render thread: clear the old listeners,
// register all keys of the seven meters, enable the hub.
struct RenderSide
{
    std::vector<std::shared_ptr<ProbeElement>> probes;
    std::vector<std::weak_ptr<ProbeElement>> released;
    // Per row of the key table, over every rebuild.
    std::vector<unsigned> delivered = std::vector<unsigned> (QMRMeterRegistration::keys().size(), 0);
    unsigned implausible = 0;

    void rebuild (MeterMessaging& hub, const TKSketchAudioParams& params)
    {
        hub.clearListeners();
        collect();
        for (const auto& row : QMRMeterRegistration::keys())
            probes.push_back (ProbeElement::registerFor (hub, row.key, params));
        hub.enable();
    }

    // Takes the probes' counts and lets them go.
    void collect()
    {
        for (size_t i = 0; i < probes.size(); ++i)
        {
            delivered[i] += probes[i]->delivered;
            implausible += probes[i]->implausible;
            released.push_back (probes[i]);
        }
        probes.clear();
    }

    // The last drain and the closing clear; returns the listener calls that threw.
    uint32_t finish (MeterMessaging& hub)
    {
        const uint32_t throwing = hub.processMessages();
        hub.clearListeners();
        collect();
        return throwing;
    }

    // Every key delivered, every record plausible, every probe freed.
    void expectClean (uint32_t throwing, const char* label) const
    {
        EXPECT_EQ (throwing, 0u) << label;
        EXPECT_EQ (implausible, 0u) << label;
        for (size_t i = 0; i < delivered.size(); ++i)
            EXPECT_GT (delivered[i], 0u) << label << ": key row " << i;
        EXPECT_TRUE (allReleased()) << label;
    }

    // Whether every element of an earlier sketch was freed.
    bool allReleased() const
    {
        return std::all_of (released.begin(), released.end(), [] (const auto& w) { return w.expired(); });
    }
};

// The test signal in consecutive blocks, from the start again at its end.
class SignalBlocks
{
public:
    explicit SignalBlocks (double seconds) : input (qmr::render::TestSignal::make (48000.0, 2, seconds)) {}
    void next (juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        if (position + n > input.getNumSamples())
            position = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, position, n);
        position += n;
    }

private:
    juce::AudioBuffer<float> input;
    int position = 0;
};
} // namespace meterroad
