/*
 * Shows one content component over a dimmed background, with an optional dismiss button. A click
 * on the button and the Escape key both only emit dismissRequested; closing is left to whoever is
 * connected. closeContent detaches the children at once but parks the content in a release list,
 * which handleAsyncUpdate empties later. Settings must be in place before showContent, because
 * that is where the button is added.
 */
#include "ui/toolkit/TKVModalViewer.h"

#include "platform/skia/SkCanvas.h"
#include "ui/toolkit/TKVColorPalette.h"

#include <cmath>

namespace juce
{
namespace
{
const char* const dismissGlyph = "\xee\xa4\x86"; // U+E906 of the symbols font
} // namespace

uint8_t TKVModalViewer::Painter::alphaByte (float alpha) noexcept
{
    // The negated test also sends NaN to 0, which a plain alpha <= 0 would let through.
    if (! (alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    // For example, 0.5 gives 127.5, which rounds to 128 in the default rounding mode.
    return uint8_t (std::nearbyint (alpha * 255.0f));
}

void TKVModalViewer::Painter::paint (SkCanvas* canvas)
{
    const uint32_t colour = findColour (TKVColorPalette::accentDarkColourId);
    SkPaint dim;
    dim.setColor ((colour & 0x00FFFFFFu) | (uint32_t (alphaByte (alpha.load())) << 24));
    // Replaces the canvas pixels instead of blending with them, so repeated paints do not add up
    // to a darker dim.
    dim.setBlendMode (SkBlendMode::kSrc);
    canvas->drawPaint (dim);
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
    mDismissButton->setTooltipText ("Dismiss");
    mDismissButton->clicked.connect (this, &TKVModalViewer::onDismissClicked);
    setPainter (mPainter);
}

TKVModalViewer::~TKVModalViewer()
{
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
        // closeContent resets the settings to their defaults, so those made for the new content
        // are carried across it.
        const ModalSettings requested = mSettings;
        closeContent();
        mSettings = requested;
    }
    mContent = std::move (content);
    if (mContent == nullptr)
        return;
    addChild (mContent, true);
    if (getWidth() > 0 && getHeight() > 0)
        mContent->setBounds (getLocalBounds());
    // Added after the content, the button lies in front of it, and the content stays child 0, the
    // one resized() lays out.
    if (mSettings.dismissable != 0)
    {
        mDismissButton->finishAnimations();
        addChild (mDismissButton, true);
    }
}

void TKVModalViewer::closeContent()
{
    removeAllOwnedChildren();
    mSettings = ModalSettings();
    // The list keeps a reference until the next asynchronous update, so content may lead to its
    // own closing from one of its callbacks without being destroyed inside it.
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
    if (mSettings.dismissable != 0 && key.getKeyCode() == KeyPress::escapeKey)
    {
        dismissRequested.emit();
        return true;
    }
    // Other keys go to the content, and so does Escape when the viewer is not dismissable.
    return mContent != nullptr && mContent->keyPressed (key);
}
} // namespace juce
