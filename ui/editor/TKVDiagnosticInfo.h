#pragma once

#include "core/TKVAudioProcessor.h"
#include "core/TKVPreset.h"
#include "platform/registry/QMRRegistryStore.h"
#include "ui/editor/TKVUserPrefs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace juce
{
// The named facts of the diagnostics report: build, format, audio set-up, display scale, preset
// counts and a store write-and-read-back test; in the full form also host, settings, system and
// preferences. Collected on the message thread from the sources it is given, so that tests can
// pass a clock, a store and the system's facts of their own.
class TKVDiagnosticInfo
{
public:
    using Facts = std::map<std::string, String>;

    // What only the full form reports about the machine and the host.
    struct System
    {
        String hostDescription;
        String hostPath; // the host's executable; its file version is added when known
        String deviceManufacturer;
        String deviceDescription;
        String operatingSystem;
        String cpuModel;
        int physicalCpus = 0;

        // JUCE's view of this process and machine.
        static System fromJuce();
    };

    struct Sources
    {
        AudioProcessor::WrapperType wrapperType = AudioProcessor::wrapperType_Undefined;
        // The editor's latest audio set-up; null until one has arrived.
        const TKVAudioProcessor::AudioParamsForUI* audio = nullptr;
        float displayScale = 0.0f; // physical pixels per logical pixel; 0 off any display
        float hostScale = 1.0f;
        const std::vector<TKVPreset>* presets = nullptr; // null counts as none
        const TKVUserPrefs* prefs = nullptr; // null: no preference lines
        // Milliseconds since 1970-01-01 UTC; empty: the system clock.
        std::function<std::int64_t()> now;
        // The store the test writes to; null: the process-wide per-user store.
        QMRRegistryStore* store = nullptr;
        // Full form only.
        System system;
        String settingsUrl;
    };

    // The facts; the full-form keys ("daw", "setting", "model", "os", "processor", "cores",
    // "preferences") only when brief is false. Both forms run the store test, which writes the
    // value "Diagnostic" under the maker key.
    static Facts collect (const Sources& sources, bool brief);

    // "Passed" when the time in whole seconds was written as "Diagnostic" and read back.
    static bool runStoreTest (QMRRegistryStore& store, std::int64_t seconds);

    // The preference lines, "name: value\n", sorted by name.
    static String preferenceLines (const TKVUserPrefs& prefs);
};

// JUCE's description of a layout index's channel set, "Quadraphonic" shortened to "Quad" and
// " Surround" dropped ("Stereo", "5.1"). Any thread.
String getChannelLayoutName (int layoutIndex);
} // namespace juce
