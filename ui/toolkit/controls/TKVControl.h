#pragma once

#include "core/TKVAudioParameter.h"
#include "core/TKVLanguage.h"
#include "core/base/TKVSignals.h"
#include "platform/skia/SkPath.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/base/TKVFocusRing.h"
#include "ui/toolkit/base/TKVTooltipClient.h"
#include "ui/toolkit/drawing/TKDrawing.h"
#include "ui/toolkit/drawing/TKVControlDescription.h"
#include "ui/toolkit/handover/QMRDataMover.h"
#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"
#include "ui/toolkit/look/TKVControlLookAndFeelMethods.h"
#include "ui/toolkit/system/TKVKeyHandler.h"
#include "ui/toolkit/text/TKVShapedLine.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class SkCanvas;

namespace juce
{

class TKDrawingJSON;

// Base of every control bound to one host parameter (slider, toggle,
// indexed, number, sketch and blank controls). It keeps its own mapped copy
// of the parameter's description row, owns the painter that draws it on the
// render thread, and carries the display state into the painter's data once
// per editor frame.
//
// Threads: everything on the message thread, except the painter, which runs
// on the render thread and reads only its published data. The atomics below
// are read from the editor's other call paths and by the painter's data.
class TKVControl : public TKVComponent, public TKVFocusRing, public TKVTooltipClient, public TKVKeyHandler
{
public:
    using LookAndFeelMethods = TKVControlLookAndFeelMethods;
    class Painter;

    // Filled by each derived control.
    struct Options
    {
        int32_t typedEntryKind = 0; // 0 none, 1 numbers, 2 list digits, 3 numbers or notes, 4 ratios
        bool wrapAround = false; // stepping past one end continues at the other
        bool gesturePerPress = false; // one host gesture from press to release
        bool invertWheel = false;
        bool ignoreKeyRepeat = false; // auto-repeats of a held key are swallowed
        bool tapEnabled = false; // "t" taps a tempo into the parameter
        bool clickTap = false; // a click without drag taps too

        // Tap entry for rows with a tap base; click taps too unless the row is a slider's.
        void setTaps (const TKVControlDescription& row)
        {
            tapEnabled = row.tapBase != 0.0f;
            clickTap = tapEnabled && row.controlKind != TKVControlKind::slider;
        }
    };

    // Built by the editor.
    struct DisplaySettings
    {
        int32_t language = TKVLanguage::English;
        int32_t theme = 0; // 1 dark, other values light
        bool hoverMarkers = true;
    };

    // A request of the A/B buttons, handed to the editor.
    struct ABAction
    {
        int32_t action = 0;
    };

    // Tap-tempo timing; present only with the tap option.
    struct TapRecord
    {
        double maximumInterval = 5.0; // seconds
        bool havePrevious = false;
        double smoothed = 0.0; // seconds
        bool haveSmoothed = false;
        double sequenceStart = 0.0; // seconds
        double lastTap = 0.0; // seconds
        int32_t source = 0; // gesture source of the last tap
    };
    using TapState = TapRecord;

    // The text typed so far. Set on the message thread, read from any; the
    // change callback runs on the setting thread.
    class TypedText
    {
    public:
        TypedText();
        // Does nothing for an equal text; otherwise stores it and tells the callback.
        void set (const String& text);
        String get() const;
        bool isEmpty() const;

        std::function<void (const String&)> onChange;

    private:
        TKVAtomicSharedPtr<const String> mText;
    };

    // Gesture sources of the control's own gestures.
    static constexpr int mouseSource = TKVAudioParameter::mouseGesture;
    static constexpr int keySource = TKVAudioParameter::keyGesture;
    static constexpr int clickTapSource = 2;

    // Painter animations by number.
    enum Animation : unsigned
    {
        valueAnimation = 0,
        inactiveAnimation = 1,
        listAnimation = 2,
        highlightAnimation = 3,
        arrowHoverAnimation = 4,
        hoverAnimation = 5,
        tapAnimation = 6,
        animationCount = 7
    };

    // The row of the index, mapped; an index above 11 throws std::out_of_range.
    TKVControl (TKVAudioParameter& parameter, uint32_t index, Options options);
    // A given row (its index must be 0..11; above throws std::out_of_range).
    TKVControl (TKVAudioParameter& parameter, const TKVControlDescription& row, Options options);
    ~TKVControl() override;

    // Called by every derived constructor once its painter is in place:
    // jump mode for the value animation when the row asks, then
    // updateMouseCursor, refreshEnabled, valueChanged and updateFrame (true).
    void finishConstruction();

    // Hooks, in this order.
    virtual void updateMouseCursor();
    virtual void setDisplaySettings (const DisplaySettings& settings);
    virtual void stepUp (const int& modifiers);
    virtual void stepDown (const int& modifiers);
    virtual bool isStepAllowed (float from, float to, int granularity);
    virtual void updateValueDisplay();
    virtual void valueChanged();
    virtual void stepByKey (const KeyRecord& key);
    virtual void typedTextChanged (const String& text);
    // Left and top edges inside, right and bottom outside.
    virtual bool isInActiveArea (Point<float> point);
    // The width (control coordinates) the painter gives the value text; 0: no limit.
    virtual float getValueTextRoom() const { return 0.0f; }
    // The value text's colour for a theme (1 dark), ARGB.
    virtual uint32_t getValueTextColour (int theme) const { return description.getTextColour (theme); }
    // Maps a drag from the start value (normalised) by the displacement and
    // sets the parameter through setNormalisedWithGranularity; returns what was set.
    virtual float getValueForDrag (float start, Point<float> delta, int granularity);

    // JUCE and framework overrides.
    void setVisible (bool shouldBeVisible) override;
    bool hitTest (int x, int y) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void mouseEnter (const MouseEvent& event) override;
    void mouseMove (const MouseEvent& event) override;
    void mouseExit (const MouseEvent& event) override;
    void mouseDown (const MouseEvent& event) override;
    void mouseUp (const MouseEvent& event) override;
    void mouseWheelMove (const MouseEvent& event, const MouseWheelDetails& wheel) override;
    bool updateFrame (bool force) override;
    bool isKeyTarget (Component* origin) override;

    // Values. setRealValue: real units snapped at granularity 0; with
    // markDirty the painter content, textDirty and needsUpdate are set.
    float setRealValue (float realValue, bool markDirty);
    // 0..1 to a legal value of the granularity (coarse stops for 2), to the host.
    float setNormalisedWithGranularity (float normalised, int granularity);
    // Alias kept for the control forms.
    float setNormalisedValue (float normalised, int granularity)
    {
        return setNormalisedWithGranularity (normalised, granularity);
    }
    // value + count fine steps at value; exactly value for count 0.
    float offsetBySteps (float realValue, int count) const;

    // Display state.
    void updateInactiveState();
    void refreshEnabled();
    void setMidiLearnHighlight (bool highlighted);
    void setLocked (bool locked);

    // Tap tempo; nothing without a tap record. Time in ms.
    void tap (int source, double timeMs);

    // Typed entry.
    void setTypedText (const String& text) { typedText.set (text); }
    void appendTypedText (const String& text);
    void cancelTypedEntry();
    virtual bool commitTypedEntry();
    virtual bool parseTypedText (juce_wchar character);

    // Input rules shared by the forms: granularity from modifiers (mouse
    // buttons ignored), the modifier click, drag re-basing and the step search.
    int getGranularity (int modifiers) const;
    bool handleModifierClick (const MouseEvent& event);
    bool restartDragIfModifiersChanged (const MouseEvent& event, Point<float> position);
    float nextStepAbove (float realValue, int granularity) const;
    float nextStepBelow (float realValue, int granularity) const;

    // What a typed text commits to in real units (kinds 1, 3 and 4); empty
    // for no value, a non-finite result included. Reads tempo and the row.
    std::optional<float> parseEntryValue (const String& text) const;
    // The list index that a typed number (kind 2) selects; empty when none is allowed.
    std::optional<float> parseListEntry (const String& text) const;

    // Keyboard gestures the control holds, one per held arrow key.
    void beginKeyGesture();
    void endKeyGesture();
    void endAllKeyGestures();
    int getHeldKeyGestures() const noexcept { return mKeyGestures; }

    // Value text: rebuilds the painter's text data from the value or the typed text.
    void rebuildValueText();
    // The factor on the font sizes of the value text: below 1 when the widest text the control
    // shows (its extreme values, also as typed) is wider than getValueTextRoom.
    float getValueTextScale() const noexcept { return mValueTextScale; }

    // Withdraws a shown tooltip and stays armed, so the active area shows it again.
    void withdrawTooltip();

    // Indices i (1..11) whose rows list index among their linked indices.
    static std::vector<uint32_t> findLinkingIndices (uint32_t index,
                                                     const std::function<TKVControlDescription (uint32_t)>& rowOf);

    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }

    // Signals.
    TKVSignals::Signal<void (bool)> popupSignal;
    TKVSignals::Signal<void (ABAction)> abSignal;

    std::shared_ptr<TKDrawingJSON> drawing;
    std::shared_ptr<Painter> painter; // derived controls replace it by their own

    // Drag state.
    bool dragging = false;
    bool dragMoved = false;
    Point<int> dragOrigin;
    bool originSet = false;
    float dragStartValue = 0.0f;
    bool startValid = false;
    int dragModifiers = 0;
    bool modifiersValid = false;
    int64 lastWheelTime = 0;
    int64 lastWheelStepTime = 0;
    int64 lastMouseDownTime = 0;

    TKVAudioParameter* parameter;
    uint32_t index;
    Options options;
    TKVControlDescription description;

    bool twoLineValue = false;
    bool bipolar = false;
    bool tempoEntry = false;
    bool learnMode = false;
    bool visibleSetting = false;
    std::array<std::atomic<bool>, 12> deactivatedBy {};
    std::atomic<bool> inactive { false };
    std::atomic<bool> needsUpdate { false };
    int32_t keyboardFocusMode = 0; // 0 single click, 1 double click
    std::atomic<bool> wheelEnabled { false };
    std::atomic<bool> tooltipsEnabled { true };
    int32_t coarseGranularity = 0;
    std::atomic<float> cursorPhase { 0.0f };
    std::atomic<float> value { 0.0f };
    std::atomic<bool> enabled { true };
    std::atomic<bool> textDirty { false };
    double tempo = 0.0;
    bool tempoValid = false;
    TypedText typedText;
    std::map<uint32_t, std::atomic<bool>> linkedParameters;
    bool digitPending = false;
    std::chrono::steady_clock::time_point digitTime;
    bool popupOpen = false;
    int32_t openPopups = 0;
    std::unique_ptr<TapRecord> tapRecord;
    bool menuOpen = false; // the control's own popup menu is open
    int64 clickFocusTime = 0; // ms since 1970 of the last focus by click

protected:
    // The press handling shared by every form; true when the press was handled.
    virtual bool handlePress (const MouseEvent& event);

    // TKVKeyHandler: key presses and releases while focused.
    bool handleKeyDown (const KeyRecord& key) override;
    bool handleKeyUp (const KeyRecord& key) override;

    // Builds one value line: form 0 text and unit, 1 text only, 2 unit only.
    void buildValueLine (TKVShapedLine& line, int form, bool typed, const String& text, float realValue);

    // The painter is made by the constructor; derived controls replace it here.
    void installPainter (std::shared_ptr<Painter> newPainter);

private:
    void construct();
    void fitValueText();
    void setHover (bool hovered);
    void step (int modifiers, bool up);
    void applyTypedValue (float realValue);
    void endPressGesture();

    int mKeyGestures = 0;
    bool mOwnDeactivation = false;
    bool mPressGesture = false; // the mouse gesture of gesturePerPress is open
    bool mMomentaryGesture = false; // a typed value on a momentary row waits for the key release
    float mValueTextScale = 1.0f;
};

// Draws what every parameter control shares, then the form's own hook.
// Render thread, except construction and setTextData (message thread).
class TKVControl::Painter : public TKVSkiaComponent::PainterBase
{
public:
    // The laid-out value text; immutable once handed over except the line
    // alphas, which only the render thread sets.
    struct TextData
    {
        TKVShapedLine first;
        TKVShapedLine second;
    };

    // What crosses from the control to the painter.
    struct Data
    {
        int32_t language = TKVLanguage::None;
        int32_t theme = 2;
        int32_t hoverMarkers = 1;
        float value = 0.0f;
        float inactiveAmount = 0.0f;
        bool locked = false;
        bool hovered = false;
        bool midiLearnHighlight = false;
        bool showsLock = false;
        std::shared_ptr<TextData> textData;
    };

    // Throws std::out_of_range for fewer than six animations.
    Painter (TKVControl& control, size_t animationCount, const TKVControlDescription& row, float initialValue);
    ~Painter() override;

    void paint (SkCanvas* canvas) override;

    // The form's own drawing; empty here.
    virtual void paintControl (SkCanvas* canvas, const Data& data);

    // Background then label drawing for the record (newest published when null).
    void paintValueLayers (SkCanvas* canvas, const Data* record);
    // Rebuilds the drawings when language, theme or hover setting changed.
    void updateDrawings (const Data* record);
    // Message thread: hands the text over (empty clears it) and publishes.
    void setTextData (std::unique_ptr<TextData> text);
    // Fills the marker path cache from the row.
    void buildMarkerPath (const TKVControlDescription& row);

    // Render thread: the newest published record.
    const Data& readData() noexcept { return mData.read(); }
    // Message thread: a write handle on the staging record, and the record
    // as last written.
    QMRDataMover<Data>::WriteHandle writeData() noexcept { return mData.write(); }
    const Data& stagingData() const noexcept { return mData.staging(); }

    const SkPath& getMarkerPath() const noexcept { return mMarkerPath; }
    bool isMarkerPathBuilt() const noexcept { return mMarkerPathBuilt; }
    int getDrawingBuildCount() const noexcept { return mDrawingBuilds; }
    float getCornerAlpha() const noexcept { return mCornerAlpha; }

    std::atomic<bool> changed { false };

protected:
    // What one call of paintControl draws. While the control is faded its body is drawn in the
    // faded layer and its texts after it at their own alpha, so that they stay readable; before
    // that, inside the scale's layer, the form clears from the scale what its body covers.
    enum class Pass
    {
        whole,
        cover,
        body,
        text
    };
    bool paintsBody() const noexcept { return mPass == Pass::whole || mPass == Pass::body; }
    bool paintsText() const noexcept { return mPass == Pass::whole || mPass == Pass::text; }
    bool paintsCover() const noexcept { return mPass == Pass::cover; }

    Pass mPass = Pass::whole;
    const TKVControlDescription mRow; // own copy: the painter may outlive its control
    float mCornerAlpha = 0.0f;
    int32_t mBuiltLanguage = TKVLanguage::None;
    int32_t mBuiltTheme = 2;
    bool mBuiltHoverMarkers = true;
    bool mDrawingsBuilt = false;
    TKDrawing mLabelDrawing;
    TKDrawing mBackgroundDrawing;
    QMRDataMover<Data> mData;
    std::shared_ptr<TKDrawingJSON> mDrawingDescription;
    std::shared_ptr<void> mSlot;
    bool mMarkerPathBuilt = false;
    SkPath mMarkerPath;
    int mDrawingBuilds = 0;
};

} // namespace juce
