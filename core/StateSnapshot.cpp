/*
 * Records parameter values together with the preset state and writes both back. Entries are
 * applied in stored order, so the later of two with the same index wins. The preset state follows
 * the values and so has the last word over what parameter listeners did to it. The controller is
 * held weakly and locked for each use; without one, only the values are restored.
 */
#include "core/StateSnapshot.h"

#include "core/TKVPresetController.h"
#include "product/range/TKVParameterRange.h"

namespace juce
{

StateSnapshot::StateSnapshot (AudioProcessor* processor, std::weak_ptr<TKVPresetController> presetController)
    : mProcessor (processor),
      mPresetController (std::move (presetController))
{
}

// Appends to mValues without clearing it, so entries already there stay in front.
void StateSnapshot::capture (const String& label)
{
    if (mProcessor != nullptr)
    {
        const auto& parameters = mProcessor->getParameters();
        for (int i = 0; i < static_cast<int> (numProductParameters) && i < parameters.size(); ++i)
            if (auto* p = parameters[i])
                mValues.push_back ({ i, p->getValue() });
    }
    mLabel = label;
    capturePresetModified();
}

void StateSnapshot::capturePresetModified()
{
    if (const auto controller = mPresetController.lock())
        mPresetModified = controller->isModified();
    else
        mPresetModified = true;
}

void StateSnapshot::appendEntry (int32_t index, float value)
{
    mValues.push_back ({ index, value });
}

void StateSnapshot::setEntry (int32_t index, float value)
{
    for (auto& entry : mValues)
    {
        if (entry.index == index)
        {
            entry.value = value;
            return;
        }
    }
    mValues.push_back ({ index, value });
}

bool StateSnapshot::hasEntry (int32_t index) const
{
    for (const auto& entry : mValues)
        if (entry.index == index)
            return true;
    return false;
}

void StateSnapshot::apply() const
{
    if (mProcessor != nullptr)
    {
        const auto& parameters = mProcessor->getParameters();
        for (const auto& entry : mValues)
        {
            // Skips indices the processor lacks: with 12 parameters, 12 and -1 are passed over.
            if (entry.index < 0 || entry.index >= parameters.size())
                continue;
            if (auto* p = parameters[entry.index])
            {
                p->setValue (entry.value);
                // setValue alone tells no listener, so the change is reported separately.
                p->sendValueChangedMessageToListeners (entry.value);
            }
        }
    }

    const auto controller = mPresetController.lock();
    if (controller == nullptr)
        return;
    // Without a label there is no selection to restore, and the flag is set only if it differs.
    if (mLabel.isNotEmpty())
        controller->restorePresetSelection (mLabel, mPresetModified);
    else if (controller->isModified() != mPresetModified)
        controller->setModified (mPresetModified);
}

bool StateSnapshot::hasSameValues (const StateSnapshot& other) const
{
    // The modified flag is left out: snapshots differing only in it count as equal.
    return mValues == other.mValues && mLabel == other.mLabel;
}

} // namespace juce
