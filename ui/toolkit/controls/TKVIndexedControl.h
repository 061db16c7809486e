#pragma once

#include "ui/toolkit/controls/TKVControl.h"
#include "ui/toolkit/drawing/TKDrawing.h"
#include "ui/toolkit/text/TKVParagraph.h"
#include "ui/toolkit/text/TKVShapedLine.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>

namespace juce
{

// A parameter of listed entries: a box with the entry's drawing or text,
// optional arrows, presses that step or open the popup list, digit entry and
// a momentary mode that springs back to the default.
//
// Threads: message thread, except ControlPainter::paint (render thread),
// which reads the arrow-hover state and its own copies.
class TKVIndexedControl : public TKVControl
{
public:
    class ControlPainter;

    // An index above 11 throws std::out_of_range.
    TKVIndexedControl (TKVAudioParameter& parameter, uint32_t index);
    TKVIndexedControl (TKVAudioParameter& parameter, const TKVControlDescription& row);
    ~TKVIndexedControl() override;

    static Options makeOptions (const TKVControlDescription& row);

    Rectangle<float> getBox() const noexcept { return mBox; }
    Rectangle<float> getLeftZone() const noexcept { return mLeftZone; }
    Rectangle<float> getRightZone() const noexcept { return mRightZone; }
    Component& getPopupTarget() noexcept { return mPopupTarget; }
    int getArrowHover() const noexcept;
    bool isMomentary() const noexcept { return description.momentary == 1; }
    bool holdsMouseGesture() const noexcept { return mMouseGesture; }

    // Opens the list of entries under the box.
    void showPopup();
    // What the list's callback does with a result (0 dismissed, n entry n - 1).
    void handlePopupResult (int result);
    // The items of the list as built for the current value.
    PopupMenu buildPopupMenu();

    void mouseDown (const MouseEvent& event) override;
    void mouseUp (const MouseEvent& event) override;
    void mouseMove (const MouseEvent& event) override;
    void mouseExit (const MouseEvent& event) override;
    void valueChanged() override;
    void stepByKey (const KeyRecord& key) override;
    void stepUp (const int& modifiers) override;
    void stepDown (const int& modifiers) override;

protected:
    bool handleKeyDown (const KeyRecord& key) override;
    bool handleKeyUp (const KeyRecord& key) override;

private:
    void construct();
    void pressByKind (const MouseEvent& event);
    void openMouseGesture();
    void closeMouseGesture();
    void setArrowHover (int side);
    void refreshTooltip();
    int valueCount() const;
    void resetToDefault();

    Component mPopupTarget;
    Rectangle<float> mBox;
    Rectangle<float> mLeftZone;
    Rectangle<float> mRightZone;
    bool mBoxHovered = false;
    bool mMouseGesture = false;
    int64 mPressTime = 0; // ms
    int64 mKeyPressTime = 0; // ms
    int mPopupGeneration = 0;
    std::shared_ptr<ControlPainter> mPainter;
};

// Arrows, box and value of an indexed control.
class TKVIndexedControl::ControlPainter : public TKVControl::Painter
{
public:
    ControlPainter (TKVIndexedControl& control, size_t animationCount, const TKVControlDescription& row,
                    float initialValue, Rectangle<float> box);
    ~ControlPainter() override;

    void paintControl (SkCanvas* canvas, const Data& data) override;

    // Left edges of the 4 px arrow columns, left then right.
    static std::array<float, 2> arrowColumns (TKVControlKind controlKind, Rectangle<float> box) noexcept;
    // How far the box shows "on" at the list animation's progress (1 when idle).
    static float onAmount (bool momentary, int entry, float progress) noexcept;

    std::atomic<int32_t> arrowHover { 0 }; // 0 none, 1 left, 2 right
    int getValueDrawingBuilds() const noexcept { return mValueBuilds; }

private:
    void paintArrows (SkCanvas* canvas, const Data& data, uint32_t d);
    void paintBox (SkCanvas* canvas, const Data& data, uint32_t d, float pulse, float on, int entry);

    float mLevel = 0.0f;
    Rectangle<float> mBox;
    std::map<int, float> mArrowAmounts;
    TKDrawing mValueDrawing;
    int mBuiltEntry = -1;
    int32_t mBuiltLanguage = -1;
    int32_t mBuiltTheme = -1;
    int mValueBuilds = 0;
    TKVParagraph mText;
    bool mTextBuilt = false;
    std::unique_ptr<TKVShapedLine> mArrows[2];
    int32_t mArrowTheme = -1;
};

} // namespace juce
