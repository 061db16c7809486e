#pragma once
// The main toolbar and the task buttons as the legibility check sees them: the editor's own bars,
// set up as the editor sets them up for the view (theme, a preset name in the view's language,
// the A/B slot, the browser open when selected), each button as its painter draws it at its place
// in the editor, clipped to its bounds.
#include "ArtworkScene.h"
#include "ButtonScene.h"

#include "tools/artwork/TKVArtworkTexts.h"
#include "ui/editor/TKVMainToolbar.h"
#include "ui/editor/TKVTaskButtons.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include <memory>

namespace legibility
{
class Toolbars
{
public:
    static constexpr juce::TKTaskButtonId taskIds[] = { juce::currentSettingsButton, juce::pluginOptionsButton,
                                                        juce::advancedControlsButton, juce::preReleaseButton };

    Toolbars()
    {
        main->setBounds (juce::TKVToolbar::barBounds (juce::TKVToolbar::mainKind).toNearestInt());
        for (auto id : taskIds)
            tasks.addTaskButton (id);
        tasks.setBounds (430, 0, 62, 482); // as the editor places the column
    }

    ~Toolbars() { lookAndFeel->setTheme (0); }

    // Undo and redo both can move, so both take clicks and are held as texts; in their state that
    // takes none they are inactive components (ButtonScene.h).
    void show (const View& v)
    {
        if (theme != int (v.dark))
        {
            theme = int (v.dark);
            lookAndFeel->setTheme (theme);
            main->sendLookAndFeelChange();
        }
        main->setABState (v.bActive);
        main->setUndoRedoState (true, true);
        main->setPresetName (juce::String::fromUTF8 (presetName (v.language).c_str()), false);
        main->setModified (v.state == State::selected);
        main->runPendingDisplay();
        main->getButton (juce::presetsButton).setState (v.state == State::selected ? 1u : 0u, false);
        tasks.getButton (juce::advancedControlsButton).setState (v.advanced ? 1u : 0u, false);
        for (const auto& [id, row] : juce::TKVToolbar::buttonTable())
            if (main->hasButton (id))
                main->getButton (id).finishAnimations();
        for (auto id : taskIds)
            tasks.getButton (id).finishAnimations();
    }

    // A name in the language's script, as a user would name a preset.
    static std::string presetName (const std::string& language)
    {
        return artwork::parameterLabels[1].at (language) + " " + artwork::parameterLabels[4].at (language);
    }

    const std::shared_ptr<juce::TKVLookAndFeel> lookAndFeel = juce::TKVLookAndFeel::getShared();
    const std::shared_ptr<juce::TKVMainToolbar> main = std::make_shared<juce::TKVMainToolbar>();
    juce::TKVTaskButtons tasks;

private:
    int theme = -1;
};

// The buttons of one bar at its place in the editor; hovered: each under the pointer.
inline void addBar (std::vector<Item>& scene, const juce::Component& bar, bool hovered)
{
    const auto origin = bar.getPosition().toFloat();
    for (const auto& [id, row] : juce::TKVToolbar::buttonTable())
    {
        const juce::TKVTextButton* button = nullptr;
        if (const auto* toolbar = dynamic_cast<const juce::TKVToolbar*> (&bar);
            toolbar != nullptr && toolbar->hasButton (id))
            button = &toolbar->getButton (id);
        else if (const auto* tasks = dynamic_cast<const juce::TKVTaskButtons*> (&bar);
                 tasks != nullptr && tasks->hasButton (juce::TKTaskButtonId (id)))
            button = &tasks->getButton (juce::TKTaskButtonId (id));
        if (button == nullptr || ! button->isVisible())
            continue;
        const auto at = button->getBounds().toFloat() + origin;
        const std::string name = "toolbar button " + std::to_string (id);
        const size_t first = scene.size();
        if (Item* text = addButton (scene, *button, name, hovered, false,
                                    [&] (juce::Rectangle<float> local) { return local + at.getPosition(); });
            text != nullptr)
            text->name = name + " text \""
                + (id == juce::presetsButton || id == juce::aButton || id == juce::bButton
                       ? text->name
                       : button->getKeptText().toStdString())
                + "\"";
        for (size_t k = first; k < scene.size(); ++k)
            scene[k].owner = "toolbar " + std::to_string (id);
        clipTo (scene, first, at.getIntersection (bar.getBounds().toFloat()), name);
    }
}

// The main toolbar and the task buttons of the view, drawn over the layout and the controls.
inline void addToolbars (std::vector<Item>& scene, Toolbars& bars, const View& v)
{
    bars.show (v);
    addBar (scene, *bars.main, v.state == State::hovered);
    addBar (scene, bars.tasks, v.state == State::hovered);
}
} // namespace legibility
