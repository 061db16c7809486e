#pragma once

#include "core/base/TKVSignals.h"
#include "ui/editor/TKVToolbar.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/widgets/TKVTextButton.h"

#include <map>
#include <memory>

namespace juce
{

// The column of task buttons at the right edge: current settings, plugin
// options, advanced controls and the pre-release page. Message thread.
class TKVTaskButtons : public TKVComponent, public TKVSignals::Trackable
{
public:
    TKVTaskButtons();
    ~TKVTaskButtons() override;

    // Adds the button of a table row of the column; throws std::out_of_range
    // for an id without a row. Ids without a rule add nothing.
    void addTaskButton (TKTaskButtonId id);

    void resized() override;
    bool updateFrame (bool force) override;

    TKVTextButton& getButton (TKTaskButtonId id) const { return *mButtons.at (id); }
    bool hasButton (TKTaskButtonId id) const { return mButtons.count (id) != 0; }

    // (id, state) of a click.
    TKVSignals::Signal<void (TKTaskButtonId, int)> clicked;

private:
    void emitClick (TKTaskButtonId id, unsigned state);

    std::map<TKTaskButtonId, std::unique_ptr<TKVTextButton>> mButtons;
};

} // namespace juce
