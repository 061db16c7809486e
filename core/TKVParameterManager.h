#pragma once

#include "core/ChangeAction.h"
#include "core/StateSnapshot.h"
#include "core/base/TKVSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

namespace juce
{

class TKVPresetController;
class TKVUndoManager;

// Listens to the processor like a host and turns gestures and framed
// changes into undo steps; holds the A/B snapshots.
class TKVParameterManager : public AudioProcessorListener, public TKVSignals::Trackable
{
public:
    // Changes this close (in seconds) to the start of the current step join it.
    static constexpr double groupingSeconds = 0.5;

    // Registers itself as a listener of the processor.
    TKVParameterManager (AudioProcessor& processor, TKVUndoManager& undoManager);
    ~TKVParameterManager() override;

    TKVParameterManager (const TKVParameterManager&) = delete;
    TKVParameterManager& operator= (const TKVParameterManager&) = delete;

    void audioProcessorParameterChanged (AudioProcessor* processor, int parameterIndex, float newValue) override;
    void audioProcessorChanged (AudioProcessor* processor, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (AudioProcessor* processor, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (AudioProcessor* processor, int parameterIndex) override;

    // Frame a change made outside the controls (a preset load, a paste).
    void beginExternalChange (String label);
    void endExternalChange (String label);

    // Switches between the A and B snapshots; returns the new slot (0 A, 1 B).
    int32_t toggleAB (String label, bool reset);
    void storeSnapshot (const String& slotName, const String& label);

    void setPresetController (std::weak_ptr<TKVPresetController> presetController);

    int32_t getABSlot() const noexcept { return mABSlot; }
    bool hasPendingAction() const noexcept { return mPendingAction != nullptr; }
    std::shared_ptr<StateSnapshot> getSnapshot (const std::string& slotName) const;

    TKVSignals::Signal<void (int, float)> mParameterChanged;

private:
    float getNormalisedValue (int index) const;

    AudioProcessor* mProcessor;
    TKVUndoManager* mUndoManager;
    std::unique_ptr<ChangeAction> mPendingAction;
    std::map<std::string, std::shared_ptr<StateSnapshot>> mSnapshots;
    std::unordered_set<int32_t> mGestureLinkIndexes;
    std::weak_ptr<TKVPresetController> mPresetController;
    int32_t mABSlot = 0;
};

} // namespace juce
