#pragma once

#include "core/StateSnapshot.h"
#include "core/TKVUndoableAction.h"

namespace juce
{

// A change of parameter values: the values before it and after it.
class ChangeAction : public TKVUndoableAction
{
public:
    ChangeAction (AudioProcessor* processor, std::weak_ptr<TKVPresetController> presetController);
    ~ChangeAction() override;

    bool redo() override; // applies mEnd
    bool undo() override; // applies mStart

    StateSnapshot mStart;
    StateSnapshot mEnd;
    AudioProcessor* mProcessor;
};

} // namespace juce
