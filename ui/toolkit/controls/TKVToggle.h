#pragma once

#include "ui/toolkit/controls/TKVControl.h"
#include "ui/toolkit/drawing/TKDrawing.h"
#include "ui/toolkit/handover/TKVLockedRectangle.h"

#include <memory>
#include <vector>

namespace juce
{

// A parameter of a few values shown as boxes: the on/off switch (style 7)
// or choice boxes with icons and a sliding frame around the chosen one.
//
// Threads: message thread, except ControlPainter::paint (render thread),
// which reads the selection rectangle under the painter's lock and the
// fixed Boxes record.
class TKVToggle : public TKVControl
{
public:
    class ControlPainter;

    // Shared with the painter; fixed after construction.
    struct Boxes
    {
        TKVControlDescription row;
        bool icons = false; // choice boxes with icons
        std::vector<Rectangle<float>> boxes; // control coordinates, one per value
    };

    // The boxes are in editor coordinates. An index above 11 throws std::out_of_range.
    TKVToggle (TKVAudioParameter& parameter, uint32_t index, const std::vector<Rectangle<float>>& boxes);
    TKVToggle (TKVAudioParameter& parameter, const TKVControlDescription& row,
               const std::vector<Rectangle<float>>& boxes);
    ~TKVToggle() override;

    static Options makeOptions (const TKVControlDescription& row);

    // Sets the value of the first box holding the point; false when none does.
    bool selectBoxAt (Point<float> point);
    // One standard step up, past the maximum back to the minimum.
    void advance();
    // A keyboard gesture unless the key is a repeat.
    void openKeyGesture (const KeyRecord& key);

    // The target moved toward by the animation's ease while it runs.
    static Rectangle<float> easeRectangle (const TKVAnimation& animation, Rectangle<float> target,
                                           Rectangle<float> shown);

    Rectangle<float> getSelection() const noexcept { return mSelection; }
    const Boxes& getBoxes() const noexcept { return *mBoxes; }
    int valueCount() const;

    void mouseMove (const MouseEvent& event) override;
    void mouseDown (const MouseEvent& event) override;
    void mouseDrag (const MouseEvent& event) override;
    void mouseUp (const MouseEvent& event) override;
    void resized() override;
    void updateValueDisplay() override;
    void stepByKey (const KeyRecord& key) override;

protected:
    bool handleKeyDown (const KeyRecord& key) override;
    bool handleKeyUp (const KeyRecord& key) override;

private:
    void construct (const std::vector<Rectangle<float>>& boxes);
    int currentIndex() const;
    bool anyBoxHolds (Point<float> point) const;

    std::shared_ptr<const Boxes> mBoxes;
    std::shared_ptr<ControlPainter> mPainter;
    Rectangle<float> mSelection;
    Point<float> mPress;
};

// The switch, or the icons and the selection frame.
class TKVToggle::ControlPainter : public TKVControl::Painter
{
public:
    ControlPainter (TKVToggle& toggle, std::shared_ptr<const Boxes> boxes, float initialValue);
    ~ControlPainter() override;

    void paintControl (SkCanvas* canvas, const Data& data) override;

    void setSelection (Rectangle<float> selection) noexcept;
    Rectangle<float> getSelection() noexcept;
    int getIconBuildCount() const noexcept { return mIconBuilds; }

private:
    void rebuildIcons (const Data& data);
    void paintSwitch (SkCanvas* canvas, const Data& data, Rectangle<float> selection, uint32_t q);

    std::shared_ptr<const Boxes> mBoxes;
    TKVLockedRectangle mSelection;
    std::vector<TKDrawing> mIcons;
    int32_t mIconLanguage = -1;
    int32_t mIconTheme = -1;
    int mIconBuilds = 0;
};

} // namespace juce
