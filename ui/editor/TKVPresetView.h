#pragma once

#include "core/base/QMRChecked.h"
#include "core/base/TKVSignals.h"
#include "ui/editor/TKVPresetComponent.h"
#include "ui/editor/TKVPresetToolbar.h"
#include "ui/toolkit/base/TKVMetaComponentWithBackground.h"
#include "ui/toolkit/widgets/TKVModalViewer.h"
#include "ui/toolkit/widgets/TKVTextButton.h"
#include "ui/toolkit/widgets/TKVViewport.h"

#include <array>
#include <memory>
#include <string>

namespace juce
{

class TKVPresetController;

// The preset browser: the title bar with the new-preset, menu and close buttons over the
// scrolling preset list. The list is rebuilt from the message loop after every reload and the
// files are read again each time the browser is shown. Dialogs are asked of the editor through
// dialogRequested (key 0 the kind: 0 new, 1 update, 2 edit, 3 delete; key 3 the uuid).
// Threads: message thread; the painters on the render thread.
class TKVPresetView : public TKVMetaComponentWithBackground, public AsyncUpdater, public TKVSignals::Trackable
{
public:
    // The whole panel in the raised panel colour, slightly see-through.
    class Painter : public PainterBase
    {
    public:
        void paint (SkCanvas* canvas) override;
    };

    enum DialogKind
    {
        newPresetDialog = 0,
        updateDialog = 1,
        editDialog = 2,
        deleteDialog = 3
    };

    enum MenuItem
    {
        makeDefaultItem = 1,
        editItem = 2,
        updateItem = 3,
        deleteItem = 4
    };

    explicit TKVPresetView (std::shared_ptr<TKVPresetController> controller);
    ~TKVPresetView() override;

    // Async: from the message loop; otherwise at once.
    void rebuildList (bool async);
    // Scrolls the least that shows the preset's row.
    void scrollToPreset (unsigned listIndex);
    // A uuid: that preset's menu at the mouse; none: the current preset's, at the menu button.
    void showPresetMenu (QMRChecked<std::string> uuid);
    void onMenuResult (int result, std::string uuid);
    // The preset's menu: its quoted name, Make Default and, for user presets, Edit, Update, Delete.
    PopupMenu makePresetMenu (unsigned listIndex, const std::string& uuid) const;
    void setDefault (std::string uuid);
    void requestNewPreset();
    void setupButtons();

    // Showing re-reads the preset files first.
    void setVisible (bool shouldBeVisible) override;
    void lookAndFeelChanged() override;
    bool keyPressed (const KeyPress& key) override;
    void resized() override;
    bool updateFrame (bool force) override;
    void handleAsyncUpdate() override;

    TKVPresetComponent* getList() const noexcept { return mList.get(); }
    TKVViewport& getViewport() noexcept { return mViewport; }
    TKVPresetToolbar& getToolbar() noexcept { return *mToolbar; }
    TKVTextButton& getButton (int slot) noexcept { return *mButtons[size_t (slot)].button; }
    int getRebuildCount() const noexcept { return mRebuilds; }
    int getScrollCount() const noexcept { return mScrolls; }

    TKVSignals::Signal<void()> closeRequested;
    TKVSignals::Signal<void (TKVModalViewer::ModalSettings)> dialogRequested;
    TKVSignals::Signal<void (bool)> menuShown;

private:
    struct ButtonSlot
    {
        int alignment = 0; // 0 left, 1 right
        std::shared_ptr<TKVTextButton> button;
        std::string glyph;
    };

    void rebuild();
    void onReloaded();
    void onButtonClicked (unsigned state, unsigned id);
    void onRowMenu (std::string uuid);
    void requestDialog (int kind, const String& uuid);
    void finishButtonAnimations();
    // The current preset's uuid when it is a user preset, else empty.
    String currentUserPreset() const;

    TKVViewport mViewport;
    std::shared_ptr<TKVPresetToolbar> mToolbar;
    std::array<ButtonSlot, 3> mButtons;
    std::shared_ptr<TKVPresetComponent> mList;
    std::shared_ptr<TKVPresetController> mController;
    std::shared_ptr<Painter> mPainter;
    int mRebuilds = 0;
    int mScrolls = 0;
};

} // namespace juce
