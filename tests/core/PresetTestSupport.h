/*
 * Provides what a test needs to run a preset controller without the whole plug-in. Processor
 * offers its host parameters and lock states through the TKVPresetHost interface, Folders creates
 * temporary preset folders and points a controller at them with attach(), and SignalLog turns the
 * controller's signals into strings, so that order and arguments can be compared together.
 * ScopedWriteFailure makes file writes fail for as long as it exists, to reach the error paths of
 * saving.
 */
#pragma once

#include "core/TKVAudioParameter.h"
#include "core/TKVPresetController.h"
#include "core/TKVPresetHost.h"
#include "core/base/TKVSignals.h"
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"
#include "support/StubAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <csignal>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace presettest
{

// A parameter that keeps its value in real units, snapped, like the product's.
class Parameter : public juce::AudioProcessorParameterWithID
{
public:
    explicit Parameter (uint32_t index)
        : AudioProcessorParameterWithID (juce::ParameterID { juce::String (index), 1 }, "P" + juce::String (index)),
          mIndex (index),
          mReal (getParameterDefault (index))
    {
    }

    float getValue() const override { return convertTo0to1 (mIndex, mReal); }
    // The value passes through real units and is snapped, so getValue() may differ from what was
    // set: for index 2, with a grid of 1, an input that converts to 100.4 is kept as 100.
    void setValue (float normalised) override
    {
        mReal = snapToLegalValue (mIndex, convertFrom0to1 (mIndex, normalised));
        ++mSetCount;
    }
    float getDefaultValue() const override { return convertTo0to1 (mIndex, getParameterDefault (mIndex)); }
    float getValueForText (const juce::String&) const override { return 0.0f; }

    // Goes through setValue(), so the value is snapped, clamped and counted, and the parameter's
    // listeners are told.
    void setReal (float real) { setValueNotifyingHost (convertTo0to1 (mIndex, real)); }

    uint32_t mIndex;
    // The current value in real units. Writing it directly skips the snapping, the count and the
    // notification.
    float mReal;
    // Counts each setValue() call, even one that leaves the value as it was.
    int mSetCount = 0;
};

// A processor with the 12 parameters that plays the plug-in state for the presets.
class Processor : public teststub::StubAudioProcessor, public juce::TKVPresetHost, public TKVSignals::Trackable
{
public:
    // With productParameters, the product's own host parameters instead of simple ones.
    explicit Processor (bool productParameters = false)
        : StubAudioProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        // Parameters are added in index order because param() and the preset parameter list find
        // them by position. The processor takes ownership of each one.
        for (uint32_t i = 0; i < numProductParameters; ++i)
        {
            if (productParameters)
            {
                const auto& row = getParameterDescription (i);
                addParameter (new juce::TKVAudioParameter (juce::String (i), row.versionHint, row.name,
                                                           row.defaultValue, row.defaultValue));
            }
            else
                addParameter (new Parameter (i));
        }
    }

    // Only for a processor built without productParameters and an index from 0 to 11: the cast is
    // unchecked, and with the product's own parameters the object is not a Parameter.
    Parameter& param (int index) { return *static_cast<Parameter*> (getParameters()[index]); }

    // The plug-in state's side of the controller.
    const juce::Array<juce::AudioProcessorParameter*>& getPresetParameters() const override { return getParameters(); }
    int getPresetInputChannels() const override { return getMainBusNumInputChannels(); }
    int getPresetOutputChannels() const override { return getMainBusNumOutputChannels(); }
    juce::String getLastPresetRecorded() const override { return mLastPresetRecorded; }
    std::array<bool, 12> getParameterLockStates() const override { return mLocks; }

    void recordUuid (const juce::String& uuid) { mLastPresetRecorded = uuid; }

    juce::String mLastPresetRecorded;
    // One flag per parameter index, all unlocked at first; a test sets them directly.
    std::array<bool, 12> mLocks {};
};

// Writes fail beyond a few bytes while it lives (works for every user, root included).
class ScopedWriteFailure
{
public:
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error instead, so this must come before the limit is
    // lowered. Both settings apply to the whole process, so writes on other threads are affected
    // too.
    ScopedWriteFailure()
    {
        mOldHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &mOld);
        rlimit limited = mOld;
        // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
        // again, so lowering that as well would make the restore in the destructor fail.
        limited.rlim_cur = 4;
        setrlimit (RLIMIT_FSIZE, &limited);
    }
    ~ScopedWriteFailure()
    {
        // The limit is lifted before the old handler returns; in the other order a write in
        // between could end the process.
        setrlimit (RLIMIT_FSIZE, &mOld);
        std::signal (SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld {};
    void (*mOldHandler) (int) = nullptr;
};

// Records the controller's signals in the order they come.
struct SignalLog : TKVSignals::Trackable
{
    // The controller's signals call back into this object, so it must stay at the same address
    // while connected.
    explicit SignalLog (juce::TKVPresetController& c)
    {
        c.mDefaultChanged.connect (this, &SignalLog::onDefault);
        c.mModifiedChanged.connect (this, &SignalLog::onModified);
        c.mNameChanged.connect (this, &SignalLog::onName);
        c.mUuidChanged.connect (this, &SignalLog::onUuid);
        c.mBeforeChange.connect (this, &SignalLog::onBefore);
        c.mPresetLoaded.connect (this, &SignalLog::onLoaded);
        c.mSectionOpened.connect (this, &SignalLog::onSection);
        c.mAfterChange.connect (this, &SignalLog::onAfter);
        c.mListReloaded.connect (this, &SignalLog::onReloaded);
    }

    void onDefault() { log.push_back ("default"); }
    void onModified (bool m) { log.push_back (std::string ("modified:") + (m ? "1" : "0")); }
    // The load flag comes last as 1 or 0: the name "Lead" with load set is logged as
    // "name:Lead:1".
    void onName (const juce::String& n, bool load) { log.push_back ("name:" + n.toStdString() + (load ? ":1" : ":0")); }
    void onUuid (const juce::String& u) { log.push_back ("uuid:" + u.toStdString()); }
    void onBefore (juce::String u) { log.push_back ("before:" + u.toStdString()); }
    void onLoaded (unsigned int i) { log.push_back ("loaded:" + std::to_string (i)); }
    void onSection (unsigned int i) { log.push_back ("section:" + std::to_string (i)); }
    void onAfter (juce::String u) { log.push_back ("after:" + u.toStdString()); }
    void onReloaded() { log.push_back ("reloaded"); }

    std::vector<std::string> log;
};

// A temporary folder tree: <root>/docs for the user file, <root>/data for the factory file.
struct Folders
{
    // createTempFile() only chooses an unused name, so the root has to be created as a folder
    // before its two subfolders.
    Folders() : root (juce::File::createTempFile ("presets"))
    {
        root.createDirectory();
        docs().createDirectory();
        data().createDirectory();
    }
    ~Folders() { root.deleteRecursively(); }

    juce::File docs() const { return root.getChildFile ("docs"); }
    juce::File data() const { return root.getChildFile ("data"); }
    // The constructor does not create the subfolder in this path, so a test starts with neither
    // the user file nor its parent folder; writeUser() creates the folder when needed.
    juce::File userFile() const { return docs().getChildFile ("Quillmoor/QmrUserPresets.json"); }
    juce::File factoryFile() const { return data().getChildFile ("TKPresets.json"); }

    void writeUser (const std::string& text) const
    {
        userFile().getParentDirectory().createDirectory();
        writeBytes (userFile(), text);
    }
    void writeFactory (const std::string& text) const { writeBytes (factoryFile(), text); }
    std::string readUser() const { return userFile().loadFileAsString().toStdString(); }

    // The providers hold copies of the paths and not a reference to this object, so calling them
    // later stays valid, although the folders are deleted with it.
    void attach (juce::TKVPresetController& c) const
    {
        const auto d = docs().getFullPathName();
        const auto f = data().getFullPathName();
        c.setFolderProviders ([d] { return d; }, [f] { return f; });
    }

    juce::File root;

private:
    // The bytes as they stand (an empty text leaves an empty file): a juce::String
    // would walk past the end of text that is not UTF-8.
    static void writeBytes (const juce::File& file, const std::string& text)
    {
        juce::FileOutputStream out (file);
        // FileOutputStream opens an existing file at its end, so the position is reset and the
        // file truncated to replace the old text instead of appending to it. A failure throws, so
        // that a test does not go on with the wrong file content.
        if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk()
            || ! out.write (text.data(), text.size()))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    }
};

// The text a writer produces from lines: CR LF between lines, none at the end.
inline std::string crlf (const std::string& text)
{
    std::string out;
    for (char ch : text)
    {
        // Each newline is converted on its own: "a\nb" becomes "a\r\nb". The input must therefore
        // use bare newlines, since "\r\n" would become "\r\r\n", and must not end in one if the
        // result should not.
        if (ch == '\n')
            out += "\r\n";
        else
            out += ch;
    }
    return out;
}

} // namespace presettest
