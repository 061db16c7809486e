/*
 * Shows buttons placed by the table they share with TKVToolbar, created one at a time on request.
 * addTaskButton looks up the row, styles the button by its id and ties its click to emitClick,
 * which passes id and state on through one signal. mButtons owns the buttons, and resized and
 * updateFrame walk that map.
 */
#include "ui/editor/TKVTaskButtons.h"

#include "ui/toolkit/text/TKVTypefaces.h"

namespace juce
{

TKVTaskButtons::TKVTaskButtons()
{
    // The gaps between the buttons let clicks through; the buttons themselves still take them.
    setInterceptsMouseClicks (false, true);
}

TKVTaskButtons::~TKVTaskButtons() = default;

void TKVTaskButtons::addTaskButton (TKTaskButtonId id)
{
    const auto& row = TKVToolbar::buttonTable().at (int (id));
    const auto size = float (row.glyphSize);
    std::unique_ptr<TKVTextButton> b;
    switch (id)
    {
        case advancedControlsButton:
            b = std::make_unique<TKVTextButton> (unsigned (id), 2u);
            b->setText (String::charToString (0xE118).toStdString(),
                        TKVFontSpec (kSymbols, size, 0xFFFFFFFFu, 1, 0xff111111, 0.0f));
            b->setTooltipText ("Advanced Controls");
            break;
        case pluginOptionsButton:
        case currentSettingsButton:
        case preReleaseButton:
        {
            b = std::make_unique<TKVTextButton> (unsigned (id), 1u);
            const char* text = id == pluginOptionsButton ? "D" : id == currentSettingsButton ? "A" : "G";
            b->setText (text, TKVFontSpec (kPluginSymbols, size, 0xFFFFFFFFu, 1, 0xff111111, 0.0f));
            b->setShape (TKVTextButton::roundedRectangle);
            if (id == preReleaseButton)
                b->getScaffold()->setColour (TKVTextButton::fillOff, 0x1A000000u);
            b->setCyclesOnClick (false);
            b->setUsesHandCursor (true);
            b->setTooltipText (id == pluginOptionsButton         ? "Show Plugin Options"
                                   : id == currentSettingsButton ? "Get Current Settings"
                                                                 : "Prerelease Version");
            break;
        }
        default: return;
    }
    b->setWantsKeyboardFocus (false);
    b->setDropShadow (false);
    b->setVisible (true);
    addChildComponent (*b);
    b->toFront (false);
    const auto fixedId = id;
    // Puts the id in front of the state the button sends, so one handler serves the whole column.
    b->clicked.connect (this, &TKVTaskButtons::emitClick, fixedId, std::placeholders::_1);
    // Moving the unique_ptr leaves the button where it is in memory, so the parent's pointer to it
    // stays good. Adding an id again destroys the earlier button.
    mButtons[id] = std::move (b);
}

void TKVTaskButtons::emitClick (TKTaskButtonId id, unsigned state)
{
    clicked.emit (id, int (state));
}

void TKVTaskButtons::resized()
{
    const auto bar = getBounds().toFloat();
    for (const auto& [id, button] : mButtons)
    {
        // The column's left edge is taken off x: 434 in a column at 430 gives 4. y stays as in the
        // table, which suits a column starting at the top.
        const auto& r = TKVToolbar::buttonTable().at (int (id)).bounds;
        button->setBounds (int (r.getX() - bar.getX()), int (r.getY()), int (r.getWidth()), int (r.getHeight()));
    }
}

bool TKVTaskButtons::updateFrame (bool force)
{
    for (const auto& [id, button] : mButtons)
        button->updateFrame (force);
    return false;
}

} // namespace juce
