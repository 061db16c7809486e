// The product sketch on a real OpenGL context (Xvfb, Mesa), fed by the
// product processor: bar heights, gain reduction, the VU needle in its
// modes, the soft-clip trace and marker, the hub-less sketch, and goldens.
#include "ui/sketch/meters/QMR0712TKVSketch.h"

#include "core/ProcessorTestSupport.h"
#include "support/GLTestWindow.h"
#include "tools/render/TestSignal.h"
#include "ui/sketch/meters/QMRMeterRegistration.h"
#include "ui/sketch/meters/TKVSketchPublic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace juce::gl;

namespace
{
// Layout positions of what the probes look at.
constexpr float meterTop = 7.0f + 97.0f, meterBottom = 7.0f + 301.0f;
constexpr float barX[5] = { 64 + 23, 110 + 23, 156 + 23, 202 + 23, 294 + 23 }; // elements 0 to 4
constexpr uint32_t background = 0xFF808080u;

// The editor's render frame around the product sketch, with the product
// processor playing a signal between frames: everything on the render thread.
struct Rig
{
    Rig (double r, float s, bool dark = false) : rate (r), scale (s), window (692, 482, s), host (processor, false)
    {
        processor.prepareToPlay (rate, 512);
        const auto* record = processor.mAudioParamsForUI[1].read();
        hub = record->meterMessaging;
        params = TKSketchAudioParams::from (*record);
        host.pendingMetering.set (true);
        host.pendingAdvancedPane.set (true);
        host.pendingDarkMode.set (dark ? 1 : 0);
        for (int i = 0; i < 12; ++i)
            host.writeParameterPair (i, processor.getParameters()[i]->getValue(),
                                     processor.getParameters()[i]->getValue());
        window.onContextClosing = [this] {
            if (host.getSketch() != nullptr)
                host.getSketch()->releaseGPUResources();
            if (hub != nullptr)
                hub->clearListeners();
        };
        EXPECT_TRUE (window.waitForFrames (2));
    }
    ~Rig() { window.close(); }

    // Sets a parameter on the processor and tells the sketch, as the editor's poll does.
    void setParameter (int index, float normalised)
    {
        auto* p = processor.getParameters()[index];
        const float before = p->getValue();
        p->setValueNotifyingHost (normalised);
        host.writeParameterPair (index, p->getValue(), before);
    }

    // n frames, each after 1/60 s of the signal (sample t of channel c).
    void run (int n, const std::function<float (int, int64_t)>& signal)
    {
        window.runOnRenderThread ([&] {
            const int perFrame = int (std::lround (rate / 60.0));
            const int chunks = (perFrame + 511) / 512;
            for (int f = 0; f < n; ++f)
            {
                for (int k = 0; k < chunks; ++k)
                {
                    const int len = perFrame / chunks + (k < perFrame % chunks ? 1 : 0);
                    juce::AudioBuffer<float> buffer (2, len);
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < len; ++i)
                            buffer.setSample (c, i, signal (c, t + i));
                    t += len;
                    processor.processBlock (buffer, midi);
                    lastOutputPeak = buffer.getMagnitude (0, len);
                }
                frame (hub);
            }
        });
    }

    void frame (const std::shared_ptr<MeterMessaging>& withHub)
    {
        host.setAudioConfig (withHub != nullptr ? params : TKVSketchPublic::defaultAudioParams(), withHub);
        if (auto* s = host.getSketch())
            s->interfaceScale = scale;
        if (onBuilt && host.getSketch() != nullptr)
            std::exchange (onBuilt, nullptr)();
        host.processMeterMessages();
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        glViewport (0, 0, window.pixelWidth(), window.pixelHeight());
        glClearColor (0.5f, 0.5f, 0.5f, 1.0f);
        glClear (GL_COLOR_BUFFER_BIT);
        host.applyPendingSettings (window.context());
        // Every frame drawn, however loaded the machine: the time budget has tests of its own.
        if (auto* s = host.getSketch())
            for (auto& e : s->elements)
                e->renderTimeAverage = 0.0f;
        host.renderSketch();
    }

    qmrtest::Pixels read()
    {
        qmrtest::Pixels p;
        window.runOnRenderThread ([&] {
            glBindFramebuffer (GL_FRAMEBUFFER, 0);
            p = qmrtest::readFramebuffer (window.pixelWidth(), window.pixelHeight());
        });
        return p;
    }

    QMR0712TKVSketch& sketch() { return static_cast<QMR0712TKVSketch&> (*host.getSketch()); }

    // Lit rows (differing from the background) of a meter column, in layout pixels.
    float barLength (const qmrtest::Pixels& p, int element) const
    {
        int n = 0;
        const int x = int (barX[element] * scale);
        for (int y = int (meterTop * scale); y < int (meterBottom * scale); ++y)
            n += p.at (x, y) != background;
        return float (n) / scale;
    }

    uint32_t at (const qmrtest::Pixels& p, float x, float y) const { return p.at (int (x * scale), int (y * scale)); }

    const double rate;
    const float scale;
    proctest::ProductProcessor processor;
    qmrtest::GLTestWindow window;
    TKVSketchPublic host;
    std::shared_ptr<MeterMessaging> hub;
    TKSketchAudioParams params;
    juce::MidiBuffer midi;
    int64_t t = 0;
    float lastOutputPeak = 0.0f;
    std::function<void()> onBuilt;
};

float sine (double rate, int64_t t, double gain)
{
    return float (gain * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * double (t) / rate));
}

// The bar length the level meters show for a peak: (dB + 30) / 60 of 204 pixels.
float levelBar (double peak)
{
    return 204.0f * float (std::clamp ((20.0 * std::log10 (peak) + 30.0) / 60.0, 0.0, 1.0));
}

int channelOf (uint32_t p, int shift)
{
    return int ((p >> shift) & 0xff);
}

class MeterGL : public proctest::ProcessorSuite
{
protected:
    static void SetUpTestSuite()
    {
        ProcessorSuite::SetUpTestSuite();
        qmrtest::GLTestWindow::initialiseJuce();
    }
};
} // namespace

TEST_F (MeterGL, LevelBarsShowThePeaksOfPlainSignals)
{
    struct Signal
    {
        const char* name;
        double inputPeak;
        std::function<float (double, int64_t)> f;
    };
    const Signal signals[] = {
        { "sine -6 dBFS", 0.5, [] (double r, int64_t t) { return sine (r, t, 0.5); } },
        { "silence", 0.0, [] (double, int64_t) { return 0.0f; } },
        { "square 0 dBFS", 1.0, [] (double r, int64_t t) { return (t / int64_t (r / 200.0)) % 2 ? -1.0f : 1.0f; } },
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& s : signals)
        {
            SCOPED_TRACE (testing::Message() << rate << " " << s.name);
            Rig rig (rate, 1.0f);
            rig.run (90, [&] (int, int64_t t) { return s.f (rate, t); });
            const auto p = rig.read();
            EXPECT_NEAR (rig.barLength (p, 0), levelBar (s.inputPeak), 2.5f);
            EXPECT_NEAR (rig.barLength (p, 4), levelBar (rig.lastOutputPeak), 4.0f);
            if (s.inputPeak >= 1.0)
            {
                // Over: the input bar turns red.
                const uint32_t c = rig.at (p, barX[0], meterBottom - 20.0f);
                EXPECT_GT (channelOf (c, 16), channelOf (c, 8) + 20);
            }
        }
}

TEST_F (MeterGL, GainReductionBarsGrowWhenTheirStageIsTurnedUp)
{
    for (const int stage : { 2, 3, 4 }) // "Comp", "Clip", "Tape"
    {
        SCOPED_TRACE (stage);
        float lengths[2] {};
        for (const float value : { 0.0f, 1.0f })
        {
            Rig rig (48000.0, 1.0f);
            rig.setParameter (stage, value);
            rig.run (90, [&] (int, int64_t t) { return sine (48000.0, t, 0.7); });
            lengths[value > 0.0f] = rig.barLength (rig.read(), stage - 1);
        }
        EXPECT_GT (lengths[1], lengths[0] + 2.0f);
        EXPECT_LE (lengths[1], 204.0f);
    }
}

TEST_F (MeterGL, TheVUNeedleRestsAndPinsAsEachModeSays)
{
    struct Case
    {
        float mode; // "VU Meter Mode": 0 drive, 1 gain reduction, 2 output
        bool loud; // a full-scale square, else silence
        std::vector<std::pair<int, float>> settings; // normalised parameter values
        float lowest, highest; // where the needle must be
        bool lamp;
    };
    const Case cases[] = {
        { 2, false, {}, 0.0f, 0.0f, false }, // output: rests on silence
        // The output clipper keeps the square's peaks below full scale: far right, no lamp.
        { 2, true, {}, 0.6f, 0.85f, false },
        { 0, false, {}, 0.0f, 0.0f, false }, // drive
        { 0, true, { { 2, 1.0f }, { 3, 1.0f }, { 4, 1.0f } }, 1.0f, 1.0f, true }, // every stage driven hard
        { 1, false, {}, 0.999f, 1.0f, false }, // gain reduction: none, so at the top of its scale
        { 1, true, { { 2, 1.0f }, { 3, 1.0f } }, 0.0f, 0.5f, false }, // heavy reduction pulls it down
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.mode << " " << c.loud);
        Rig rig (48000.0, 2.0f);
        rig.setParameter (7, convertTo0to1 (7, c.mode));
        for (const auto& [index, value] : c.settings)
            rig.setParameter (index, value);
        rig.run (120, [&] (int, int64_t t) { return c.loud ? ((t / 120) % 2 ? -1.0f : 1.0f) : 0.0f; });
        const auto p = rig.read();
        const QMRVUMeter& vu = *rig.sketch().vuMeter;
        const float position = vu.needlePositions[0];
        EXPECT_GE (position, c.lowest);
        EXPECT_LE (position, c.highest);
        // In the pixels: the white needle where the meter says, not at the other end.
        const auto [bottom, top] = vu.detectorRange();
        const auto tip = [&] (float v) {
            const SkPoint q = vu.pointAt (vu.needleLength - 4.0f, vu.angleOf (v));
            return rig.at (p, 434.0f + q.fX, 64.0f + q.fY);
        };
        EXPECT_GT (channelOf (tip (bottom + position * (top - bottom)), 8), 200);
        EXPECT_LT (channelOf (tip (position > 0.5f ? bottom : top), 8), 200);
        const SkPoint lamp = vu.lampCentre();
        EXPECT_EQ (channelOf (rig.at (p, 434.0f + lamp.fX, 64.0f + lamp.fY), 8) > 0x98, c.lamp);
    }
}

TEST_F (MeterGL, TheSoftClipTraceAndMarkerFollowTheClippersCurve)
{
    Rig rig (48000.0, 1.0f);
    std::vector<SkPoint> fed;
    rig.onBuilt = [&] {
        // A second listener on the trace's key sees the points the display plots.
        QMRMeterRegistration::addListener (
            *rig.hub, { softClipMeterId, 0 },
            [&] (const MeterData& d) {
                const auto& b = dynamic_cast<const SharedMeterTypes::QMRAudioBufferMeter<float>&> (d);
                for (uint32_t i = 0; i < b.numSamples; ++i)
                {
                    const auto map = [] (float level, float a, float b2) {
                        return a + (b2 - a) * (20.0f * std::log10 (level) + 60.0f) / 70.0f;
                    };
                    fed.push_back ({ map (b.buffer.channels[0][i], 0, 175), map (b.buffer.channels[1][i], 175, 0) });
                }
            },
            rig.params);
    };
    rig.setParameter (6, convertTo0to1 (6, 12.0f)); // "Output" up: into the clipper
    rig.run (60, [] (int, int64_t t) { return sine (48000.0, t, 0.5 * (1.0 + double (t % 4800) / 4800.0)); });
    const auto p = rig.read();
    ASSERT_GT (fed.size(), 1000u);

    // Every lit pixel of the plot away from the marker's edges lies near a fed point.
    int lit = 0, stray = 0;
    for (int y = 0; y < 175 - 6; ++y)
        for (int x = 6; x < 175; ++x)
        {
            const uint32_t c = rig.at (p, 517.0f + float (x) + 0.5f, float (y) + 0.5f);
            if (std::abs (channelOf (c, 8) - 128) < 12 && std::abs (channelOf (c, 16) - 128) < 12)
                continue;
            ++lit;
            float best = 1e9f;
            for (const SkPoint& q : fed)
                best = std::min (best, std::hypot (q.fX - float (x), q.fY - float (y)));
            stray += best > 6.0f;
        }
    EXPECT_GT (lit, 50);
    EXPECT_EQ (stray, 0);

    // The marker reaches along the bottom to the newest input peak.
    const SkPoint m = rig.sketch().softClipCurve->markerPoint();
    ASSERT_GT (m.fX, 20.0f);
    EXPECT_NE (rig.at (p, 517.0f + m.fX - 3.0f, 173.0f), background);
    EXPECT_EQ (rig.at (p, 517.0f + std::min (m.fX + 8.0f, 174.0f), 173.0f) == background, m.fX + 8.0f < 174.0f);
}

TEST_F (MeterGL, WithoutAHubTheMetersRestAndTheModesShowTheirScales)
{
    Rig rig (48000.0, 2.0f);
    std::string units[3];
    qmrtest::Pixels unitPixels[3];
    for (const int mode : { 0, 1, 2 })
    {
        rig.setParameter (7, convertTo0to1 (7, float (mode)));
        rig.window.runOnRenderThread ([&] {
            for (int f = 0; f < 3; ++f)
                rig.frame (nullptr);
        });
        const auto p = rig.read();
        for (int e = 0; e < 5; ++e)
            EXPECT_EQ (rig.barLength (p, e), 0.0f) << e;
        const QMRVUMeter& vu = *rig.sketch().vuMeter;
        units[mode] = vu.unitLabel;
        // At rest: the needle on the left of every scale.
        const SkPoint q = vu.pointAt (vu.needleLength - 4.0f, vu.angleOf (vu.detectorRange().first));
        EXPECT_GT (channelOf (rig.at (p, 434.0f + q.fX, 64.0f + q.fY), 8), 200) << mode;
        unitPixels[mode] = p;
    }
    EXPECT_EQ (units[0], "%");
    EXPECT_EQ (units[1], "dB");
    EXPECT_EQ (units[2], "vu");
    // The sidebar's pixels differ between every two modes (scale, labels, unit).
    const auto differ = [&] (const qmrtest::Pixels& a, const qmrtest::Pixels& b) {
        int n = 0;
        for (int y = int (64 * 2); y < int (118 * 2); ++y)
            for (int x = int (434 * 2); x < int (488 * 2); ++x)
                n += a.at (x, y) != b.at (x, y);
        return n;
    };
    EXPECT_GT (differ (unitPixels[0], unitPixels[1]), 20);
    EXPECT_GT (differ (unitPixels[1], unitPixels[2]), 20);
    EXPECT_GT (differ (unitPixels[0], unitPixels[2]), 20);
}

struct GoldenCase
{
    const char* name;
    bool dark;
    float scale;
};

class MeterGolden : public MeterGL, public testing::WithParamInterface<GoldenCase>
{
};

TEST_P (MeterGolden, TheWholeSketchMatches)
{
    const auto c = GetParam();
    Rig rig (48000.0, c.scale, c.dark);
    const auto signal = qmr::render::TestSignal::make (48000.0, 2, 2.0);
    rig.setParameter (2, 0.8f);
    rig.setParameter (6, convertTo0to1 (6, 6.0f));
    rig.run (90, [&] (int ch, int64_t t) { return signal.getSample (ch, int (t % signal.getNumSamples())); });
    EXPECT_TRUE (qmrtest::matchesGolden (rig.read(), std::string ("tests/ui/sketch/golden/") + c.name + ".png"));
}

INSTANTIATE_TEST_SUITE_P (Meters, MeterGolden,
                          testing::Values (GoldenCase { "meters_light_1x", false, 1.0f },
                                           GoldenCase { "meters_dark_1x", true, 1.0f },
                                           GoldenCase { "meters_light_2x", false, 2.0f },
                                           GoldenCase { "meters_dark_2x", true, 2.0f }),
                          [] (const testing::TestParamInfo<GoldenCase>& i) { return std::string (i.param.name); });
