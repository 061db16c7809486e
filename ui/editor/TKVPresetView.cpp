/*
 * Funnels buttons, row menus and keys into a few signals and controller calls. A reload in the
 * controller schedules a rebuild, which replaces the whole list component, while a loaded preset
 * just moves the list. Menus run asynchronously: showPresetMenu opens one for a uuid, and the
 * answer comes back through menuFinished to onMenuResult, which sets the default or asks for a
 * dialog. Menu choices carry uuids, and setDefault looks up the index at the moment of use, since
 * a reload can shift indexes.
 */
#include "ui/editor/TKVPresetView.h"

#include "core/TKVPresetController.h"
#include "platform/skia/SkCanvas.h"
#include "ui/editor/TKVPresetAlert.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVPopupMenu.h"

#include <algorithm>

namespace juce
{
namespace
{
const char* const newGlyph = "\xee\x88\xbb"; // U+E23B of the symbols font
const char* const menuGlyph = "\xee\x84\x84"; // U+E104
const char* const closeGlyph = "\xee\xa4\x86"; // U+E906

constexpr int buttonSize = 20;

// ModalCallbackFunction::forComponent holds the view weakly and passes null when it was deleted
// while its menu was open.
void menuFinished (int result, TKVPresetView* view, std::string uuid)
{
    if (view != nullptr)
        view->onMenuResult (result, std::move (uuid));
}
} // namespace

void TKVPresetView::Painter::paint (SkCanvas* canvas)
{
    SkPaint fill;
    // Keeps red, green and blue and replaces the alpha by 0xF2, about 95%: 0xFF202020 is painted
    // as 0xF2202020.
    fill.setColor ((findColour (TKVColorPalette::raisedPanelColourId) & 0x00FFFFFFu) | 0xF2000000u);
    canvas->drawPaint (fill);
}

// The toolbar copies the controller pointer before mController moves from it. Members are
// initialised in the order of their declaration, so declaring mController ahead of mToolbar would
// hand the toolbar a null pointer. A slot's place in mButtons is also its button's id, which
// onButtonClicked switches on.
TKVPresetView::TKVPresetView (std::shared_ptr<TKVPresetController> controller)
    : mToolbar (std::make_shared<TKVPresetToolbar> (controller)),
      mButtons ({ ButtonSlot { 0, nullptr, newGlyph }, ButtonSlot { 0, nullptr, menuGlyph },
                  ButtonSlot { 1, nullptr, closeGlyph } }),
      mController (std::move (controller)),
      mPainter (std::make_shared<Painter>())
{
    setPainter (mPainter);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (false);

    mController->mListReloaded.connect (this, &TKVPresetView::onReloaded);
    // Once for the view's life: each load scrolls once, however often the list was rebuilt.
    mController->mPresetLoaded.connect (this, &TKVPresetView::scrollToPreset);

    mViewport.setScrollingAllowed (false, true);
    addAndMakeVisible (mViewport);

    setupButtons();
    addChild (mToolbar, true);
    for (auto& slot : mButtons)
    {
        slot.button->clicked.connect (this, &TKVPresetView::onButtonClicked);
        addChild (slot.button, true);
    }

    // The view has no width yet, so this builds the list without laying it out; resized does the
    // first layout and scroll.
    rebuildList (false);
}

TKVPresetView::~TKVPresetView()
{
    // An update still queued must not reach a view that is being destroyed.
    cancelPendingUpdate();
    removeChildComponent (&mViewport);
}

void TKVPresetView::setupButtons()
{
    const uint32_t textColour = findColour (TKVColorPalette::textColourId);
    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        auto& slot = mButtons[i];
        // Made on the first call only. Later calls restyle the same buttons, which keeps the
        // connections and the parent they got in the constructor.
        if (slot.button == nullptr)
            slot.button = std::make_shared<TKVTextButton> (unsigned (i), 1);
        slot.button->setText (slot.glyph, TKVFontSpec (kSymbols, i == 1 ? 17.0f : 15.0f, textColour, 1));
        slot.button->setShape (TKVTextButton::roundedRectangle);
        slot.button->setCyclesOnClick (false);
    }
}

void TKVPresetView::rebuildList (bool async)
{
    // Triggers that arrive before the message loop runs merge into one rebuild, so a burst of
    // reloads costs a single new list.
    if (async)
        triggerAsyncUpdate();
    else
        rebuild();
}

void TKVPresetView::handleAsyncUpdate()
{
    rebuild();
}

void TKVPresetView::onReloaded()
{
    rebuildList (true);
}

void TKVPresetView::rebuild()
{
    ++mRebuilds;
    auto list = std::make_shared<TKVPresetComponent> (mController);
    list->setWantsKeyboardFocus (true);
    // The headers belong to the new list, so their menu signals have to be connected afresh.
    for (const auto& header : list->getHeaders())
        header->menuRequested.connect (this, &TKVPresetView::onRowMenu);

    mList = list;
    mViewport.setViewedComponent (list);

    // Layout comes before the scroll, which reads header positions and row spans.
    if (getWidth() > 0)
    {
        mList->layoutRows (getWidth());
        if (const auto current = mController->getCurrentIndex(); current.isValid())
            scrollToPreset (current.get());
    }
    // The view itself refuses focus, so the new list takes it; keys the list leaves unused pass up
    // to keyPressed.
    if (mList->isShowing())
        mList->grabKeyboardFocus();
    markDirty();
}

void TKVPresetView::resized()
{
    const int w = getWidth();
    mToolbar->setBounds (0, 0, w, 2 * TKVPresetToolbar::barHeight);
    int left = 0;
    int right = 0;
    for (const auto& slot : mButtons)
    {
        // Right-hand buttons are counted from the right edge inwards. With w = 300 the first spans
        // 278 to 298, 2 pixels from the edge; the left-hand ones start at 2 and 26.
        if (slot.alignment == 1)
            slot.button->setBounds (w - 22 - 24 * right++, 2, buttonSize, buttonSize);
        else
            slot.button->setBounds (2 + 24 * left++, 2, buttonSize, buttonSize);
    }
    mViewport.setBounds (0, TKVPresetToolbar::barHeight, w, std::max (0, getHeight() - TKVPresetToolbar::barHeight));
    if (mList != nullptr)
    {
        mList->layoutRows (w);
        if (const auto current = mController->getCurrentIndex(); current.isValid())
            scrollToPreset (current.get());
    }
}

bool TKVPresetView::updateFrame (bool force)
{
    // Both results are fetched before they are combined: joined directly by ||, a changed view
    // would keep the list from updating its frame.
    const bool meta = TKVMetaComponent::updateFrame (force);
    const bool list = mList != nullptr && mList->updateFrame (force);
    return meta || list;
}

void TKVPresetView::scrollToPreset (unsigned listIndex)
{
    ++mScrolls;
    if (mList == nullptr)
        return;
    const auto& presets = mController->getPresets();
    if (listIndex >= presets.size())
        return;
    const auto section = presets[listIndex].section;
    const auto& headers = mList->getHeaders();
    // Presets without a section record have no header.
    if (section >= headers.size())
        return;
    const auto& header = *headers[section];

    // Moving the list lays out the rows it comes to, which may change their heights: the row is
    // found again until it stays.
    for (int pass = 0; pass < 3; ++pass)
    {
        int top = 0;
        int height = 0;
        // Rows are numbered within their section: with a first preset index of 10, list index 12
        // is row 2. For a closed section or a row out of range, top and height stay 0 and the list
        // goes to its top.
        const int position = int (listIndex) - header.getFirstPresetIndex();
        if (header.isOpen() && position >= 0 && unsigned (position) < header.getRowCount())
        {
            const auto span = header.getRowSpan (unsigned (position));
            top = header.getY() + span.getStart();
            height = span.getLength();
        }

        // With 100 to 300 visible, a row at 320 of height 24 ends at 344 and moves the top to 144;
        // a row at 60 moves it to 60; one at 150 moves nothing.
        const auto visible = mViewport.getVisibleArea();
        int newTop = 0;
        if (top + height > visible.getY() + visible.getHeight())
            newTop = top + height - visible.getHeight();
        else if (top < visible.getY())
            newTop = top;
        else
            return;
        const auto target = mViewport.viewportPosToCompPos ({ 0, newTop });
        if (target == mList->getPosition())
            return;
        mList->setTopLeftPosition (target);
    }
}

PopupMenu TKVPresetView::makePresetMenu (unsigned listIndex, const std::string& uuid) const
{
    const auto& presets = mController->getPresets();
    const auto name = mController->getPresetName (String::fromUTF8 (uuid.c_str()));
    PopupMenu menu;
    TKVPopupMenu::addHeader (menu,
                             String::fromUTF8 ("\xe2\x80\x9c") + (name.isValid() ? name.get() : String())
                                 + String::fromUTF8 ("\xe2\x80\x9d"));
    menu.addItem (makeDefaultItem, "Make Default");
    if (listIndex >= presets.size() || presets[listIndex].isUser != 0)
    {
        menu.addItem (editItem, "Edit");
        menu.addItem (updateItem, "Update");
        menu.addItem (deleteItem, "Delete");
    }
    return menu;
}

void TKVPresetView::onRowMenu (std::string uuid)
{
    showPresetMenu (QMRChecked<std::string> (uuid));
}

void TKVPresetView::showPresetMenu (QMRChecked<std::string> uuid)
{
    unsigned index = 0;
    std::string target;
    auto options = PopupMenu::Options().withMaximumNumColumns (1).withStandardItemHeight (22);
    if (uuid.isValid())
    {
        const auto found = mController->findPresetIndex (String::fromUTF8 (uuid.get().c_str()));
        if (! found.isValid())
            return;
        index = found.get();
        target = uuid.get();
        const auto mouse = Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt();
        options = options.withTargetComponent (this).withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 });
    }
    else
    {
        const auto current = mController->getCurrentIndex();
        if (! current.isValid())
            return;
        index = current.get();
        target = mController->getLastPresetRecorded().toStdString();
        options = options.withTargetComponent (mButtons[1].button.get());
    }

    PopupMenu menu = makePresetMenu (index, target);
    PopupMenu::dismissAllActiveMenus();
    // Sent after the last early return, so no true goes out when no menu is opened; onMenuResult
    // sends the matching false.
    menuShown.emit (true);
    // The uuid travels with the callback, so the choice applies to the preset the menu was opened
    // for even if the current one changes meanwhile.
    TKVPopupMenu::showWhenReleased (std::move (menu), options,
                                    ModalCallbackFunction::forComponent (menuFinished, this, target));
}

void TKVPresetView::onMenuResult (int result, std::string uuid)
{
    menuShown.emit (false);
    const String id = String::fromUTF8 (uuid.c_str());
    // Menu items and dialog kinds are numbered differently, so the result cannot be passed on as
    // it is: updateItem is 3 while updateDialog is 1. A dismissed menu gives 0 and falls through
    // to the default.
    switch (result)
    {
        case makeDefaultItem: setDefault (uuid); break;
        case editItem: requestDialog (editDialog, id); break;
        case updateItem: requestDialog (updateDialog, id); break;
        case deleteItem: requestDialog (deleteDialog, id); break;
        default: break;
    }
    if (result > 0)
        finishButtonAnimations();
}

void TKVPresetView::setDefault (std::string uuid)
{
    const auto index = mController->findPresetIndex (String::fromUTF8 (uuid.c_str()));
    if (! index.isValid())
        return;
    // A std::exception ends as an alert instead of escaping into the menu callback or the key
    // handler.
    try
    {
        mController->setDefaultPreset (index.get());
    }
    catch (const std::exception& error)
    {
        TKVPresetAlert::showFileError (*mController, error);
    }
}

void TKVPresetView::requestNewPreset()
{
    TKVModalViewer::ModalSettings settings;
    settings.dismissable = 1;
    settings.settings[0] = int (newPresetDialog);
    dialogRequested.emit (settings);
}

void TKVPresetView::requestDialog (int kind, const String& uuid)
{
    TKVModalViewer::ModalSettings settings;
    settings.dismissable = 1;
    settings.settings[0] = kind;
    settings.settings[3] = uuid;
    dialogRequested.emit (settings);
}

void TKVPresetView::finishButtonAnimations()
{
    for (const auto& slot : mButtons)
        slot.button->finishAnimations();
}

void TKVPresetView::onButtonClicked (unsigned, unsigned id)
{
    switch (id)
    {
        case 0: requestNewPreset(); break;
        // An empty value stands for the current preset.
        case 1: showPresetMenu ({}); break;
        case 2: closeRequested.emit(); break;
        default: break;
    }
}

void TKVPresetView::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
    {
        finishButtonAnimations();
        // A fresh list each time it is shown; the reload rebuilds it from the message loop.
        mController->loadPresetFiles();
    }
    TKVMetaComponentWithBackground::setVisible (shouldBeVisible);
}

void TKVPresetView::lookAndFeelChanged()
{
    repaintAll();
    setupButtons();
    rebuildList (false);
}

String TKVPresetView::currentUserPreset() const
{
    const auto current = mController->getCurrentIndex();
    if (! current.isValid())
        return {};
    const auto& presets = mController->getPresets();
    if (current.get() >= presets.size() || presets[current.get()].isUser == 0)
        return {};
    return mController->getLastPresetRecorded();
}

bool TKVPresetView::keyPressed (const KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == KeyPress::escapeKey)
    {
        closeRequested.emit();
        return true;
    }
    const juce_wchar character = key.getTextCharacter();
    // Letters are compared in lower case, so Shift+N is not taken.
    if (character == 'n')
    {
        requestNewPreset();
        return true;
    }
    if (character == 'f')
    {
        setDefault (mController->getLastPresetRecorded().toStdString());
        return true;
    }

    const bool erase = code == KeyPress::backspaceKey || code == KeyPress::deleteKey;
    // Returning false lets the key travel on to the parent. The same happens below when the
    // current preset is not a user preset.
    if (character != 'e' && character != 'u' && ! erase)
        return false;
    const String uuid = currentUserPreset();
    if (uuid.isEmpty())
        return false;
    requestDialog (character == 'e' ? editDialog : character == 'u' ? updateDialog : deleteDialog, uuid);
    return true;
}

} // namespace juce
