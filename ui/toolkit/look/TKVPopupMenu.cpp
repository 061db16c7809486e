/*
 * Paints custom popup-menu items through Skia and holds back a menu asked for during a mouse press
 * until the buttons are up. showWhenReleased either shows the menu at once or parks it in the
 * single PendingMenu, where a global mouse listener and a 30 ms timer both lead to showIfReleased.
 * Whoever empties that slot through take() becomes responsible for the menu's callback.
 */
#include "ui/toolkit/look/TKVPopupMenu.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include <algorithm>

namespace juce
{
namespace TKVPopupMenu
{
namespace
{
// The item from the menu is preferred; a component that is not in a menu gets a stand-alone item
// made from its name, with the same id of -1 that addHeader uses.
PopupMenu::Item itemFor (const PopupMenu::CustomComponent& component)
{
    if (const auto* const item = component.getItem())
        return *item;
    PopupMenu::Item item (component.getName());
    item.itemID = -1;
    return item;
}
} // namespace

// Passing false turns off JUCE's automatic triggering, so a click on the title does not choose the
// item.
Header::Header (const String& title) : PopupMenu::CustomComponent (false)
{
    setName (title);
}

Header::~Header() = default;

void Header::paint (Graphics& g)
{
    auto* const lookAndFeel = dynamic_cast<TKVLookAndFeel*> (&getLookAndFeel());
    if (lookAndFeel == nullptr)
        return;
    const auto item = itemFor (*this);
    TKVHelpers::drawSkiaIntoGraphics (g, getLocalBounds().toFloat(), [&] (SkCanvas* canvas) {
        lookAndFeel->drawPopupMenuItem (canvas, getLocalBounds(), false, item, PopupMenu::Options(), true);
    });
}

void Header::getIdealSize (int& idealWidth, int& idealHeight)
{
    if (auto* const lookAndFeel = dynamic_cast<TKVLookAndFeel*> (&getLookAndFeel()))
        lookAndFeel->getPopupMenuItemSize (getName(), false, true, idealWidth, idealHeight, PopupMenu::Options());
}

// The sizes are read from mHosted because the parameter has already been moved from, which relies
// on mHosted being declared before them. They are taken once: a component of 200 by 40 gives 200
// and 40 even if it is resized later, and a null one gives 0 and 0.
CustomComponent::CustomComponent (std::unique_ptr<Component> hosted, int dismissDelayMs)
    : PopupMenu::CustomComponent (false),
      mHosted (std::move (hosted)),
      mIdealWidth (mHosted != nullptr ? mHosted->getWidth() : 0),
      mIdealHeight (mHosted != nullptr ? mHosted->getHeight() : 0),
      mDismissDelay (dismissDelayMs)
{
    if (mHosted != nullptr)
        addAndMakeVisible (*mHosted);
}

CustomComponent::~CustomComponent()
{
    if (mHosted != nullptr)
        removeChildComponent (mHosted.get());
    mHosted.reset();
    stopTimer();
}

// Draws only the highlight; the hosted component is a child, so JUCE paints it afterwards on top.
void CustomComponent::paint (Graphics& g)
{
    if (! isItemHighlighted())
        return;
    const int id = PopupMenu::highlightedBackgroundColourId;
    const auto colour = (isColourSpecified (id) ? findColour (id) : getLookAndFeel().findColour (id)).getARGB();
    const auto clip = g.getClipBounds();
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    // The area runs from the item's origin to the clip's far corner: a clip covering x 50 to 80
    // and y 10 to 30 gives an area of 80 by 30.
    TKVHelpers::drawSkiaIntoGraphics (
        g, { 0.0f, 0.0f, static_cast<float> (clip.getRight()), static_cast<float> (clip.getBottom()) },
        [&] (SkCanvas* canvas) {
            SkPaint paint;
            paint.setColor (colour);
            // The box is inset by 1 on each side, so an item of 100 by 20 fills from (1, 1) to
            // (99, 19). Below 3 in either direction the box is empty.
            const auto box = w < 3.0f || h < 3.0f ? SkRect::MakeEmpty()
                                                  : SkRect::MakeLTRB (1.0f, 1.0f, w - 1.0f, h - 1.0f);
            canvas->drawRect (box, paint);
        });
}

void CustomComponent::mouseDown (const MouseEvent&)
{
    // The lambda captures nothing, so it may still run after this item has been deleted.
    if (mDismissDelay != 0)
        Timer::callAfterDelay (mDismissDelay, [] { PopupMenu::dismissAllActiveMenus(); });
}

void CustomComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = mIdealWidth;
    idealHeight = mIdealHeight;
}

void CustomComponent::timerCallback()
{
    repaint();
}

void addHeader (PopupMenu& menu, const String& title)
{
    // The title is given twice because getIdealSize measures the component's name while paint
    // draws the menu's item; both must hold the same text.
    menu.addCustomItem (-1, std::make_unique<Header> (title), nullptr, title);
}

namespace
{
// Either sign is enough: the current modifier state, or one pointer source that is pressed.
bool anyMouseButtonHeld()
{
    if (ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return true;
    for (const auto& source : Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return true;
    return false;
}

// The one menu waiting for its press to end. It hears the release through the desktop's
// mouse listeners, and polls as well for a press that ends where no component hears it. It goes
// with JUCE's shutdown (a waiting menu is dropped) and is made again when next asked for.
class PendingMenu : private MouseListener, private Timer, private DeletedAtShutdown
{
public:
    static PendingMenu& get()
    {
        if (instance == nullptr)
            instance = new PendingMenu();
        return *instance;
    }

    ~PendingMenu() override
    {
        // Stops the timer and the listener; the menu taken out is destroyed here without its
        // callback being called.
        take();
        instance = nullptr;
    }

    void wait (PopupMenu newMenu, const PopupMenu::Options& newOptions,
               std::unique_ptr<ModalComponentManager::Callback> newCallback)
    {
        cancel();
        // Options refers to its target weakly, so a null target later on could mean a deleted one
        // or none at all. hadTarget records which case applies.
        waiting = std::make_unique<Waiting> (Waiting { std::move (newMenu), newOptions, std::move (newCallback),
                                                       newOptions.getTargetComponent() != nullptr });
        Desktop::getInstance().addGlobalMouseListener (this);
        startTimer (30);
    }

    // A waiting menu is dropped and its callback gets 0.
    void cancel()
    {
        // The slot is already empty when the callback runs, so isWaiting is false inside it.
        if (auto dropped = take())
            if (dropped->callback != nullptr)
                dropped->callback->modalStateFinished (0);
    }

    bool isWaiting() const noexcept { return waiting != nullptr; }

private:
    struct Waiting
    {
        PopupMenu menu;
        PopupMenu::Options options;
        std::unique_ptr<ModalComponentManager::Callback> callback;
        bool hadTarget;
    };

    // The timer, the listener and the slot are given up together here, so none of them outlasts
    // the wait. Returns null when nothing waits.
    std::unique_ptr<Waiting> take()
    {
        if (waiting == nullptr)
            return {};
        stopTimer();
        Desktop::getInstance().removeGlobalMouseListener (this);
        return std::move (waiting);
    }

    void mouseUp (const MouseEvent&) override
    {
        // After the release's own dispatch, which still sees the button down.
        const int request = ++requests;
        MessageManager::callAsync ([request] {
            if (instance != nullptr && instance->requests == request)
                instance->showIfReleased();
        });
    }

    void timerCallback() override { showIfReleased(); }

    void showIfReleased()
    {
        // With a button still down the menu stays parked, and the timer tries again.
        if (waiting == nullptr || anyMouseButtonHeld())
            return;
        auto shown = take();
        if (shown->hadTarget && shown->options.getTargetComponent() == nullptr)
        {
            if (shown->callback != nullptr)
                shown->callback->modalStateFinished (0);
            return;
        }
        // showMenuAsync takes ownership of the callback, hence the release.
        shown->menu.showMenuAsync (shown->options, shown->callback.release());
    }

    static inline PendingMenu* instance = nullptr;
    std::unique_ptr<Waiting> waiting;
    int requests = 0;
};
} // namespace

void showWhenReleased (PopupMenu menu, const PopupMenu::Options& options, ModalComponentManager::Callback* callback)
{
    std::unique_ptr<ModalComponentManager::Callback> owned (callback);
    if (anyMouseButtonHeld())
    {
        PendingMenu::get().wait (std::move (menu), options, std::move (owned));
        return;
    }
    // A request that needs no wait still replaces an older one that is waiting.
    PendingMenu::get().cancel();
    menu.showMenuAsync (options, owned.release());
}

bool isWaitingForRelease()
{
    // Asking creates the PendingMenu if there is none yet.
    return PendingMenu::get().isWaiting();
}
} // namespace TKVPopupMenu
} // namespace juce
