/*
 * Paints the title bar of the preset browser in three layers: a blurred shadow, an opaque bar and
 * the centred caption. The component only installs the painter and turns mouse clicks off.
 */
#include "ui/editor/TKVPresetToolbar.h"

#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/text/TKVTextHelpers.h"

namespace juce
{

void TKVPresetToolbar::Painter::paint (SkCanvas* canvas)
{
    // The lock keeps the scaffold alive while its width is read; without a scaffold the width is
    // 0.
    const auto sc = scaffold.lock();
    const float w = sc ? float (sc->geometry.bounds.getWidth()) : 0.0f;
    const float bar = float (barHeight);

    SkPaint shadow;
    shadow.setAntiAlias (true);
    shadow.setColor (0xBF000000u);
    shadow.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (5.0f)));
    // Drawn first, so the bar covers all but the blur that spreads past its edge: the shadow's
    // rectangle ends at 22, the bar at 24.
    canvas->drawRect (SkRect::MakeLTRB (2.0f, 2.0f, w - 2.0f, bar - 2.0f), shadow);

    SkPaint fill;
    fill.setColor (findColour (TKVColorPalette::recessedPanelColourId) | 0xFF000000u);
    canvas->drawRect (SkRect::MakeWH (w, bar), fill);

    TKVHelpers::drawShapedText (canvas, 0.0f, 0.0f, w, bar, "Presets",
                                TKVFontSpec (kTextBold, 15.0f, findColour (TKVColorPalette::textColourId), 1), 1);
}

TKVPresetToolbar::TKVPresetToolbar (std::shared_ptr<TKVPresetController> controller)
    : mController (std::move (controller)),
      mPainter (std::make_shared<Painter>())
{
    setPainter (mPainter);
    setInterceptsMouseClicks (false, false);
}

TKVPresetToolbar::~TKVPresetToolbar() = default;

} // namespace juce
