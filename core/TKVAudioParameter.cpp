/*
 * Keeps one parameter's value in real units and translates it to and from the host's 0..1 scale. A
 * host write goes through setValue, which refuses it while a layout rule or a link holds the
 * parameter, snaps it to a legal value, then hands it to the linked parameters. Those react in
 * linkedParameterChanged, which stores directly so that a held follower can still move. The
 * atomics carry the value, its predecessor and a change flag to the audio side and the polling
 * editor. Parameters must all exist before wireLinks runs, and applyLayoutRules comes with each
 * new channel layout.
 */
#include "core/TKVAudioParameter.h"

#include "core/TKVParameterText.h"
#include "product/range/TKVParameterRange.h"

#include <cmath>
#include <stdexcept>

namespace juce
{
namespace
{
// The ID is read as a decimal number. JUCE gives 0 for text without leading digits, so such an ID
// passes as index 0, while "12" with twelve parameters throws.
int32_t parseIndex (const String& paramID)
{
    const int index = paramID.getIntValue();
    if (index < 0 || index >= static_cast<int> (numProductParameters))
        throw std::out_of_range ("TKVAudioParameter: parameter index out of range");
    return index;
}

// Brings a real default into 0..1. The negated comparison also catches NaN, which fails every
// ordering test and so becomes 0; a converted value of 1.3 becomes 1.
float normalisedDefault (int32_t index, float defaultValue)
{
    const float v = convertTo0to1 (static_cast<uint32_t> (index), defaultValue);
    if (! (v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}
} // namespace

// parseIndex runs in the base initialisers, so a bad ID throws before any member here is built.
// The members that look up the row use this class's mIndex, which is declared ahead of them, just
// as mDisabledValues is declared ahead of mHasDisabledValues. Reordering those declarations would
// read values that are not set yet.
TKVAudioParameter::TKVAudioParameter (const String& paramID, int versionHint, const String& name, float tableDefault,
                                      float defaultValue)
    : AudioProcessorParameterWithID (ParameterID (paramID, versionHint), name,
                                     AudioProcessorParameterWithIDAttributes()
                                         .withLabel ({})
                                         .withCategory (AudioProcessorParameter::genericParameter)
                                         .withMeta (false)
                                         .withAutomatable (true)
                                         .withInverted (false)),
      TKVMetaParameter (parseIndex (paramID),
                        getParameterDescription (static_cast<uint32_t> (parseIndex (paramID))).followLink.mode == 1,
                        normalisedDefault (parseIndex (paramID), defaultValue)),
      mGestureCounts { { mouseGesture, 0 }, { keyGesture, 0 }, { linkGesture, 0 } },
      mIndex (TKVMetaParameter::mIndex),
      mTableDefault (tableDefault),
      mNumSteps (getParameterDescription (static_cast<uint32_t> (mIndex)).getHostStepCount()),
      mDisabledValues (getParameterDescription (static_cast<uint32_t> (mIndex)).disabledValues),
      mHasDisabledValues (! mDisabledValues.empty()),
      mDefaultValue (defaultValue),
      mAutomatable (getParameterDescription (static_cast<uint32_t> (mIndex)).valueKind != 2),
      mValue (defaultValue),
      mPreviousValue (defaultValue),
      mRow (getParameterDescription (static_cast<uint32_t> (mIndex)))
{
    // The load factor goes first because reserve computes its bucket count from it. Up to eight
    // excluded values then fit without a rehash.
    mExcludedValues.max_load_factor (1.0f);
    mExcludedValues.reserve (8);

    // Each cache word starts with a true pair for the default, so the first lookup compares
    // against a real key and not an arbitrary bit pattern.
    for (unsigned kind = 0; kind < mConversionCache.size(); ++kind)
        mConversionCache[kind].store (pack (mDefaultValue, computeConversion (mDefaultValue, kind)));
}

TKVAudioParameter::~TKVAudioParameter() = default;

//==============================================================================
float TKVAudioParameter::computeConversion (float realValue, unsigned kind) const noexcept
{
    const auto index = static_cast<uint32_t> (mIndex);
    switch (kind)
    {
        case snapConversion: return snapToLegalValue (index, realValue);
        case normaliseConversion: return convertTo0to1 (index, realValue);
        default: return realValue;
    }
}

// Remembers the last conversion of each kind. Key and result share one 64-bit word, so a reader on
// another thread cannot pair one value's key with another's result; two racing writers cost no
// more than a repeated computation. NaN never equals its key and is therefore computed afresh on
// each call.
float TKVAudioParameter::convertCached (float realValue, unsigned kind) const
{
    // An unknown kind is treated as identity, which keeps the array index below three.
    if (kind >= mConversionCache.size())
        kind = identityConversion;

    auto& cache = mConversionCache[kind];
    const auto [key, result] = unpack (cache.load());
    if (key == realValue)
        return result;

    const float computed = computeConversion (realValue, kind);
    cache.exchange (pack (realValue, computed));
    return computed;
}

float TKVAudioParameter::getValue() const
{
    return convertCached (mValue.load(), normaliseConversion);
}

float TKVAudioParameter::getNormalisedValue() const
{
    return getValue();
}

// The value is snapped in real units before it is stored, so readers of mValue see a legal one.
// The old value is recorded just when it differs, and the flag is raised last, so a poll that sees
// it also finds the new value. Storing an equal value still raises the flag.
float TKVAudioParameter::storeNormalisedValue (float normalised)
{
    const auto index = static_cast<uint32_t> (mIndex);
    const float real = snapToLegalValue (index, convertFrom0to1 (index, normalised));
    const float old = mValue.exchange (real);
    if (old != real)
    {
        mPreviousValue.exchange (old);
        mPolledValue.exchange (old);
    }
    mUiChanged.exchange (true);
    return old;
}

// While either flag is closed the write is dropped without a message. Otherwise the value is
// stored first and the followers are called in this same thread, before setValue returns.
void TKVAudioParameter::setValue (float normalised)
{
    if (! mEnabled.load() || ! mLinkEnabled.load())
        return;

    const float old = storeNormalisedValue (normalised);

    if (mLinkTargets.empty())
        return;

    // The link values must be in place before the calls below, because each follower reads them
    // back from its source through getLinkValues.
    storeLinkValues (normalised, old);
    for (const auto& [targetIndex, target] : mLinkTargets)
        target->linkedParameterChanged (static_cast<unsigned> (mIndex));
}

void TKVAudioParameter::setValueFromState (float normalised)
{
    setValue (normalised);
    sendValueChangedMessageToListeners (getValue());
}

// Computed on each call, since the processor rewrites mDefaultValue when the default preset
// changes. NaN gives 0 here as well.
float TKVAudioParameter::getDefaultValue() const
{
    const float v = convertTo0to1 (static_cast<uint32_t> (mIndex), mDefaultValue);
    if (! (v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

int TKVAudioParameter::getNumSteps() const
{
    return mNumSteps;
}
bool TKVAudioParameter::isDiscrete() const
{
    return mRow.valueKind == 1;
}
bool TKVAudioParameter::isAutomatable() const
{
    return mAutomatable;
}
// The attribute given to the base class says false; this override answers from the wired links
// instead, so the result is final only after wireLinks.
bool TKVAudioParameter::isMetaParameter() const
{
    return ! mLinkTargets.empty();
}

//==============================================================================
bool TKVAudioParameter::pollValueChange (float& newNormalised, float& previousNormalised)
{
    // The flag is cleared before the value is read. A store that lands in between raises it again
    // and is reported by the next poll; with the reverse order that change would be lost.
    if (! mUiChanged.exchange (false))
        return false;

    // Leaves the current value behind as the next poll's starting point. After two stores between
    // polls, say 0.2 to 0.5 to 0.7, the previous value reported is 0.5, because each change
    // overwrites mPolledValue.
    const float previous = mPolledValue.exchange (mValue.load());
    previousNormalised = convertCached (previous, normaliseConversion);
    newNormalised = getValue();
    return true;
}

//==============================================================================
bool TKVAudioParameter::isDisabledStep (float realValue) const noexcept
{
    if (! mHasDisabledValues)
        return false;
    // Steps are matched by rounding, so 1.4 asks about step 1. The range test comes before the
    // cast and is written so that NaN fails it; with three steps, 3 counts as not disabled.
    const float n = std::round (realValue);
    if (! (n >= 0.0f) || n >= static_cast<float> (mDisabledValues.size()))
        return false;
    return mDisabledValues[static_cast<std::size_t> (n)];
}

// Answers for a real value, not a normalised one. The excluded set is searched by exact float
// equality, which suits values that have already been snapped.
bool TKVAudioParameter::isValueAllowed (float realValue) const
{
    if (isDisabledStep (realValue))
        return false;

    if (mExcludedValues.find (realValue) != mExcludedValues.end())
        return false;

    const float lo = getParameterMinimum (static_cast<uint32_t> (mIndex));
    const float hi = getParameterMaximum (static_cast<uint32_t> (mIndex));
    // A row may run downwards, with its minimum above its maximum, so both orders are tested. NaN
    // fails either test and is refused.
    if (lo < hi)
        return lo <= realValue && realValue <= hi;
    return hi <= realValue && realValue <= lo;
}

// The input is snapped first, so the text shows the value the parameter would hold and not the raw
// position.
String TKVAudioParameter::getText (float normalised, int) const
{
    const auto index = static_cast<uint32_t> (mIndex);
    float v = snapToLegalValue (index, convertFrom0to1 (index, normalised));
    if (v == 0.0f)
        v = 0.0f; // no negative zero

    auto text = getParameterText (index, v, false, TKVLanguage::English, true).text;
    const auto unit = getParameterUnitText (index, v, true);
    if (unit.isNotEmpty())
        text << " " << unit;

    // Wraps the finished text, unit included, so that a disabled step is shown in brackets as a
    // whole.
    if (isDisabledStep (v))
        text = "(" + text + ")";
    return text;
}

// Takes a real value as it is: unlike getText it neither snaps nor marks disabled steps.
String TKVAudioParameter::getTextWithUnit (float realValue) const
{
    const auto index = static_cast<uint32_t> (mIndex);
    float v = realValue;
    if (v == 0.0f)
        v = 0.0f;
    const auto unit = getParameterUnitText (index, v, true);
    const auto text = getParameterText (index, v, false, TKVLanguage::English, true).text;
    return text + " " + unit;
}

// JUCE reads the leading number and ignores what follows, so "3.5 dB" counts as 3.5, and a text
// without a number counts as 0 in real units.
float TKVAudioParameter::getValueForText (const String& text) const
{
    const auto real = static_cast<float> (text.getDoubleValue());
    const float v = convertTo0to1 (static_cast<uint32_t> (mIndex), real);
    // The host expects 0..1: clamp, and a text that maps to no value gives the default.
    if (std::isnan (v))
        return getDefaultValue();
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

//==============================================================================
bool TKVAudioParameter::isInGesture() const
{
    for (const auto& [source, count] : mGestureCounts)
        if (count > 0)
            return true;
    return false;
}

// The host hears of one gesture however many sources overlap. With mouse begin, link begin, link
// end, mouse end, just the first and last calls reach it, so the state has to be read before the
// count goes up.
void TKVAudioParameter::beginGesture (int source)
{
    const bool was = isInGesture();
    ++mGestureCounts[source];
    if (! was && isAutomatable())
        beginChangeGesture();
}

void TKVAudioParameter::endGesture (int source)
{
    if (! isInGesture())
        return;

    auto& count = mGestureCounts[source];
    // The count stops at 0, so an extra end for one source cannot cancel a later begin. While
    // another source is still open, the host gesture stays open too.
    count = count <= 1 ? 0 : count - 1;

    if (isInGesture())
        return;
    if (isAutomatable())
        endChangeGesture();
}

//==============================================================================
void TKVAudioParameter::setFromLinkAndTell (float normalised, bool notify)
{
    setValue (normalised);
    if (notify)
        sendValueChangedMessageToListeners (getValue());
}

// A gesture is opened just when the value will be taken. A refused change skips it, yet with
// notify set the listeners still hear the unchanged value.
void TKVAudioParameter::setValueFromLink (float normalised, bool notify)
{
    if (mEnabled.load() && mLinkEnabled.load())
    {
        // The guard below merely ends a gesture, so this begin has to come first. The listeners
        // are told while the gesture is still open.
        beginGesture (linkGesture);
        const ScopedGesture gesture (*this, linkGesture);
        setFromLinkAndTell (normalised, notify);
    }
    else
    {
        setFromLinkAndTell (normalised, notify);
    }
}

// Runs on the follower, with the index of the source that moved. The source's link type decides
// the reaction, and an index that is not among the sources is ignored.
void TKVAudioParameter::linkedParameterChanged (unsigned changedIndex)
{
    const auto found = mLinkSources.find (static_cast<int32_t> (changedIndex));
    if (found == mLinkSources.end())
        return;

    TKVMetaParameter* source = found->second;

    // When several sources share a type, the first in the container's order is used.
    auto firstSourceOfType = [this] (int32_t type) -> TKVMetaParameter* {
        for (const auto& [i, s] : mLinkSources)
            if (s->mLinkType == type)
                return s;
        return nullptr;
    };

    switch (source->mLinkType)
    {
        case leaderLink:
        {
            // The leader is followed just while a switch source exists and is non-zero.
            const auto* linkSwitch = firstSourceOfType (switchLink);
            if (linkSwitch == nullptr || linkSwitch->getLinkValues().first == 0.0f)
                return;
            float v = source->getLinkValues().first;
            // Inversion mirrors the normalised position: 0.3 becomes 0.7.
            if (mInvertLink)
                v = 1.0f - v;
            // setValue would refuse here, because the switch has closed mLinkEnabled. The direct
            // store also means that the follower's own targets are not called and its listeners
            // are not told.
            storeNormalisedValue (v);
            return;
        }

        case switchLink:
        {
            const auto* leader = firstSourceOfType (leaderLink);
            if (leader == nullptr)
                return;
            // Only a real change of the switch matters; switching on twice does nothing the second
            // time.
            const auto [switchNew, switchOld] = source->getLinkValues();
            if (switchNew == switchOld)
                return;
            float v = leader->getLinkValues().first;
            if (mInvertLink)
                v = 1.0f - v;

            if (switchNew == 0.0f)
            {
                // Still refused here; the stored value already follows the leader.
                setValue (v);
                // While following, the values were stored without telling the listeners, so they
                // hear the present one at release, and own changes are accepted again after that.
                sendValueChangedMessageToListeners (getValue());
                mLinkEnabled.store (true);
            }
            else
            {
                // Takes over the leader's position at once, then closes the parameter to outside
                // writes until the switch returns to 0.
                storeNormalisedValue (v);
                mLinkEnabled.store (false);
            }
            return;
        }

        case handledLink:
        {
            // The owner is held weakly and replaced at each preparation. Locking keeps it alive
            // during the call; without a living owner the change has no effect.
            if (const auto owner = mLinkHandlerOwner.lock())
                if (const auto handler = owner->mLinkHandler)
                    handler->handleLinkChange (*this, *source);
            return;
        }

        default: return;
    }
}

// Works in four passes: switch and leader links, handled links, the reverse table of sources, then
// one notification per link. The order matters, as each pass uses what the earlier ones filled in.
void TKVAudioParameter::wireLinks (const std::vector<TKVAudioParameter*>& parameters,
                                   const std::vector<const TKVParameterDescription*>& rows)
{
    // A missing parameter counts as out of range too, so the references returned here are never to
    // a null entry.
    auto at = [&parameters] (int32_t i) -> TKVAudioParameter& {
        if (i < 0 || static_cast<std::size_t> (i) >= parameters.size()
            || parameters[static_cast<std::size_t> (i)] == nullptr)
            throw std::out_of_range ("TKVAudioParameter: link index out of range");
        return *parameters[static_cast<std::size_t> (i)];
    };

    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        const auto& row = *rows[r];
        auto& p = at (static_cast<int32_t> (r));
        if (! row.linkMap.empty())
        {
            p.mLinkType = switchLink;
            for (const auto& [k, list] : row.linkMap)
                for (const auto u : list)
                {
                    at (k).mLinkTargets[u] = &at (u);
                    // A follower starts open to its own changes just when the switch rests at 0.
                    at (u).mLinkEnabled.store (p.getValue() == 0.0f);
                }
        }
        else if (row.linkSource.isValid())
        {
            p.mLinkType = leaderLink;
            for (const auto u : row.linkFollowers)
                at (*row.linkSource).mLinkTargets[u] = &at (u);
        }
    }

    // Comes after the first pass, so a parameter with handled links ends with that type even if a
    // switch or leader type was set on it before.
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        const auto& row = *rows[r];
        if (row.handledLinks.empty())
            continue;
        auto& p = at (static_cast<int32_t> (r));
        p.mLinkType = handledLink;
        for (const auto u : row.handledLinks)
            p.mLinkTargets[u] = &at (u);
    }

    for (std::size_t k = 0; k < parameters.size(); ++k)
        if (parameters[k] != nullptr)
            for (auto& [u, target] : parameters[k]->mLinkTargets)
                target->mLinkSources[static_cast<int32_t> (k)] = parameters[k];

    // Needs the complete source table: linkedParameterChanged ignores a source it cannot find, and
    // a leader or switch link also looks up its partner.
    for (std::size_t k = 0; k < parameters.size(); ++k)
        if (parameters[k] != nullptr)
            for (auto& [u, target] : parameters[k]->mLinkTargets)
                target->linkedParameterChanged (static_cast<unsigned> (k));
}

//==============================================================================
void TKVAudioParameter::applyLayoutRules (int32_t inputLayout, int32_t outputLayout, int32_t inputChannels,
                                          int32_t outputChannels)
{
    applyLayoutRules (mRow, inputLayout, outputLayout, inputChannels, outputChannels);
}

void TKVAudioParameter::applyLayoutRules (const TKVParameterDescription& row, int32_t inputLayout, int32_t outputLayout,
                                          int32_t inputChannels, int32_t outputChannels)
{
    // Acts just on a parameter that was held; an open one keeps the user's value. mEnabled is
    // opened first, since setValue would refuse otherwise. If a link still holds the parameter,
    // the default is refused and the listeners hear the present value.
    auto restoreDefault = [this] {
        if (! (mEnabled.load() && mLinkEnabled.load()))
        {
            mEnabled.store (true);
            setValueFromState (getDefaultValue());
        }
    };

    if (! row.layoutOverrides.empty())
    {
        // Tried from the most exact to the most general, with -1 as the wildcard. For layouts 1
        // and 1 the order is (1, 1), (1, -1), (-1, 1), (-1, -1), and the first match wins.
        const TKVParameterDescription::LayoutPair keys[] = {
            { inputLayout, outputLayout }, { inputLayout, -1 }, { -1, outputLayout }, { -1, -1 }
        };
        const TKVParameterDescription::LayoutOverride* entry = nullptr;
        for (const auto& key : keys)
        {
            const auto found = row.layoutOverrides.find (key);
            if (found != row.layoutOverrides.end())
            {
                entry = &found->second;
                break;
            }
        }

        if (entry == nullptr)
        {
            restoreDefault();
        }
        else if (entry->kind == 0 || entry->kind == 2)
        {
            // The override is given in real units, but setValueFromState expects 0..1.
            const float v = convertTo0to1 (static_cast<uint32_t> (mIndex), entry->value.get());
            // Enabled for the moment of the change, so that a parameter fixed
            // by the previous layout takes this layout's value too.
            mEnabled.store (true);
            setValueFromState (v);
            mEnabled.store (false);
            // Kinds 0 and 2 both hold the value; they differ just in that 2 also hides the
            // parameter.
            mHidden.store (entry->kind == 2);
        }
        else
        {
            restoreDefault();
            mHidden.store (false);
        }
    }
    else
    {
        restoreDefault();
    }

    mExcludedValues.clear();
    // A listed value is allowed only with one of its (input, output) channel pairs. A value 3
    // listed with just (2, 2) is excluded in a 1 in, 1 out setup, whereas values without an entry
    // stay free.
    for (const auto& [value, pairs] : row.allowedInConfigurations)
    {
        bool allowed = false;
        for (const auto& pair : pairs)
            allowed = allowed || (pair.first == inputChannels && pair.second == outputChannels);
        if (! allowed)
            mExcludedValues.insert (static_cast<float> (value));
    }
}

} // namespace juce
