#pragma once

#include "dsp/blocks/metering/MeterMessaging.h"
#include "ui/sketch/meters/HostTransportTracker.h"
#include "ui/sketch/meters/TKSketchAudioParams.h"
#include "ui/sketch/meters/TKVSketchAbstract.h"
#include "ui/toolkit/base/TKVFocusRing.h"
#include "ui/toolkit/handover/QMRDataMover.h"
#include "ui/toolkit/handover/TKVThreadCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace juce
{
class TKVAudioParameter;
class OpenGLContext;
} // namespace juce

// The component through which the editor shows the meter sketch, and the
// only way other threads reach it.
//
// Threads: the constructor, the destructor, the setting writers and the
// mouse, focus and drop handlers run on the message thread; setAudioConfig,
// processMeterMessages, applyPendingSettings, applyAllSettings and
// renderSketch on the render thread. mutex guards the sketch while the
// render thread replaces it and while the message thread passes input to
// it; the per-frame drawing does not take it. Settings cross as atomic value
// and flag pairs, parameter values as 64-bit pairs, highlight maps through
// a triple buffer. The render thread never waits on the audio thread.
class TKVSketchPublic : public juce::Component, public juce::TKVFocusRing
{
public:
    using Highlights = std::map<int, std::map<int, bool>>;
    using Factory = std::function<std::unique_ptr<TKVSketchAbstract> (
        const TKVSketchAbstract::Settings&, const TKSketchAudioParams&, const std::shared_ptr<MeterMessaging>&)>;

    // A setting written by the message thread: value first, flag second.
    template <typename T>
    struct Pending
    {
        void set (T v) noexcept
        {
            value.exchange (v);
            changed.exchange (true);
        }
        bool take() noexcept { return changed.exchange (false); }
        std::atomic<T> value {};
        std::atomic<bool> changed { false };
    };

    TKVSketchPublic (juce::AudioProcessor& processor, bool gpuMode);
    ~TKVSketchPublic() override;

    // Message thread.
    void writeParameterPair (int index, float newest, float before) noexcept;
    void publishHighlights (Highlights map);
    void filesDropped (const juce::StringArray& files, int x, int y);
    bool isInterestedInFileDrag (const juce::StringArray& files);
    void setMidiLearnActive (bool on) noexcept { midiLearnActive = on; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    // Render thread.
    void setAudioConfig (const TKSketchAudioParams& params, std::weak_ptr<MeterMessaging> hub);
    void processMeterMessages();
    void applyPendingSettings (juce::OpenGLContext& context);
    // The settings and the frame without the context check (scale: device
    // pixels per layout pixel).
    void applyPendingSettingsAndRender (float scale);
    void applyAllSettings();
    void renderSketch();
    // renderSketch in three steps, so that a caller can composite only parts of the window:
    // drawSketch draws the due elements (the sketch's drawnAreas lists them), compositeSketch
    // composites the shown ones that meet area (all without one), finishSketchFrame ends the
    // frame (animation tick, focus ring) and notes whether the sketch wants another frame.
    void drawSketch();
    void compositeSketch (const juce::Rectangle<int>* area);
    void finishSketchFrame();

    // Any thread: whether the sketch needs a frame (input, a setting or a value given since the
    // last call, or what the last frame left to do); clears the request.
    bool takeFrameRequest() noexcept;

    // The focus ring the last frame asked for, in this component's
    // coordinates, with its corner radius and colour.
    struct Ring
    {
        juce::Rectangle<float> bounds;
        float cornerRadius = 0.0f;
        uint32_t colour = 0;
    };
    Ring getRing() const;

    TKVSketchAbstract* getSketch() const noexcept { return sketch.get(); }

    // The default configuration the editor passes when no sketch came for
    // a while.
    static TKSketchAudioParams defaultAudioParams() noexcept;
    static bool isValid (const TKSketchAudioParams& params) noexcept;

    const bool gpuMode;
    bool midiLearnActive = false;
    std::atomic<bool> hasKeyboardFocus { false };
    bool needsGPUSetup = false;
    TKSketchAudioParams audioParams;
    std::array<juce::TKVAudioParameter*, TKVSketchAbstract::numParameters> parameters {};
    HostTransportTracker transport;
    std::unique_ptr<TKVSketchAbstract> sketch;
    std::recursive_mutex mutex;
    std::shared_ptr<MeterMessaging> meterHub;
    std::array<std::atomic<uint64_t>, TKVSketchAbstract::numParameters> parameterPairs {};
    std::atomic<bool> parameterPairsChanged { false };
    std::atomic<bool> frameRequested { true };
    std::vector<std::shared_ptr<juce::TKVComponent>> sketchControls;

    Pending<bool> pendingAdvancedPane;
    Pending<int32_t> pendingLanguage;
    Pending<int32_t> pendingDarkMode;
    Pending<bool> pendingMetering;
    Pending<int32_t> pendingDoubleClickKeyEntry;
    Pending<int32_t> pendingIndex;
    QMRDataMover<Highlights> highlightMaps;
    std::atomic<bool> highlightMapChanged { false };
#if QMR_THREAD_CHECKS
    // The render thread, recorded by the editor when its GL context is created; until then
    // every thread may call the render side.
    juce::TKVThreadCheck::ThreadRecord renderThread;
#endif

    std::vector<TKVSketchAbstract::ParameterChange> changes;
    std::vector<TKVSketchAbstract::GestureEvent> gestures;

    // Builds every sketch; tests replace it.
    Factory factory;
    // Builds that threw: counted, logged once; retried at most once a
    // second while the configuration stays.
    int failedBuilds = 0;
    static constexpr std::chrono::milliseconds retryInterval { 1000 };

private:
    bool handleSketchMouseEvent (int type, const juce::MouseEvent& event);
    // The pending settings and the mirror; false without a sketch.
    bool applySettings();
    void rebuild (const TKSketchAudioParams& params);
    void removeSketch();
    void retryFailedBuild();
    juce::TKVAudioParameter& parameterAt (int index) const;
    void applyChange (const TKVSketchAbstract::ParameterChange& change);
    void beginGesture (int index, int source);

    std::atomic<bool> highlightPublished { false };
    // Mouse gestures begun on the host and not yet ended.
    std::set<int32_t> hostGestures;
    bool buildPending = false;
    // The newest configuration given, valid or not.
    TKSketchAudioParams lastConfig;
    std::chrono::steady_clock::time_point lastBuildAttempt {};
    mutable std::mutex ringLock;
    Ring ring;
};
