#pragma once

#include "core/TKVLanguage.h"
#include "core/base/TKVSignals.h"
#include "product/TKVEditorLayout.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/widgets/TKVTextButton.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace juce
{
class TKDrawingJSON;

// The heads-up strip of small multi-state buttons over the main view, one per layout row. A
// click emits the row's parameter and the normalised value of the clicked state; the editor
// sets the parameter. The faces are the description's "hud-controls" drawings.
//
// Threads: message thread; the painter (a blurred frame) on the render thread.
class TKVHUDControl : public TKVComponent, public TKVSignals::Trackable
{
public:
    explicit TKVHUDControl (const HUDLayout& layout);
    ~TKVHUDControl() override;

    // Forwards to every button; the strip itself never needs a redraw.
    bool updateFrame (bool force) override;

    // State j of button i shows the drawing of row i, item j in the language.
    void setLanguage (TKVLanguage::Language language);

    // Slot of every button's clicked signal: emits valueSelected with the row's parameter and
    // the value of the clicked item, or, on a remembering row whose click is not item 1's
    // value, the remembered value when it is not item 0's.
    void onButtonClicked (unsigned state, unsigned id);

    // The row button's tooltip: the item's text, " — " and the parameter's name, or the name
    // alone for an empty text. Out-of-range rows and items are ignored.
    void updateTooltip (int item, int row);

    // The value a remembering row brings back (the editor keeps it up to date).
    void setRememberedValue (size_t row, float value);
    float getRememberedValue (size_t row) const;

    const HUDLayout& getLayout() const noexcept { return mLayout; }
    const std::vector<std::shared_ptr<TKVTextButton>>& getButtons() const noexcept { return mButtons; }

    // (parameter index, normalised value).
    TKVSignals::Signal<void (int, float)> valueSelected;

    // The strip's light face, the same in both themes, since the button labels are drawn in one
    // colouring; each button sits on it in a 1-pixel outline.
    static constexpr uint32_t faceColour = 0xFFEFECE6;
    static constexpr uint32_t buttonOutlineColour = 0x59000000;

    // Clipped to the rounded bounds: the face, a soft 1-pixel frame and the buttons' outlines
    // (rectangles in the strip's coordinates).
    class Painter : public PainterBase
    {
    public:
        explicit Painter (std::vector<Rectangle<float>> buttonRects);
        void paint (SkCanvas* canvas) override;

    private:
        const std::vector<Rectangle<float>> buttons;
    };

private:
    HUDLayout mLayout;
    std::vector<std::shared_ptr<TKVTextButton>> mButtons;
    std::vector<float> mRemembered;
    std::shared_ptr<TKDrawingJSON> mDescription;
};
} // namespace juce
