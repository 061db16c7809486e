#pragma once

#include "core/base/TKVSignals.h"
#include "ui/toolkit/base/TKVMetaComponentWithBackground.h"
#include "ui/toolkit/widgets/TKVTextButton.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace juce
{
// The layer over the whole editor that dims what lies beneath and holds one panel at a time,
// with an optional "Dismiss" button and dismissal by Escape. It decides nothing itself: the
// editor sends it settings and a content and answers dismissRequested. A closed content is
// released later from the message loop, so a content may ask for its own closing from inside
// one of its handlers.
//
// Threads: message thread; the render thread reads only the painter's atomics and the
// open flag.
class TKVModalViewer : public TKVMetaComponentWithBackground, public AsyncUpdater, public TKVSignals::Trackable
{
public:
    // A request for a panel; copied whenever it travels.
    struct ModalSettings
    {
        uint8_t dismissable = 0; // not 0: the Dismiss button shows and Escape dismisses
        std::map<int, var> settings; // values for the content, passed through untouched
    };

    // Fills the whole layer with the accent dark colour at the alpha, replacing what is there,
    // then draws the opaque panel the content sits on, centred at the size factor of the layer.
    class Painter : public PainterBase
    {
    public:
        void paint (SkCanvas* canvas) override;

        // The alpha byte of the dim: alpha x 255 rounded to the nearest, halves to even; 0 for 0
        // or less, 255 for 1 or more.
        static uint8_t alphaByte (float alpha) noexcept;
        // The panel's fill: the accent dark colour at 45 % of its brightness, opaque; dark enough
        // for white text and its dimmed forms.
        static uint32_t panelColour (uint32_t accentDark) noexcept;
        // The panel's edge: the accent dark colour itself.
        static uint32_t panelOutlineColour (uint32_t accentDark) noexcept;
        // The panel in a layer of the size: the size factor of it, centred; empty for a factor of
        // 0 or less.
        static Rectangle<float> panelBounds (float width, float height, float sizeFactor) noexcept;
        static constexpr float panelCornerRadius = 6.0f;

        std::atomic<float> alpha { 0.5f }; // the dim's opacity
        std::atomic<float> sizeFactor { 0.0f }; // the panel's size as a share of the editor's; 0 none
    };

    TKVModalViewer();
    ~TKVModalViewer() override;

    // Emits dismissRequested.
    void requestDismiss();

    // Keeps the settings; the Dismiss button is visible exactly when they are dismissable.
    void setModalSettings (const ModalSettings& newSettings);
    const ModalSettings& getModalSettings() const noexcept { return mSettings; }

    // Closes a shown content first (keeping the settings given for the new one), then shows the
    // content over the whole viewer, and the Dismiss button above it when dismissable.
    void showContent (std::shared_ptr<Component> content);

    // Removes every child, resets the settings, and releases the content on the next message.
    void closeContent();

    // The first child (the content) covers the viewer.
    void resized() override;

    // Escape dismisses when dismissable; any other key goes to the content (false without one).
    bool keyPressed (const KeyPress& key) override;

    const std::shared_ptr<Component>& getContent() const noexcept { return mContent; }
    TKVTextButton& getDismissButton() const noexcept { return *mDismissButton; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return mPainter; }

    // Set by the editor while it shows a panel; the render thread reads it to leave the
    // sketch undrawn under the panel.
    std::atomic<bool> open { false };

    TKVSignals::Signal<void()> dismissRequested;

private:
    void handleAsyncUpdate() override;
    void onDismissClicked (unsigned state, unsigned id);

    ModalSettings mSettings;
    std::shared_ptr<TKVTextButton> mDismissButton;
    std::shared_ptr<Component> mContent;
    std::vector<std::shared_ptr<Component>> mReleaseList;
    std::shared_ptr<Painter> mPainter;
};
} // namespace juce
