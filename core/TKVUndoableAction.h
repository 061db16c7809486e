#pragma once

namespace juce
{

// One change that can be undone and redone; both return true when applied.
class TKVUndoableAction
{
public:
    virtual ~TKVUndoableAction() = default;
    virtual bool redo() = 0;
    virtual bool undo() = 0;
};

} // namespace juce
