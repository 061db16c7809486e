/*
 * Dims the editor and shows one content at a time on a centred panel. The settings must be given
 * before showContent, which reads them to decide whether the Dismiss button is added. The button
 * and Escape only emit dismissRequested; the content stays until closeContent is called. Closing
 * parks the content in a release list that is emptied from the message loop.
 */
#include "ui/toolkit/widgets/TKVModalViewer.h"

#include "platform/skia/SkCanvas.h"
#include "ui/toolkit/look/TKVColorPalette.h"

#include <cmath>

namespace juce
{
namespace
{
const char* const dismissGlyph = "\xee\xa4\x86"; // U+E906 of the symbols font
} // namespace

uint8_t TKVModalViewer::Painter::alphaByte (float alpha) noexcept
{
    // The negated test also turns NaN into 0. In the default rounding mode, 0.5 gives 127.5 and so
    // 128.
    if (! (alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return uint8_t (std::nearbyint (alpha * 255.0f));
}

uint32_t TKVModalViewer::Painter::panelColour (uint32_t accentDark) noexcept
{
    return Colour (accentDark).withAlpha (uint8_t (255)).interpolatedWith (Colours::black, 0.55f).getARGB();
}

uint32_t TKVModalViewer::Painter::panelOutlineColour (uint32_t accentDark) noexcept
{
    return accentDark | 0xFF000000u;
}

Rectangle<float> TKVModalViewer::Painter::panelBounds (float width, float height, float sizeFactor) noexcept
{
    if (! (sizeFactor > 0.0f))
        return {};
    const float w = width * sizeFactor, h = height * sizeFactor;
    // An 800 x 600 layer at factor 0.5 gives a 400 x 300 panel at (200, 150).
    return { (width - w) * 0.5f, (height - h) * 0.5f, w, h };
}

void TKVModalViewer::Painter::paint (SkCanvas* canvas)
{
    const uint32_t colour = findColour (TKVColorPalette::accentDarkColourId);
    SkPaint dim;
    dim.setColor ((colour & 0x00FFFFFFu) | (uint32_t (alphaByte (alpha.load())) << 24));
    // Source mode overwrites the colour and alpha already on the canvas, so the dim does not build
    // up over earlier content.
    dim.setBlendMode (SkBlendMode::kSrc);
    canvas->drawPaint (dim);

    const std::shared_ptr<Scaffold> sc = scaffold.lock();
    if (sc == nullptr)
        return;
    const Rectangle<float> panel = panelBounds (float (sc->geometry.bounds.getWidth()),
                                                float (sc->geometry.bounds.getHeight()), sizeFactor.load());
    // At the initial size factor of 0 only the dim is drawn.
    if (panel.isEmpty())
        return;
    const SkRect area = SkRect::MakeXYWH (panel.getX(), panel.getY(), panel.getWidth(), panel.getHeight());
    SkPaint fill;
    fill.setAntiAlias (true);
    fill.setColor (panelColour (colour));
    canvas->drawRRect (SkRRect::MakeRectXY (area, panelCornerRadius, panelCornerRadius), fill);
    SkPaint edge;
    edge.setAntiAlias (true);
    edge.setStyle (SkPaint::kStroke_Style);
    edge.setStrokeWidth (1.0f);
    edge.setColor (panelOutlineColour (colour));
    // Inset by half the stroke width, with the radius cut by the same amount, so the stroke's
    // outer edge matches the panel's own edge and corner.
    canvas->drawRRect (
        SkRRect::MakeRectXY (area.makeInset (0.5f, 0.5f), panelCornerRadius - 0.5f, panelCornerRadius - 0.5f), edge);
}

TKVModalViewer::TKVModalViewer()
    : mDismissButton (std::make_shared<TKVTextButton> (0, 1)),
      mPainter (std::make_shared<Painter>())
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    mDismissButton->setCyclesOnClick (false);
    mDismissButton->setShape (TKVTextButton::roundedRectangle);
    mDismissButton->setText (
        dismissGlyph,
        TKVFontSpec (kSymbols, 21.0f, findColour (TKVColorPalette::brightTextColourId), 1, 0xff111111, 0.0f));
    // On a square of the panel's colour, so that the glyph reads over whatever lies beneath.
    mDismissButton->getScaffold()->setColour (TKVTextButton::fillOff,
                                              Painter::panelColour (findColour (TKVColorPalette::accentDarkColourId)));
    mDismissButton->setTooltipText ("Dismiss");
    mDismissButton->clicked.connect (this, &TKVModalViewer::onDismissClicked);
    setPainter (mPainter);
}

TKVModalViewer::~TKVModalViewer()
{
    // A pending callback must not reach a viewer that is being destroyed, and JUCE's AsyncUpdater
    // expects none to be left by then.
    cancelPendingUpdate();
}

void TKVModalViewer::requestDismiss()
{
    dismissRequested.emit();
}

void TKVModalViewer::onDismissClicked (unsigned, unsigned)
{
    requestDismiss();
}

void TKVModalViewer::setModalSettings (const ModalSettings& newSettings)
{
    mSettings = newSettings;
    mDismissButton->setVisible (mSettings.dismissable != 0);
    repaint();
    markDirty();
}

void TKVModalViewer::showContent (std::shared_ptr<Component> content)
{
    if (mContent != nullptr)
    {
        // closeContent resets mSettings, which already hold the values meant for the new content,
        // so they are carried across it.
        const ModalSettings requested = mSettings;
        closeContent();
        mSettings = requested;
    }
    mContent = std::move (content);
    if (mContent == nullptr)
        return;
    // The content goes in first, as child 0, because resized gives its bounds to that child. In a
    // viewer without a size yet, the bounds wait for resized.
    addChild (mContent, true);
    if (getWidth() > 0 && getHeight() > 0)
        mContent->setBounds (getLocalBounds());
    if (mSettings.dismissable != 0)
    {
        // The same button serves every panel, so an animation left from the last one is ended
        // before it shows again.
        mDismissButton->finishAnimations();
        addChild (mDismissButton, true);
    }
}

void TKVModalViewer::closeContent()
{
    removeAllOwnedChildren();
    mSettings = ModalSettings();
    // Moved to the list rather than destroyed, since the caller may be running inside one of the
    // content's own handlers. The list can hold several contents if more are closed before the
    // update runs.
    if (mContent != nullptr)
        mReleaseList.push_back (std::exchange (mContent, nullptr));
    triggerAsyncUpdate();
}

void TKVModalViewer::handleAsyncUpdate()
{
    mReleaseList.clear();
}

void TKVModalViewer::resized()
{
    if (getNumChildComponents() > 0)
        getChildComponent (0)->setBounds (getLocalBounds());
}

bool TKVModalViewer::keyPressed (const KeyPress& key)
{
    // When the panel is not dismissable, Escape goes to the content like other keys. After the
    // emit mContent is not touched, as a slot may have closed it.
    if (mSettings.dismissable != 0 && key.getKeyCode() == KeyPress::escapeKey)
    {
        dismissRequested.emit();
        return true;
    }
    return mContent != nullptr && mContent->keyPressed (key);
}
} // namespace juce
