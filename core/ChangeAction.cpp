/*
 * Undoes or redoes a parameter change by applying one of two snapshots, which the constructor
 * leaves without values for its user to fill.
 */
#include "core/ChangeAction.h"

namespace juce
{

ChangeAction::ChangeAction (AudioProcessor* processor, std::weak_ptr<TKVPresetController> presetController)
    : mStart (processor, presetController),
      mEnd (processor, presetController),
      mProcessor (processor)
{
}

ChangeAction::~ChangeAction() = default;

bool ChangeAction::redo()
{
    mEnd.apply();
    return true;
}

bool ChangeAction::undo()
{
    mStart.apply();
    return true;
}

} // namespace juce
