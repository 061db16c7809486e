/*
 * Connects the editor, the host's parameters and a replaceable meter sketch across the message and
 * render threads. Values and settings written on the message thread wait in atomics until
 * applySettings hands them to the sketch at the start of a frame; drawing, compositing and
 * finishSketchFrame then follow. Mouse input and dropped files go the other way: the sketch fills
 * change and gesture lists, which are replayed on the host parameters. A new audio configuration
 * destroys the sketch and builds another under the mutex, and a build that threw is tried again
 * later from the same render calls.
 */
#include "ui/sketch/meters/TKVSketchPublic.h"

#include "core/TKVAudioParameter.h"
#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/sketch/gpu/TKVRenderContext.h"
#include "ui/sketch/meters/TKVSketchFactory.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>
#include <limits>
#include <stdexcept>

TKVSketchPublic::TKVSketchPublic (juce::AudioProcessor& processor, bool gpu)
    : gpuMode (gpu),
      factory (createMeterSketch)
{
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    const auto& list = processor.getParameters();
    // Slots past the end of the list, or whose parameter is of another type, stay null;
    // parameterAt throws for those.
    for (int i = 0; i < TKVSketchAbstract::numParameters && i < list.size(); ++i)
        parameters[(size_t) i] = dynamic_cast<juce::TKVAudioParameter*> (list[i]);
    changes.reserve (12);
    gestures.reserve (24);
}

TKVSketchPublic::~TKVSketchPublic()
{
    // The key listener is the sketch itself, so it has to be unregistered while the sketch still
    // exists.
    if (sketch != nullptr)
        removeKeyListener (sketch->keyListener());
}

TKSketchAudioParams TKVSketchPublic::defaultAudioParams() noexcept
{
    return { 256, 256, 48000.0, 48000.0, 2, 2, 0, 1, 1 };
}

bool TKVSketchPublic::isValid (const TKSketchAudioParams& p) noexcept
{
    // The comparison with zero also turns away a NaN sample rate, for which it is false.
    return p.processingBlockSize != 0 && p.processingSampleRate > 0.0 && p.inputChannels != 0 && p.outputChannels != 0;
}

// ---------------------------------------------------------------------------
// Message thread

void TKVSketchPublic::writeParameterPair (int i, float newest, float before) noexcept
{
    QMR_CHECK_MESSAGE_THREAD();
    if (i < 0 || i >= TKVSketchAbstract::numParameters)
        return;
    const uint64_t pair = TKVSketchAbstract::packPair (newest, before);
    // The pair is stored before the flag, while applySettings clears the flag before the pairs are
    // read. A write that lands between those two steps raises the flag again and is picked up next
    // frame. Writing an identical pair requests nothing.
    if (parameterPairs[(size_t) i].exchange (pair) != pair)
    {
        parameterPairsChanged.exchange (true);
        frameRequested.store (true);
    }
}

void TKVSketchPublic::publishHighlights (Highlights map)
{
    QMR_CHECK_MESSAGE_THREAD();
    highlightMaps.publish (std::move (map));
    // Stays set from the first map on, so that applyAllSettings can give the latest map to a
    // rebuilt sketch even after highlightMapChanged has been taken.
    highlightPublished.store (true);
    highlightMapChanged.exchange (true);
    frameRequested.store (true);
}

void TKVSketchPublic::focusGained (FocusChangeType)
{
    QMR_CHECK_MESSAGE_THREAD();
    hasKeyboardFocus = true;
    frameRequested.store (true);
}

void TKVSketchPublic::focusLost (FocusChangeType)
{
    QMR_CHECK_MESSAGE_THREAD();
    hasKeyboardFocus = false;
    frameRequested.store (true);
    // The render thread may be replacing the sketch, so the pointer is tested and used under the
    // mutex.
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    if (sketch != nullptr)
        sketch->focusedElement.store (-1);
}

// An event the sketch doesn't handle is passed to the parent component, converted to the parent's
// coordinates.
#define QMR_FORWARD_MOUSE(name, type)                         \
    void TKVSketchPublic::name (const juce::MouseEvent& e)    \
    {                                                         \
        if (! handleSketchMouseEvent (type, e))               \
            if (auto* parent = getParentComponent())          \
                parent->name (e.getEventRelativeTo (parent)); \
    }
QMR_FORWARD_MOUSE (mouseEnter, TKVSketchAbstract::mouseEnter)
QMR_FORWARD_MOUSE (mouseExit, TKVSketchAbstract::mouseExit)
QMR_FORWARD_MOUSE (mouseDown, TKVSketchAbstract::mouseDown)
QMR_FORWARD_MOUSE (mouseUp, TKVSketchAbstract::mouseUp)
QMR_FORWARD_MOUSE (mouseMove, TKVSketchAbstract::mouseMove)
QMR_FORWARD_MOUSE (mouseDrag, TKVSketchAbstract::mouseDrag)
#undef QMR_FORWARD_MOUSE

juce::TKVAudioParameter& TKVSketchPublic::parameterAt (int i) const
{
    if (i < 0 || i >= TKVSketchAbstract::numParameters || parameters[(size_t) i] == nullptr)
        throw std::out_of_range ("invalid map<K, T> key");
    return *parameters[(size_t) i];
}

void TKVSketchPublic::beginGesture (int i, int source)
{
    parameterAt (i).beginGesture (source);
}

// Converts the sketch's normalised value to a legal plain value and back, so the parameter
// receives the normalised position of the snapped value, which can differ from the one the mouse
// gave.
void TKVSketchPublic::applyChange (const TKVSketchAbstract::ParameterChange& c)
{
    auto& p = parameterAt (c.parameterIndex);
    const auto index = (uint32_t) c.parameterIndex;
    float r = convertFrom0to1AndSnap (index, c.value);
    r = snapToLegalValue (index, r);
    if (r == 0.0f)
        r = 0.0f; // no negative zero
    const float n = convertTo0to1 (index, r);
    p.setValue (n);
    p.sendValueChangedMessageToListeners (n);
}

// Lets the sketch fill the two lists, then replays them in the order begin, change, end, so that a
// click that both starts and finishes an edit still has its value inside the gesture. The lists
// are members reused between events, hence the clearing before and after.
bool TKVSketchPublic::handleSketchMouseEvent (int type, const juce::MouseEvent& event)
{
    QMR_CHECK_MESSAGE_THREAD();
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    frameRequested.store (true);
    if (sketch == nullptr)
        return false;
    changes.clear();
    gestures.clear();
    const bool handled = sketch->handleMouseEvent (type, event, changes, gestures);
    if (! handled)
    {
        // Not handled, but a release off every element still ends what the
        // press began.
        changes.clear();
        // Turns each record into an end. Those for parameters with no gesture open on the host
        // drop out below, where hostGestures has nothing to erase.
        for (auto& g : gestures)
            g.begin = false;
    }

    // In learn mode nothing changes and nothing new begins, but gestures
    // already open still end, so that the host sees no parameter held.
    if (midiLearnActive)
        changes.clear();
    for (const auto& g : gestures)
        if (g.begin && handled && ! midiLearnActive)
        {
            beginGesture (g.parameterIndex, juce::TKVAudioParameter::mouseGesture);
            // Remembers what was really begun. If parameter 3 is pressed in learn mode, it never
            // enters the set, and its release later sends no unmatched end to the host.
            hostGestures.insert (g.parameterIndex);
        }
    for (const auto& c : changes)
        applyChange (c);
    changes.clear();
    for (const auto& g : gestures)
        if (! g.begin && hostGestures.erase (g.parameterIndex) != 0)
            parameterAt (g.parameterIndex).endGesture (juce::TKVAudioParameter::mouseGesture);
    gestures.clear();
    return handled;
}

bool TKVSketchPublic::isInterestedInFileDrag (const juce::StringArray& files)
{
    QMR_CHECK_MESSAGE_THREAD();
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    return sketch != nullptr && sketch->isInterestedInFileDrag (files);
}

void TKVSketchPublic::filesDropped (const juce::StringArray& files, int x, int y)
{
    QMR_CHECK_MESSAGE_THREAD();
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    frameRequested.store (true);
    changes.clear();
    if (sketch != nullptr)
        sketch->filesDropped (files, x, y, changes);
    if (midiLearnActive)
        changes.clear();
    // The loop works on a local list, so a nested call that clears or refills changes while
    // listeners run can't disturb it.
    const auto dropped = std::move (changes);
    changes.clear();
    for (const auto& c : dropped)
    {
        beginGesture (c.parameterIndex, juce::TKVAudioParameter::linkGesture);
        const juce::TKVAudioParameter::ScopedGesture gesture (parameterAt (c.parameterIndex),
                                                              juce::TKVAudioParameter::linkGesture);
        applyChange (c);
    }
}

// ---------------------------------------------------------------------------
// Render thread

void TKVSketchPublic::removeSketch()
{
    if (sketch == nullptr)
        return;
    // Unregister, release, destroy: the listener belongs to the sketch, and its GPU resources have
    // to go while the context is current, not in the destructor.
    removeKeyListener (sketch->keyListener());
    sketch->releaseGPUResources();
    sketch.reset();
}

// Acts only when the hub or the parameters differ from the last call; otherwise it just gives a
// failed build its chance to run again. An expired hub reference counts as null, which still
// allows a sketch to be built, only without a hub.
void TKVSketchPublic::setAudioConfig (const TKSketchAudioParams& params, std::weak_ptr<MeterMessaging> hubRef)
{
    QMR_CHECK_RECORDED_THREAD (renderThread, "render");
    auto hub = hubRef.lock();
    if (hub == meterHub && params == lastConfig)
        return retryFailedBuild();
    // Recorded even when invalid, so the same unusable configuration is not worked through again
    // on each call.
    lastConfig = params;

    if (meterHub != nullptr)
        meterHub->clearListeners();
    if (hub != nullptr && hub != meterHub)
        hub->clearListeners();
    meterHub = std::move (hub);

    const std::lock_guard<std::recursive_mutex> lock (mutex);
    buildPending = false;
    if (! isValid (params))
    {
        removeSketch();
        return;
    }
    rebuild (params);
}

void TKVSketchPublic::rebuild (const TKSketchAudioParams& params)
{
    // The old sketch goes before the new one registers: its elements let go
    // of the hub and of their GPU state, and no half-built state remains
    // when the build throws.
    removeSketch();
    // Taken before the build, so the retry interval runs from the start of the attempt and not
    // from its failure.
    lastBuildAttempt = std::chrono::steady_clock::now();
    try
    {
        sketch = factory ({ 692, 482, gpuMode }, params, meterHub);
    }
    catch (const std::exception& e)
    {
        if (meterHub != nullptr)
            meterHub->clearListeners();
        // The count is tested before it is raised: the first failure is logged, the following ones
        // are only counted.
        if (failedBuilds++ == 0)
            juce::Logger::writeToLog (juce::String ("Meter display could not be built: ") + e.what());
        buildPending = true;
        return;
    }
    // A factory that returns null without throwing leaves no sketch and no pending build, so
    // nothing is retried until the configuration changes.
    if (sketch == nullptr)
        return;
    if (meterHub != nullptr)
        meterHub->enable();
    addKeyListener (sketch->keyListener());
    sketch->focusParentEditor = [this] { juce::TKVHelpers::focusParentEditor (this); };
    sketch->setSketchControls (sketchControls);
    needsGPUSetup = true;
    audioParams = params;
    // The pending flags may already have been taken for the previous sketch, so the new one gets
    // the stored values whatever the flags say.
    applyAllSettings();
}

void TKVSketchPublic::retryFailedBuild()
{
    // With a build that failed at 0 ms, a call at 400 ms returns here and one at 1000 ms builds
    // again. Another failure in rebuild sets buildPending and the time anew.
    if (! buildPending || std::chrono::steady_clock::now() - lastBuildAttempt < retryInterval)
        return;
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    buildPending = false;
    if (meterHub != nullptr)
        meterHub->clearListeners();
    rebuild (lastConfig);
}

void TKVSketchPublic::processMeterMessages()
{
    QMR_CHECK_RECORDED_THREAD (renderThread, "render");
    if (meterHub == nullptr)
        return;
    try
    {
        meterHub->processMessages();
    }
    catch (...)
    {
    }
}

void TKVSketchPublic::applyPendingSettings (juce::OpenGLContext& context)
{
    QMR_CHECK_RECORDED_THREAD (renderThread, "render");
    // The context test has to come first: applySettings consumes the change flags, and with the
    // context not current they must stay raised for a later frame.
    if (! isRenderContextCurrent (context) || ! applySettings())
        return;
    sketch->render (context, needsGPUSetup);
    needsGPUSetup = false;
}

void TKVSketchPublic::applyPendingSettingsAndRender (float scale)
{
    QMR_CHECK_RECORDED_THREAD (renderThread, "render");
    if (! applySettings())
        return;
    // A scale of 2 with an interfaceScale of 1.5 gives 3 device pixels per layout pixel.
    sketch->renderFrame (scale * sketch->interfaceScale, needsGPUSetup);
    needsGPUSetup = false;
}

// Without a sketch it returns before any flag is taken, so settings wait for the next one. Each
// take clears the flag before the value is read; a set in between is at worst applied twice, never
// lost.
bool TKVSketchPublic::applySettings()
{
    retryFailedBuild();
    if (sketch == nullptr)
        return false;
    auto& s = *sketch;
    if (pendingAdvancedPane.take())
    {
        s.advancedPaneOpen.exchange (pendingAdvancedPane.value.load());
        s.advancedPaneChanged();
    }
    if (pendingLanguage.take())
        for (auto& e : s.elements)
        {
            e->language = pendingLanguage.value.load();
            e->needsFullRedraw = true;
        }
    if (pendingDarkMode.take())
        s.setDarkMode (pendingDarkMode.value.load());
    if (pendingIndex.take())
        s.setIndex (pendingIndex.value.load());
    if (pendingMetering.take())
        s.setMeteringEnabled (pendingMetering.value.load());
    if (pendingDoubleClickKeyEntry.take())
        for (auto& e : s.elements)
            e->doubleClickKeyEntry = pendingDoubleClickKeyEntry.value.load() == 1;
    if (transport.changed)
    {
        transport.changed = false;
        s.setHostTransport ({ transport.ppqPosition, transport.tempo });
    }
    if (highlightMapChanged.exchange (false) && highlightPublished.load())
        s.applyHighlights (highlightMaps.read());
    // Called on frames without new values too, with false. The flag is cleared before the call,
    // thus before the pairs are read.
    s.syncParameters (parameterPairsChanged.exchange (false), parameterPairs);
    return true;
}

void TKVSketchPublic::applyAllSettings()
{
    QMR_CHECK_RECORDED_THREAD (renderThread, "render");
    if (sketch == nullptr)
        return;
    auto& s = *sketch;
    s.advancedPaneOpen.exchange (pendingAdvancedPane.value.load());
    s.advancedPaneChanged();
    s.setIndex (pendingIndex.value.load());
    s.setMeteringEnabled (pendingMetering.value.load());
    for (auto& e : s.elements)
        e->doubleClickKeyEntry = pendingDoubleClickKeyEntry.value.load() == 1;
    s.setHostTransport ({ transport.ppqPosition, transport.tempo });
    s.setDarkMode (pendingDarkMode.value.load());
    for (auto& e : s.elements)
    {
        e->language = pendingLanguage.value.load();
        e->needsFullRedraw = true;
    }
    if (highlightPublished.load())
        s.applyHighlights (highlightMaps.read());
}

void TKVSketchPublic::renderSketch()
{
    QMR_CHECK_RECORDED_THREAD (renderThread, "render");
    drawSketch();
    compositeSketch (nullptr);
    finishSketchFrame();
}

void TKVSketchPublic::drawSketch()
{
    QMR_CHECK_RECORDED_THREAD (renderThread, "render");
    // The widest int range lets every draw group through.
    if (sketch != nullptr)
        sketch->drawDueElements (std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void TKVSketchPublic::compositeSketch (const juce::Rectangle<int>* area)
{
    QMR_CHECK_RECORDED_THREAD (renderThread, "render");
    if (sketch != nullptr)
        sketch->compositeElements (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), area);
}

// Clears only frameRequested. The other flags are just read, because applySettings still needs
// them; each keeps the answer true until it has been taken.
bool TKVSketchPublic::takeFrameRequest() noexcept
{
    bool wanted = frameRequested.exchange (false);
    for (const bool pending :
         { pendingAdvancedPane.changed.load(), pendingLanguage.changed.load(), pendingDarkMode.changed.load(),
           pendingMetering.changed.load(), pendingDoubleClickKeyEntry.changed.load(), pendingIndex.changed.load(),
           parameterPairsChanged.load(), highlightMapChanged.load() })
        wanted = wanted || pending;
    return wanted;
}

void TKVSketchPublic::finishSketchFrame()
{
    QMR_CHECK_RECORDED_THREAD (renderThread, "render");
    if (sketch == nullptr)
        return;
    auto& s = *sketch;
    // The animation advances and the full refresh ends only after drawing, and before wantsFrame
    // is asked, so the answer describes what is left for the next frame.
    s.parameterAnimation.tick();
    s.fullRefresh = false;
    if (s.wantsFrame())
        frameRequested.store (true);

    if (! hasKeyboardFocus.load())
        return;
    // Stays empty when no element has the focus, which replaces an earlier ring with zero bounds.
    Ring next;
    const int focused = s.focusedElement.load();
    if (focused >= 0 && focused < (int) s.elements.size())
    {
        auto& e = *s.elements[(size_t) focused];
        const auto f = e.getFocusBounds();
        const auto origin = s.elementOrigin (e);
        // Moves the bounds from element to layout coordinates: a local x of -2 in an element whose
        // origin is at 100 becomes 98.
        next = { { f.x + origin.x, f.y + origin.y, f.w, f.h }, f.cornerRadius, f.colour };
    }
    {
        // Held only for the comparison and the copy, so setRing runs without it. An unchanged ring
        // returns here and requests no frame.
        const std::lock_guard<std::mutex> lock (ringLock);
        if (ring.bounds == next.bounds && ring.cornerRadius == next.cornerRadius && ring.colour == next.colour)
            return;
        ring = next;
    }
    frameRequested.store (true);
    setRing (next.bounds, next.cornerRadius, next.colour);
}

TKVSketchPublic::Ring TKVSketchPublic::getRing() const
{
    const std::lock_guard<std::mutex> lock (ringLock);
    return ring;
}
