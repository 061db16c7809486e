#pragma once

#include "core/base/QMRChecked.h"
#include "core/TKVPreset.h"
#include "core/TKVPresetHost.h"
#include "core/base/TKVSignals.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace juce
{

// The presets of the two preset files, the default and the selected preset,
// the modified flag, and the operations that change the user file.
class TKVPresetController : public TKVSignals::Trackable
{
public:
    // Gives a folder's path, or an empty text when it cannot be named.
    using FolderProvider = std::function<String()>;

    static constexpr const char* userFileSuffix = "/Quillmoor/QmrUserPresets.json";
    static constexpr const char* factoryFileName = "TKPresets.json";

    using Values = std::array<float, 12>; // real units, by parameter index

    explicit TKVPresetController (TKVPresetHost* host);
    ~TKVPresetController() override;

    TKVPresetController (const TKVPresetController&) = delete;
    TKVPresetController& operator= (const TKVPresetController&) = delete;

    // Replaces where the files are looked for (before initialisePresetFiles):
    // the documents folder holding "Quillmoor/QmrUserPresets.json" and the
    // folder holding the factory "TKPresets.json".
    void setFolderProviders (FolderProvider documentsFolder, FolderProvider factoryFolder);

    // Builds the file list (user file, then factory file) and loads.
    void initialisePresetFiles();
    // Rebuilds the lists from the files and selects the recorded or default preset.
    void loadPresetFiles();

    // The user file's path, afresh; empty when the documents folder cannot be named.
    String getUserFilePath() const;
    String getFactoryFilePath() const;
    const std::vector<TKVPresetFile>& getPresetFiles() const noexcept { return mFiles; }

    // Selection and values.
    bool loadPreset (unsigned int index, int frame, bool applyValues);
    bool loadPresetByUuid (const std::string& uuid);
    void restorePresetSelection (const String& uuid, bool modified);
    void applyPresetValues (unsigned int index);

    // Modified state.
    bool isParameterModified (unsigned int index, float normalisedValue) const;
    void updateModifiedState (QMRChecked<unsigned int> changedIndex, QMRChecked<float> changedValue);
    void setModified (bool modified);
    bool isModified() const noexcept { return mModified; }

    // Queries.
    QMRChecked<TKVPreset> getPreset (unsigned int index) const;
    QMRChecked<unsigned int> findPresetIndex (const String& uuid) const;
    QMRChecked<String> getPresetName (const String& uuid) const;
    QMRChecked<String> getPresetNote (const String& uuid) const;
    String getLastPresetRecorded() const;
    const std::vector<TKVPreset>& getPresets() const noexcept { return mPresets; }
    const std::vector<TKVPresetSection>& getSections() const noexcept { return mSections; }
    unsigned int getDefaultIndex() const noexcept { return mDefaultIndex; }
    QMRChecked<unsigned int> getCurrentIndex() const;

    // The open flag of a listed section (the browser's); out of range: nothing.
    void setSectionOpen (unsigned int section, bool open);

    // Editing the user file. Each takes the file's lock, reads the file as it
    // is now, applies its change to that, rewrites the whole file and
    // reloads, so changes of other instances in between are kept. A lock not
    // had in time throws TKVPresetFileBusy; a file that cannot be parsed or
    // has the wrong shape, a missing documents folder and a failed write
    // throw too, before anything is reported; the file then stays as it was.
    void savePreset (const String& name, const String& note, const String& url, const String& uuid,
                     const Values& values);
    String saveNewPreset (const String& name, const String& note, const String& url, const Values& values);
    void replacePreset (const String& uuid, const String& name, const String& note, const String& url,
                        const Values& values);
    void updatePreset (const String& uuid, const String& url, const Values& values);
    void editPreset (const String& uuid, const String& name, const String& note);
    void deletePreset (unsigned int index);
    void movePreset (unsigned int index, int32_t position);
    void setDefaultPreset (unsigned int index);
    void updateDefaultPreset (const String& uuid, bool makeDefault);

    // The lock flags of a "ParameterLockStates" attribute: booleans for
    // "0".."11", read up to the first member that is missing or not a
    // boolean. Errors leave the flags false; never throws.
    static std::array<bool, 12> parseParameterLockStates (const String& attribute);

    TKVSignals::Signal<void()> mDefaultChanged;
    TKVSignals::Signal<void (bool)> mModifiedChanged;
    TKVSignals::Signal<void (const String&, bool)> mNameChanged;
    TKVSignals::Signal<void (const String&)> mUuidChanged;
    TKVSignals::Signal<void (String)> mBeforeChange;
    TKVSignals::Signal<void (unsigned int)> mPresetLoaded;
    TKVSignals::Signal<void (unsigned int)> mSectionOpened;
    TKVSignals::Signal<void (String)> mAfterChange;
    TKVSignals::Signal<void()> mListReloaded;

private:
    File getUserFileForWriting() const;
    unsigned int firstFactoryIndex() const;

    TKVPresetHost* mHost;
    unsigned int mDefaultIndex = 0;
    unsigned int mCurrentIndex = 0;
    bool mSelected = true;
    bool mModified = false;
    std::vector<TKVPresetSection> mSections;
    std::vector<TKVPreset> mPresets;
    std::vector<TKVPresetFile> mFiles;
    FolderProvider mDocumentsFolder;
    FolderProvider mFactoryFolder;
};

} // namespace juce
