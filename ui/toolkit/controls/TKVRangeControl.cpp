/*
 * Shows two parameters as one range: two sliders share a track and a bar joins their thumbs.
 * updateFrame runs both sliders' frames, then copies the thumb positions and colour into the
 * painter's data, and paint draws the bar from that copy. Slider movement, presses and focus loss
 * call raise, and updateFrame consumes mNeedsUpdate to refresh the bar. While the control itself
 * has focus, arrow keys go to both sliders, and its traverser leads from it to one of them.
 */
#include "ui/toolkit/controls/TKVRangeControl.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace
{
uint32_t overlaid (uint32_t lower, uint32_t upper, uint8 alpha) noexcept
{
    // withAlpha replaces the blended alpha, so the upper colour only tints and the last argument
    // alone sets the opacity.
    return Colour (lower).overlaidWith (Colour (upper)).withAlpha (alpha).getARGB();
}

bool enabledWithParents (const Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}
} // namespace

TKVRangeControl::TKVRangeControl (TKVAudioParameter& lowerParameter, uint32_t lowerIndex,
                                  TKVAudioParameter& upperParameter, uint32_t upperIndex)
    : TKVFocusRing (static_cast<int> (lowerIndex))
{
    const auto lowerRow = TKVControlDescription::forIndex (lowerIndex);
    const auto upperRow = TKVControlDescription::forIndex (upperIndex);
    mLower = std::make_shared<TKVSlider> (lowerParameter, lowerRow, 1, lowerRow.thumbThickness);
    mUpper = std::make_shared<TKVSlider> (upperParameter, upperRow, 2, upperRow.thumbThickness);

    addKeyListener (this);
    swallowRepeats = mLower->options.ignoreKeyRepeat;
    changeRing ([] (TKVFocusRing::Data& ring) { ring.outset = 2.5f; });
    addAndMakeVisible (*mLower);
    addAndMakeVisible (*mUpper);
    for (auto* slider : { mLower.get(), mUpper.get() })
    {
        slider->thumbMoved.connect (this, &TKVRangeControl::raise);
        slider->enablementChangedSignal.connect (this, &TKVRangeControl::updateInterception);
    }
    updateInterception();
    // Mouse events on this component also reach both sliders. With false, events from the child
    // sliders are not passed along, so a slider doesn't get its own press twice.
    addMouseListener (mLower.get(), false);
    addMouseListener (mUpper.get(), false);
    setWantsKeyboardFocus (true);
    mPainter = std::make_shared<Painter> (mLower->getPainter());
    setPainter (mPainter);
    // Forced so the painter data and ring are filled before the first paint; it needs mPainter to
    // exist.
    updateFrame (true);
}

TKVRangeControl::~TKVRangeControl()
{
    removeMouseListener (mLower.get());
    removeMouseListener (mUpper.get());
    removeKeyListener (this);
}

void TKVRangeControl::updateInterception()
{
    const bool both = enabledWithParents (*mLower) && enabledWithParents (*mUpper);
    // One disabled slider is enough for clicks to pass through the control and both sliders to
    // whatever lies behind.
    setInterceptsMouseClicks (both, both);
}

void TKVRangeControl::resized()
{
    const auto& g = mLower->getGeometry();
    const float m = g.trackY + g.trackHeight * 0.5f;
    const int w = getWidth();
    const int h = getHeight();
    // The lower slider gets the part above the track's centre line and the upper one the part
    // below. With height 40, trackY 18 and trackHeight 4 they meet at 20. The clamps prevent
    // negative heights in a control shorter than that.
    mLower->setBounds (0, 0, w, static_cast<int> (std::max (m, 0.0f)));
    mUpper->setBounds (0, static_cast<int> (m), w, static_cast<int> (std::max (static_cast<float> (h) - m, 0.0f)));
}

void TKVRangeControl::mouseDown (const MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        TKVComponent::mouseDown (event);
        return;
    }
    if (! mMouseDown.exchange (true))
        raise();
}

void TKVRangeControl::mouseUp (const MouseEvent&)
{
    if (mMouseDown.exchange (false))
        raise();
}

std::unique_ptr<ComponentTraverser> TKVRangeControl::createKeyboardFocusTraverser()
{
    // false leaves child focus out: once a slider has the focus, the parent's order applies.
    if (hasKeyboardFocus (false))
        return std::make_unique<TKVKeyboardFocusTraverser> (mLower.get(), mUpper.get());
    if (auto* parent = getParentComponent())
        return parent->createKeyboardFocusTraverser();
    return Component::createKeyboardFocusTraverser();
}

void TKVRangeControl::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedDirectly)
        TKVHelpers::focusParentEditor (this);
}

void TKVRangeControl::focusLost (FocusChangeType)
{
    raise();
}

bool TKVRangeControl::handleKeyDown (const KeyRecord& key)
{
    const int code = key.key.getKeyCode();
    if (code == KeyPress::escapeKey)
    {
        TKVHelpers::focusParentEditor (this);
        return true;
    }
    if (code == KeyPress::leftKey || code == KeyPress::rightKey || code == KeyPress::upKey || code == KeyPress::downKey)
    {
        mLower->stepByKey (key);
        mUpper->stepByKey (key);
        return true;
    }
    if (code == KeyPress::tabKey)
    {
        moveKeyboardFocusToSibling (! key.key.getModifiers().isShiftDown());
        return true;
    }
    if (key.key.getTextCharacter() == '`')
    {
        moveKeyboardFocusToSibling (false);
        return true;
    }
    return false;
}

bool TKVRangeControl::handleKeyUp (const KeyRecord&)
{
    // Both results are fetched first, since || on the calls themselves would skip the upper slider
    // when the lower one returns true.
    const bool lower = static_cast<TKVKeyHandler&> (*mLower).keyStateChanged (false, mLower.get());
    const bool upper = static_cast<TKVKeyHandler&> (*mUpper).keyStateChanged (false, mUpper.get());
    return lower || upper;
}

bool TKVRangeControl::updateFrame (bool force)
{
    // While the control is focused, each frame counts as forced and refreshes the bar.
    const bool f = hasKeyboardFocus (false) || force;
    const bool raised = mNeedsUpdate.exchange (false);
    const bool lowerChanged = mLower->updateFrame (f);
    const bool upperChanged = mUpper->updateFrame (f);
    bool result = false;
    const auto& lowerData = mLower->getPainter()->stagingData();
    if (lowerChanged || upperChanged || raised || f)
    {
        const auto p = mLower->thumbCentreInParent();
        const auto q = mUpper->thumbCentreInParent();
        const auto& g = mLower->getGeometry();
        const float d = g.labelOffset;
        // Centres a bar of thickness d on the track: trackY 18, trackHeight 4 and d 6 give t = 17
        // and a bottom of 23.
        const float t = g.trackY + g.trackHeight * 0.5f - d * 0.5f;
        const uint32_t colour = mLower->description.getControlColour (lowerData.theme);
        {
            auto data = mPainter->data().write();
            data->lower = p;
            data->upper = q;
            data->bar[0] = p.x;
            data->bar[1] = t;
            data->bar[2] = q.x;
            data->bar[3] = t + d;
            data->colour = colour;
        }
        // With the thumbs level or crossed the width is zero or negative, so the ring is hidden.
        if (q.x - p.x > 0.0f)
            setRing ({ p.x, t, q.x - p.x, d }, 0.0f, colour);
        else
            changeRing ([] (TKVFocusRing::Data& ring) { ring.shown = false; });
        result = true;
    }
    const float opacity = std::clamp (1.0f - 0.6f * lowerData.inactiveAmount, 0.0f, 1.0f);
    // Full inactivity gives an opacity of 0.4. Differences up to one 8-bit alpha step are skipped,
    // and the check runs even when the bar needs no refresh, so fading goes on.
    if (std::abs (getAlpha() - opacity) > 1.0f / 255.0f)
        setAlpha (opacity);
    if (result)
        markDirty();
    return result;
}

//==============================================================================
TKVRangeControl::Painter::Painter (std::shared_ptr<TKVControl::Painter> lowerPainter)
    : PainterBase (0),
      mLowerPainter (std::move (lowerPainter))
{
}

void TKVRangeControl::Painter::paint (SkCanvas* canvas)
{
    const Data& d = mData.read();
    TKVControl::Painter::Data settings;
    settings.language = TKVLanguage::None;
    settings.theme = 2;
    settings.hoverMarkers = 1;
    // Painted first so that the bar and its lines lie on top.
    mLowerPainter->paintValueLayers (canvas, &settings);

    SkPaint paint;
    paint.setColor (overlaid (d.colour, 0x80FFFFFFu, 64));
    const SkRect bar = SkRect::MakeLTRB (d.bar[0], d.bar[1], d.bar[2], d.bar[3]);
    canvas->drawRect (bar, paint);

    paint.setStyle (SkPaint::kStroke_Style);
    // Width 0 is a Skia hairline: one device pixel at any scale.
    paint.setStrokeWidth (0.0f);
    paint.setColor (overlaid (d.colour, 0x40FFFFFFu, 89));
    canvas->drawLine (bar.left(), bar.top(), bar.right(), bar.top(), paint);
    canvas->drawLine (bar.left(), bar.bottom(), bar.right(), bar.bottom(), paint);

    paint.setStrokeWidth (2.0f);
    paint.setColor (Colour (d.colour).overlaidWith (Colour (0x59808080u)).getARGB());
    // The bar's ends share the thumbs' x, so both connectors are vertical.
    canvas->drawLine (bar.left(), bar.bottom() + 0.5f, d.lower.x, d.lower.y, paint);
    canvas->drawLine (bar.right(), bar.top() - 0.5f, d.upper.x, d.upper.y, paint);
}

//==============================================================================
TKVRangeControl::TKVKeyboardFocusTraverser::~TKVKeyboardFocusTraverser() = default;

Component* TKVRangeControl::TKVKeyboardFocusTraverser::ifFocusable (TKVSlider* slider)
{
    return slider != nullptr && slider->getWantsKeyboardFocus() && slider->isEnabled() ? slider : nullptr;
}

Component* TKVRangeControl::TKVKeyboardFocusTraverser::getDefaultComponent (Component*)
{
    return ifFocusable (mFirst);
}

Component* TKVRangeControl::TKVKeyboardFocusTraverser::getNextComponent (Component*)
{
    // The current component is ignored: forward leads to the second slider, while default and
    // backward lead to the first.
    return ifFocusable (mSecond);
}

Component* TKVRangeControl::TKVKeyboardFocusTraverser::getPreviousComponent (Component*)
{
    return ifFocusable (mFirst);
}

} // namespace juce
