#pragma once
// Parameters and controls for the control tests: a bound parameter per
// product row, a row to change, and the JUCE set-up they need.
#include "core/TKVAudioParameter.h"
#include "support/ParameterRecorder.h"
#include "ui/toolkit/controls/TKVBlankControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace controltest
{
inline std::unique_ptr<juce::TKVAudioParameter> makeParameter (unsigned index)
{
    const auto& row = getParameterDescription (index);
    return std::make_unique<juce::TKVAudioParameter> (juce::String (index), row.versionHint, row.name, row.defaultValue,
                                                      row.defaultValue);
}

using paramtest::Recorder;

// One JUCE GUI set-up for the suite.
class ControlFixture : public testing::Test
{
protected:
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    // A blank control on a parameter of the row's index, sized to the row.
    std::unique_ptr<juce::TKVBlankControl> make (const juce::TKVControlDescription& row,
                                                 juce::TKVControl::Options options = {})
    {
        parameter = makeParameter (static_cast<unsigned> (row.index));
        auto control = std::make_unique<juce::TKVBlankControl> (*parameter, row, options);
        control->setBounds (row.bounds.withZeroOrigin().getSmallestIntegerContainer());
        return control;
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<juce::TKVAudioParameter> parameter;
};
} // namespace controltest
