#pragma once

#include "core/base/TKVSignals.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/base/TKVTooltipClient.h"
#include "ui/toolkit/drawing/TKDrawing.h"
#include "ui/toolkit/handover/QMRDataMover.h"
#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"
#include "ui/toolkit/text/TKVFontSpec.h"
#include "ui/toolkit/text/TKVParagraph.h"
#include "ui/toolkit/text/TKVShapedText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
// A push or multi-state button: per state a content (shaped text, a drawing or a paragraph)
// over a shape whose colours blend from "off" to "on" as the state leaves 0, with a click
// pulse, an optional slow pulse and tooltips. A click advances the state (cyclically unless
// cycling is off) and emits clicked; alt- and ctrl-clicks emit their own signals.
//
// Component-local colours: the ColourSlot ids of the button's own palette; the fill and the
// outline blend from off to on, and hover or focus lays the overlays over them.
//
// Threads: everything here on the message thread; the painter runs on the render thread and
// reads only its data mover, its content slot and its animations.
class TKVTextButton : public TKVComponent, public TKVTooltipClient, public TKVSignals::Trackable
{
public:
    // Ids of the button's local colours (Scaffold::setColour, findColour).
    enum ColourSlot : int
    {
        fillOff = 0,
        outlineOff = 1,
        fillOn = 2,
        outlineOn = 3,
        fillOverlay = 4, // over the fill on hover or focus
        outlineOverlay = 5 // over the outline on hover or focus
    };

    enum Shape
    {
        circle = 0,
        roundedRectangle = 1,
        rectangle = 3,
        checkBox = 4 // any value but 0, 1 and 3
    };

    // What one state shows; the painter draws the first part present. Immutable once made.
    struct ButtonData
    {
        static std::shared_ptr<const ButtonData> makeText (const std::string& utf8, const TKVFontSpec& spec);
        static std::shared_ptr<const ButtonData> makeDrawing (const TKDrawing& drawing);
        // The paragraph passes to the painter, which lays it out to the button's width when it
        // was not laid out; the caller keeps no use of it.
        static std::shared_ptr<const ButtonData> makeParagraph (std::shared_ptr<TKVParagraph> paragraph);

        std::unique_ptr<TKVShapedText> text;
        std::unique_ptr<TKDrawing> drawing;
        Rectangle<float> drawingBounds; // of the drawing, centred on the button when drawn
        std::shared_ptr<TKVParagraph> paragraph; // painted on the render thread only
    };

    class Painter : public PainterBase
    {
    public:
        // What the button publishes for each frame.
        struct Data
        {
            float fade = 0.0f; // content alpha of the state
            float brightness = 0.0f; // content alpha of the slow pulse
            bool outlined = false;
            bool dropShadow = false;
            bool toggled = false; // the state is not 0
            int shape = 0;
            bool hover = false;
            float pulseAmount = 0.0f; // the click pulse scales the content by 1 + amount x pulse
            float contentOffsetX = 0.0f;
            float contentOffsetY = 0.0f;
        };

        // Animation 0: the click (125 ms), triggered once in its jump form so that it ends on the
        // first frame; animation 1: the slow pulse (500 ms), animating from its start.
        Painter();

        void paint (SkCanvas* canvas) override;

        // Any thread: the content drawn from the next frame on.
        void setContent (std::shared_ptr<const ButtonData> content) { mContent.store (std::move (content)); }
        std::shared_ptr<const ButtonData> getContent() const { return mContent.load(); }

        QMRDataMover<Data> data; // written by the button, read by paint

        // Render thread: the toggle blend shown by the last paint (0 off, 1 on).
        float getToggleBlend() const noexcept { return mToggle; }

    private:
        TKVAtomicSharedPtr<const ButtonData> mContent;
        float mToggle = 0.0f; // render thread
    };

    // At least one state (0 becomes 1).
    TKVTextButton (unsigned id, unsigned numberOfStates);
    ~TKVTextButton() override;

    // Content: the same for every state, or for one state (ignored out of range). The current
    // state's content goes to the painter.
    void setText (const std::string& utf8, const TKVFontSpec& spec);
    void setStateText (unsigned state, const std::string& utf8, const TKVFontSpec& spec);
    void setStateDrawing (unsigned state, const TKDrawing& drawing);
    // The paragraph for every state; with animate the click animation runs.
    void setParagraph (std::shared_ptr<TKVParagraph> paragraph, bool animate);

    // Ignored at or past the number of states. With animate the click animation runs, also for
    // the current state. A new state publishes its content, toggled and fade, and takes clicks
    // unless it is non-clickable.
    void setState (unsigned state, bool animate);
    unsigned getState() const noexcept { return mState; }
    unsigned getNumStates() const noexcept { return unsigned (mContents.size()); }
    unsigned getId() const noexcept { return mId; }

    // State 0 ignores mouse clicks (they reach what lies below).
    void setFirstStateNotClickable();
    void setOutlined (bool outlined);
    void setDropShadow (bool dropShadow);
    void setShape (int shape);
    // Colour id fillOverlay + which: 0 the overlay on the fill, 1 on the outline.
    void setHoverColour (int which, uint32_t argb);
    void setContentOffset (float x, float y);
    // A click advances the state (default) or re-selects the current one.
    void setCyclesOnClick (bool cycles);
    // The pointing hand while the pointer is over the button (default off).
    void setUsesHandCursor (bool hand);
    // The tooltip shows as soon as the pointer enters (default on).
    void setTooltipOnHover (bool enabled);
    bool getTooltipOnHover() const noexcept { return mTooltipOnHover; }

    // Jumps every animation to its end, clears the hover state.
    void finishAnimations();
    // Starts the slow pulse (animation 1); pulseFinished follows its end.
    void triggerPulse();

    // Sets the tooltip-on-hover flag of every button of a set (null entries skipped).
    static void setTooltipsEnabled (const std::vector<std::shared_ptr<TKVTextButton>>& buttons, bool enabled);
    static void setTooltipsEnabled (const std::vector<TKVTextButton*>& buttons, bool enabled);

    void mouseEnter (const MouseEvent& event) override;
    void mouseExit (const MouseEvent& event) override;
    void mouseDown (const MouseEvent& event) override;
    bool keyPressed (const KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;
    void resetHover() override;
    // True when something changed since the last frame, an animation runs, or force; runs the
    // slow pulse's brightness and the animations' finished signals, and marks the layer dirty.
    bool updateFrame (bool force) override;

    const std::shared_ptr<Painter>& getPainter() const noexcept { return mPainter; }
    bool isHovered() const noexcept { return mHover; }

    // 5 / sqrt (width x height), the product taken in integers; 0 for an empty button.
    static float pulseAmplitude (int width, int height) noexcept;

    // The check box of a button of the height: a square of side min (15, 0.75 height) x 1.1 from
    // (0.5, top), and the rectangle the tick fills.
    struct CheckBoxGeometry
    {
        float side = 0.0f;
        float top = 0.0f;
        Rectangle<float> tick;
    };
    static CheckBoxGeometry checkBoxGeometry (float height) noexcept;

    TKVSignals::Signal<void (unsigned, unsigned)> clicked; // (state, id)
    TKVSignals::Signal<void (unsigned)> altClicked; // (id)
    TKVSignals::Signal<void (unsigned)> ctrlClicked; // (id)
    TKVSignals::Signal<void (unsigned)> pulseFinished; // (id)

private:
    void click();
    void emitPulseFinished();
    void publish();
    void applyClickability();
    void setContentForAll (std::shared_ptr<const ButtonData> content);
    void setContentForState (unsigned state, std::shared_ptr<const ButtonData> content);

    const unsigned mId;
    unsigned mState = 0;
    std::vector<std::shared_ptr<const ButtonData>> mContents;
    std::vector<float> mFades;
    std::vector<unsigned> mNonClickableStates;
    bool mCycles = true;
    bool mHandCursor = false;
    bool mTooltipOnHover = true;
    bool mChanged = false;
    bool mHover = false;
    Painter::Data mData; // what was published last
    std::shared_ptr<Painter> mPainter;
};
} // namespace juce
