#pragma once

#include "core/TKVAudioParameterUI.h"
#include "core/TKVMetaParameter.h"
#include "product/TKVParameterDescription.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

namespace juce
{

// One host parameter, built from a row of the product description table.
// The value is kept in real units in an atomic; the host sees it through
// the row's value curve in 0..1. getValue, setValue (unlinked),
// convertCached and isValueAllowed take no lock and allocate nothing.
class TKVAudioParameter : public AudioProcessorParameterWithID, public TKVAudioParameterUI, public TKVMetaParameter
{
public:
    // Gesture sources.
    enum GestureSource : int
    {
        mouseGesture = 0,
        keyGesture = 1,
        linkGesture = 2 // links and MIDI
    };

    // Conversion kinds of convertCached.
    enum ConversionKind : unsigned
    {
        snapConversion = 0,
        identityConversion = 1,
        normaliseConversion = 2
    };

    // Ends a gesture that its maker has begun, also when leaving by an exception.
    class ScopedGesture
    {
    public:
        ScopedGesture (TKVAudioParameter& parameter, int source) : mParameter (parameter), mSource (source) {}
        ~ScopedGesture() { mParameter.endGesture (mSource); }
        ScopedGesture (const ScopedGesture&) = delete;
        ScopedGesture& operator= (const ScopedGesture&) = delete;

    private:
        TKVAudioParameter& mParameter;
        int mSource;
    };

    // paramID is the decimal row index; an index outside 0..11 throws std::out_of_range.
    TKVAudioParameter (const String& paramID, int versionHint, const String& name, float tableDefault,
                       float defaultValue);
    ~TKVAudioParameter() override;

    // AudioProcessorParameter
    float getValue() const override;
    void setValue (float normalised) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    String getText (float normalised, int maximumLength) const override;
    float getValueForText (const String& text) const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    // TKVAudioParameterUI
    bool pollValueChange (float& newNormalised, float& previousNormalised) override;
    float getNormalisedValue() const override;

    // TKVMetaParameter
    void setValueFromLink (float normalised, bool notify) override;
    void linkedParameterChanged (unsigned changedIndex) override;

    // Stores a value without the enable and link checks; returns the previous real value.
    float storeNormalisedValue (float normalised);
    // setValue, then tells the listeners the value the parameter now holds
    // (which differs from the input when that was out of range or refused).
    void setValueFromState (float normalised);

    float convertCached (float realValue, unsigned kind) const;
    bool isValueAllowed (float realValue) const;
    String getTextWithUnit (float realValue) const;

    bool isInGesture() const;
    void beginGesture (int source);
    void endGesture (int source);

    // The preparation's per-layout rules for this parameter: a layout
    // override fixes (and may hide) it, and the allowed-configuration lists
    // fill the excluded values. Not for the audio thread.
    void applyLayoutRules (const TKVParameterDescription& row, int32_t inputLayout, int32_t outputLayout,
                           int32_t inputChannels, int32_t outputChannels);
    void applyLayoutRules (int32_t inputLayout, int32_t outputLayout, int32_t inputChannels, int32_t outputChannels);

    // Wires the links of the rows' link columns between the parameters
    // (both indexed by row index) and lets every target hear its sources once.
    // An index outside the parameter list throws std::out_of_range.
    static void wireLinks (const std::vector<TKVAudioParameter*>& parameters,
                           const std::vector<const TKVParameterDescription*>& rows);

    int32_t getIndex() const noexcept { return mIndex; }
    float getRealValue() const noexcept { return mValue.load(); }
    float getPreviousRealValue() const noexcept { return mPreviousValue.load(); }

    std::map<int32_t, int32_t> mGestureCounts;
    std::atomic<bool> mMidiChanged { false };
    int32_t mIndex;
    float mTableDefault;
    int32_t mNumSteps;
    std::vector<bool> mDisabledValues;
    bool mHasDisabledValues;
    float mDefaultValue;
    std::unordered_set<float> mExcludedValues;
    bool mAutomatable;
    std::atomic<bool> mEnabled { true };
    std::atomic<bool> mHidden { false };
    std::atomic<float> mValue;
    std::atomic<float> mPreviousValue;
    std::atomic<float> mPolledValue { 0.0f };

private:
    float computeConversion (float realValue, unsigned kind) const noexcept;
    bool isDisabledStep (float realValue) const noexcept;
    void setFromLinkAndTell (float normalised, bool notify);

    const TKVParameterDescription& mRow;
    mutable std::array<std::atomic<std::uint64_t>, 3> mConversionCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TKVAudioParameter)
};

} // namespace juce
