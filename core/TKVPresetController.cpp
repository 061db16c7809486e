/*
 * Keeps the presets of the user file and the factory file as one flat list in memory, along with
 * the default, the current selection and the modified flag. The lists mirror the files: an editing
 * call locks the user file, reads the document afresh, changes the JSON, writes it, gives the lock
 * back and calls loadPresetFiles, which builds the lists anew. Presets are found again after a
 * reload by uuid, because indexes may shift. Signals run listeners in the middle of methods, so
 * loadPreset and applyPresetValues work on a copy of the preset. Until initialisePresetFiles has
 * run, there are no files to load.
 */
#include "core/TKVPresetController.h"

#include "core/TKVPresetFileIO.h"
#include "platform/shellfolders/QMRShellFolders.h"
#include "product/range/TKVParameterRange.h"
#include "product/TKVProductStrings.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace juce
{

namespace
{
using Json = TKVPresetFileIO::Json;
constexpr const char* productKey = TKVPresetFileIO::productKey;

std::string toUtf8 (const String& text)
{
    return text.toStdString();
}

[[noreturn]] void throwShapeError (const std::string& what)
{
    throw Json::type_error::create (302, what, static_cast<const Json*> (nullptr));
}

// A file path below a folder; empty when the folder is not an absolute path.
String childPath (const String& folder, const String& relative)
{
    // A juce::File wants an absolute path, so an unnamed or relative folder gives an empty path,
    // which callers take as no file.
    if (folder.isEmpty() || ! File::isAbsolutePath (folder))
        return {};
    return File (folder).getChildFile (relative).getFullPathName();
}

void createIfMissing (const File& file)
{
    if (file.existsAsFile())
        return;
    // Another instance creating the folders or the file at the same time is no failure.
    Result result = Result::ok();
    // create also makes missing parent folders. What counts in the end is whether the file exists,
    // not what the last attempt returned.
    for (int attempt = 0; attempt < 4 && ! file.existsAsFile(); ++attempt)
        result = file.create();
    if (! file.existsAsFile())
        throw std::runtime_error ("TKVPresetController: could not create " + file.getFullPathName().toStdString() + ": "
                                  + result.getErrorMessage().toStdString());
}

Json makePresetObject (const String& name, const String& note, const String& url, const String& uuid,
                       const TKVPresetController::Values& values)
{
    // Real units under the keys "0" to "11". Widening a float to double is exact, so 0.1f is
    // written as 0.10000000149011612 and reads back as the same float.
    Json v = Json::object();
    for (size_t i = 0; i < values.size(); ++i)
        v[std::to_string (i)] = static_cast<double> (values[i]);
    Json preset = Json::object();
    preset["name"] = toUtf8 (name);
    preset["note"] = toUtf8 (note);
    preset["url"] = toUtf8 (url);
    preset["uuid"] = toUtf8 (uuid);
    preset["values"] = std::move (v);
    return preset;
}

bool hasUsableSections (const Json& doc)
{
    if (! doc.is_object())
        return false;
    const auto product = doc.find (productKey);
    if (product == doc.end() || ! product->is_object())
        return false;
    // A missing, null or empty list may be replaced by the template. A list of another type, say a
    // filled object, counts as usable, so savePreset does not overwrite it.
    const auto sections = product->find ("sections");
    if (sections == product->end() || sections->is_null())
        return false;
    // An empty list is treated like a missing one.
    return ! (sections->is_array() && sections->empty());
}
} // namespace

TKVPresetController::TKVPresetController (TKVPresetHost* host) : mHost (host)
{
}

TKVPresetController::~TKVPresetController() = default;

void TKVPresetController::setFolderProviders (FolderProvider documentsFolder, FolderProvider factoryFolder)
{
    mDocumentsFolder = std::move (documentsFolder);
    mFactoryFolder = std::move (factoryFolder);
}

String TKVPresetController::getUserFilePath() const
{
    // The suffix starts with a slash, which getChildFile would take as an absolute path where
    // paths begin that way. Without it the file stays below the documents folder.
    const String documents = mDocumentsFolder ? mDocumentsFolder()
                                              : QMRShellFolders().getFolderPath (QMRShellFolders::Folder::documents);
    return childPath (documents, String (userFileSuffix).substring (1));
}

String TKVPresetController::getFactoryFilePath() const
{
    const String folder = mFactoryFolder ? mFactoryFolder() : String (factoryPresetFolder());
    return childPath (folder, factoryFileName);
}

void TKVPresetController::initialisePresetFiles()
{
    // The user file comes first: its presets get the lower indexes, its favourite is looked at
    // first, and findPresetIndex prefers its preset when both files hold the same uuid.
    mFiles.clear();
    mFiles.push_back ({ 1, getUserFilePath() });
    mFiles.push_back ({ 0, getFactoryFilePath() });
    loadPresetFiles();
}

void TKVPresetController::loadPresetFiles()
{
    // Kept aside so that the open flags can be carried over by section name after the reload.
    const std::vector<TKVPresetSection> oldSections = mSections;
    mSections.clear();
    mPresets.clear();

    const int inputs = mHost != nullptr ? mHost->getPresetInputChannels() : 0;
    const int outputs = mHost != nullptr ? mHost->getPresetOutputChannels() : 0;

    TKVPresetFileIO::Lists lists;
    for (const auto& file : mFiles)
        TKVPresetFileIO::readFile (file, inputs, outputs, lists);
    mSections = std::move (lists.sections);
    mPresets = std::move (lists.presets);

    if (! oldSections.empty() && ! mSections.empty())
    {
        for (auto& section : mSections)
        {
            const auto old = std::find_if (oldSections.begin(), oldSections.end(),
                                           [&] (const TKVPresetSection& s) { return s.name == section.name; });
            if (old != oldSections.end())
                section.isOpen = old->isOpen;
        }
    }

    // A favourite that names a user preset ends the search; among the others the last one found
    // wins. A uuid that is not listed is skipped, and with none found the first factory preset is
    // the default.
    bool found = false;
    unsigned int defaultIndex = 0;
    for (const auto& favourite : lists.favourites)
    {
        const auto index = findPresetIndex (favourite);
        if (! index.isValid())
            continue;
        defaultIndex = index.get();
        found = true;
        if (mPresets[defaultIndex].isUser == 1)
            break;
    }
    mDefaultIndex = found ? defaultIndex : firstFactoryIndex();

    // Without this, loadPreset below could return early when the chosen index equals the old one,
    // although the index may now name another preset.
    mSelected = false;
    const String recordedUuid = mHost != nullptr ? mHost->getLastPresetRecorded() : String();
    bool recorded = false;
    unsigned int chosen = mDefaultIndex;
    // The recorded preset goes before the default. When its uuid is no longer listed, for example
    // after a deletion, the default stays chosen.
    if (recordedUuid.isNotEmpty())
    {
        if (const auto index = findPresetIndex (recordedUuid); index.isValid())
        {
            chosen = index.get();
            recorded = true;
        }
    }

    if (! mPresets.empty() && chosen < mPresets.size() && mPresets[chosen].section < mSections.size())
    {
        // Taken before loadPreset, whose listeners may reload the lists; the range is checked
        // again afterwards for the same reason.
        const auto section = mPresets[chosen].section;
        loadPreset (chosen, 0, false);
        if (section < mSections.size())
            mSections[section].isOpen = true;
        if (! recorded)
            updateModifiedState ({}, {});
    }

    mListReloaded.emit();
}

bool TKVPresetController::loadPreset (unsigned int index, int frame, bool applyValues)
{
    if (mPresets.empty() || index >= mPresets.size())
        return false;
    // Choosing the selected preset again does nothing while it is unmodified. Once it is modified,
    // the call goes on and can bring the stored values back.
    if (mSelected && index == mCurrentIndex && ! mModified)
        return false;

    const unsigned int previousIndex = mCurrentIndex;
    const bool wasSelected = mSelected;
    const String previousUuid = wasSelected && previousIndex < mPresets.size() ? mPresets[previousIndex].uuid
                                                                               : String();
    // Set before any signal goes out, so a listener that asks for the current index gets the new
    // preset.
    mCurrentIndex = index;
    mSelected = true;

    // A copy: slots may reload the lists.
    const TKVPreset preset = mPresets[index];

    if (preset.section < mSections.size() && ! mSections[preset.section].isOpen)
    {
        mSections[preset.section].isOpen = true;
        mSectionOpened.emit (preset.section);
    }

    // The before and after signals go out as a pair. They need an earlier selection, because the
    // first one carries the previous uuid.
    const bool framed = frame == 1 && wasSelected;
    if (framed)
        mBeforeChange.emit (previousUuid);

    if (applyValues)
        applyPresetValues (index);

    mNameChanged.emit (preset.name, true);
    mUuidChanged.emit (preset.uuid);
    mPresetLoaded.emit (index);

    if (framed)
        mAfterChange.emit (preset.uuid);
    return true;
}

bool TKVPresetController::loadPresetByUuid (const std::string& uuid)
{
    const auto index = findPresetIndex (String::fromUTF8 (uuid.c_str()));
    return loadPreset (index.get(), 1, true);
}

void TKVPresetController::restorePresetSelection (const String& uuid, bool modified)
{
    const auto index = findPresetIndex (uuid);
    if (! index.isValid())
        return;
    // The values are not applied, so a modified state survives the restore. loadPreset may return
    // early for a preset already selected, so flag, name and uuid are signalled below in either
    // case.
    loadPreset (index.get(), 0, false);
    const TKVPreset preset = mPresets[index.get()];
    mModified = modified;
    mModifiedChanged.emit (modified);
    mNameChanged.emit (preset.name, false);
    mUuidChanged.emit (preset.uuid);
}

void TKVPresetController::applyPresetValues (unsigned int index)
{
    if (index >= mPresets.size())
        return;

    std::array<bool, 12> locks {};
    if (mHost != nullptr)
        locks = mHost->getParameterLockStates();

    // A copy, because setting a parameter runs listeners that may reload the lists.
    const TKVPreset preset = mPresets[index];
    for (uint32_t i = 0; i < numProductParameters && i < preset.values.size(); ++i)
    {
        // A locked parameter, an entry without a number in the file and NaN each leave the
        // parameter as it is.
        if (locks[i] || ! preset.values[i].isValid() || std::isnan (preset.values[i].get()))
            continue;
        // The normalised ends are put in order first, because jlimit needs the lower limit before
        // the upper one and a range may run downwards.
        const float a = convertTo0to1 (i, getParameterMinimum (i));
        const float b = convertTo0to1 (i, getParameterMaximum (i));
        const float v = jlimit (std::min (a, b), std::max (a, b), preset.values[i].get());
        if (mHost == nullptr)
            continue;
        const auto& parameters = mHost->getPresetParameters();
        if (static_cast<int> (i) < parameters.size())
        {
            if (auto* p = parameters[static_cast<int> (i)])
            {
                p->setValue (v);
                p->sendValueChangedMessageToListeners (v);
            }
        }
    }

    // Cleared after the loop, so a flag raised by listeners while the values were being set does
    // not remain.
    mModified = false;
    mModifiedChanged.emit (false);
}

bool TKVPresetController::isParameterModified (unsigned int index, float normalisedValue) const
{
    if (index == 0 || mPresets.empty() || ! mSelected || mCurrentIndex >= mPresets.size())
        return false;
    const auto& values = mPresets[mCurrentIndex].values;
    if (index >= values.size() || ! values[index].isValid())
        return false;
    // Both sides are taken to real units and snapped first, so two normalised values that land on
    // the same legal value count as equal.
    const float current = snapToLegalValue (index, convertFrom0to1 (index, normalisedValue));
    const float stored = snapToLegalValue (index, convertFrom0to1 (index, values[index].get()));
    return ! (current == stored);
}

void TKVPresetController::updateModifiedState (QMRChecked<unsigned int> changedIndex, QMRChecked<float> changedValue)
{
    bool modified = false;
    if (changedIndex.isValid() && changedValue.isValid())
        modified = isParameterModified (changedIndex.get(), changedValue.get());

    if (! modified && mHost != nullptr)
    {
        const auto& parameters = mHost->getPresetParameters();
        for (int i = 0; i < static_cast<int> (numProductParameters) && i < parameters.size(); ++i)
        {
            auto* p = parameters[i];
            if (p == nullptr)
                continue;
            // This parameter was judged above by the value passed in; its getValue may still give
            // the old one at this moment.
            if (changedIndex.isValid() && changedIndex.get() == static_cast<unsigned int> (i))
                continue;
            if (isParameterModified (static_cast<unsigned int> (i), p->getValue()))
            {
                modified = true;
                break;
            }
        }
    }

    // Signals when the flag changes, while setModified signals on each call.
    if (modified != mModified)
    {
        mModified = modified;
        mModifiedChanged.emit (modified);
    }
}

void TKVPresetController::setModified (bool modified)
{
    mModified = modified;
    mModifiedChanged.emit (modified);
}

QMRChecked<TKVPreset> TKVPresetController::getPreset (unsigned int index) const
{
    if (index < mPresets.size())
        return mPresets[index];
    return {};
}

QMRChecked<unsigned int> TKVPresetController::findPresetIndex (const String& uuid) const
{
    for (size_t i = 0; i < mPresets.size(); ++i)
        if (mPresets[i].uuid == uuid)
            return static_cast<unsigned int> (i);
    return {};
}

QMRChecked<String> TKVPresetController::getPresetName (const String& uuid) const
{
    const auto index = findPresetIndex (uuid);
    // An unknown and an unnamed preset both read as "None", so the result holds a text in either
    // case and editPreset can call get on it directly.
    if (! index.isValid() || mPresets[index.get()].name.isEmpty())
        return String ("None");
    return mPresets[index.get()].name;
}

QMRChecked<String> TKVPresetController::getPresetNote (const String& uuid) const
{
    const auto index = findPresetIndex (uuid);
    return mPresets.at (index.get()).note;
}

String TKVPresetController::getLastPresetRecorded() const
{
    // loadPresetFiles asks the host itself instead, because it has to tell "nothing recorded" from
    // the fixed uuid given here.
    const String recorded = mHost != nullptr ? mHost->getLastPresetRecorded() : String();
    return recorded.isNotEmpty() ? recorded : String (defaultPresetUuid);
}

void TKVPresetController::setSectionOpen (unsigned int section, bool open)
{
    if (section < mSections.size())
        mSections[section].isOpen = open;
}

QMRChecked<unsigned int> TKVPresetController::getCurrentIndex() const
{
    if (mSelected)
        return mCurrentIndex;
    return {};
}

unsigned int TKVPresetController::firstFactoryIndex() const
{
    // The result is 0 when there is no factory preset, even for an empty list, so it needs a range
    // check before use as an index.
    for (size_t i = 0; i < mPresets.size(); ++i)
        if (mPresets[i].isUser == 0)
            return static_cast<unsigned int> (i);
    return 0;
}

File TKVPresetController::getUserFileForWriting() const
{
    // Saving cannot go on without a path and throws. deletePreset and movePreset return quietly
    // instead, as there is then no file to change.
    const String path = getUserFilePath();
    if (path.isEmpty())
        throw std::runtime_error (
            "TKVPresetController: the documents folder cannot be named, so there is no user preset file");
    return File (path);
}

void TKVPresetController::savePreset (const String& name, const String& note, const String& url, const String& uuid,
                                      const Values& values)
{
    // Creating the file first also makes its folder, which the lock file beside it needs.
    const File file = getUserFileForWriting();
    createIfMissing (file);
    TKVPresetFileIO::WriteLock lock (file);
    Json doc = TKVPresetFileIO::readDocumentFile (file);

    // An empty file reads as a null document, which operator[] grows into nested objects. A root
    // or product value of another type, such as a string, makes operator[] throw before anything
    // is written.
    if (! hasUsableSections (doc))
        doc[productKey]["sections"] = Json::array ({ TKVPresetFileIO::makeUserSectionTemplate() });

    Json preset = makePresetObject (name, note, url, uuid, values);

    // A preset of this uuid anywhere in the user file is replaced where it stands.
    std::vector<TKVPresetFileIO::Location> same;
    try
    {
        same = TKVPresetFileIO::findPresets (doc, 1, uuid);
    }
    catch (const std::exception&)
    {
        same.clear();
    }

    if (! same.empty())
    {
        (*same.front().presets)[same.front().position] = std::move (preset);
    }
    else
    {
        // No preset was found by uuid, so the name decides within the first section. Saving "Pad"
        // into "Bass", "Pad" replaces the second entry, uuid included; saving "Lead" appends a
        // third.
        Json& first = doc[productKey]["sections"][0];
        Json& target = first["presets"];
        if (! target.is_null() && ! target.is_array())
            throwShapeError ("\"presets\" of the first section is not an array");

        bool replaced = false;
        // A null list loops zero times, and push_back then makes it an array. An entry without a
        // name makes at throw, which ends the save before the write.
        for (auto& entry : target)
        {
            if (entry.at ("name") == toUtf8 (name))
            {
                entry = preset;
                replaced = true;
                break;
            }
        }
        if (! replaced)
            target.push_back (std::move (preset));
    }

    TKVPresetFileIO::writeDocument (file, doc);
    // Given back before the reload, because readFile takes a lock of its own when it migrates a
    // legacy file.
    lock.release();
    loadPresetFiles();

    if (const auto index = findPresetIndex (uuid); index.isValid())
        loadPreset (index.get(), 1, true);
    // loadPreset sends nothing when the saved preset is already selected and unmodified, so
    // listeners are told here as well.
    mModifiedChanged.emit (false);
}

String TKVPresetController::saveNewPreset (const String& name, const String& note, const String& url,
                                           const Values& values)
{
    // The new uuid matches no stored preset, so savePreset goes by name: a preset of this name in
    // the first section is replaced and takes the new uuid.
    const String uuid = Uuid().toDashedString();
    savePreset (name, note, url, uuid, values);
    return uuid;
}

void TKVPresetController::replacePreset (const String& uuid, const String& name, const String& note, const String& url,
                                         const Values& values)
{
    savePreset (name, note, url, uuid, values);
}

void TKVPresetController::updatePreset (const String& uuid, const String& url, const Values& values)
{
    const auto index = findPresetIndex (uuid);
    if (! index.isValid() || mPresets[index.get()].isUser == 0)
        return;
    // A copy, because savePreset takes these texts by reference and still uses the uuid after it
    // has reloaded mPresets.
    const TKVPreset preset = mPresets[index.get()];
    savePreset (preset.name, preset.note, url, preset.uuid, values);
}

void TKVPresetController::editPreset (const String& uuid, const String& name, const String& note)
{
    const String currentName = getPresetName (uuid).get();
    const String currentNote = getPresetNote (uuid).get();
    if (currentName == name && currentNote == note)
        return;

    const File file = getUserFileForWriting();
    TKVPresetFileIO::WriteLock lock (file);
    Json doc = TKVPresetFileIO::readDocumentFile (file, true);

    const auto found = TKVPresetFileIO::findPresets (doc, 1, uuid);
    if (found.empty())
        return;

    // A uuid made from the name would change with the rename. Writing the listed one into the
    // preset below lets a recorded uuid still find it.
    Json& preset = (*found.front().presets)[found.front().position];
    preset["name"] = toUtf8 (name);
    preset["note"] = toUtf8 (note);
    // A preset read without a uuid keeps the one it was listed with.
    if (! preset.contains ("uuid") || preset["uuid"] == "")
        preset["uuid"] = toUtf8 (uuid);

    TKVPresetFileIO::writeDocument (file, doc);
    lock.release();
    if (getLastPresetRecorded() == uuid)
        mNameChanged.emit (name, false);
    loadPresetFiles();
}

void TKVPresetController::deletePreset (unsigned int index)
{
    if (mPresets.empty() || index >= mPresets.size())
        return;
    const String uuid = mPresets[index].uuid;

    const String path = getUserFilePath();
    if (path.isEmpty())
        return;
    const File file (path);
    if (! file.existsAsFile())
        return;

    TKVPresetFileIO::WriteLock lock (file);
    Json doc = TKVPresetFileIO::readDocumentFile (file);
    const auto found = TKVPresetFileIO::findPresets (doc, 1, uuid);
    // Backwards, because erasing an entry shifts those after it. With matches at 1 and 3, erasing
    // 3 first leaves 1 where it was.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        it->presets->erase (it->position);

    TKVPresetFileIO::writeDocument (file, doc);
    lock.release();
    loadPresetFiles();
}

void TKVPresetController::movePreset (unsigned int index, int32_t position)
{
    if (mPresets.empty() || index >= mPresets.size())
        return;
    const String uuid = mPresets[index].uuid;

    const String path = getUserFilePath();
    if (path.isEmpty())
        return;
    const File file (path);
    if (! file.existsAsFile())
        return;

    TKVPresetFileIO::WriteLock lock (file);
    Json doc = TKVPresetFileIO::readDocumentFile (file);
    const auto found = TKVPresetFileIO::findPresets (doc, 1, uuid);
    // Further matches in the same array hold positions from before the move, so one entry per
    // array is moved.
    std::set<const Json*> moved;
    for (const auto& location : found)
    {
        if (! moved.insert (location.presets).second)
            continue;
        Json& presets = *location.presets;
        Json copy = presets[location.position];
        presets.erase (location.position);
        const auto size = static_cast<int64_t> (presets.size());
        // The position counts in the list without the moved entry. In A B C D, moving A to 2 first
        // leaves B C D and then gives B C A D; -1 goes to the front and 99 to the end.
        const auto at = std::clamp<int64_t> (position, 0, size);
        presets.insert (presets.begin() + static_cast<std::ptrdiff_t> (at), std::move (copy));
    }

    TKVPresetFileIO::writeDocument (file, doc);
    lock.release();
    loadPresetFiles();
}

void TKVPresetController::setDefaultPreset (unsigned int index)
{
    if (mPresets.empty() || index == mDefaultIndex || index >= mPresets.size())
        return;
    const String uuid = mPresets[index].uuid;

    // The choice is kept in the user file even for a factory preset, so the file is created when
    // it is missing.
    const File file = getUserFileForWriting();
    createIfMissing (file);
    TKVPresetFileIO::WriteLock lock (file);
    Json doc = TKVPresetFileIO::readDocumentFile (file);
    doc[productKey]["favorite"] = toUtf8 (uuid);

    TKVPresetFileIO::writeDocument (file, doc);
    lock.release();
    mDefaultIndex = index;
    loadPresetFiles();
    mDefaultChanged.emit();
}

void TKVPresetController::updateDefaultPreset (const String& uuid, bool makeDefault)
{
    const auto index = findPresetIndex (uuid);
    if (! index.isValid())
        return;
    // Taking the default away hands it to the first factory preset. If that one is the default
    // already, setDefaultPreset returns at once.
    if (makeDefault)
        setDefaultPreset (index.get());
    else if (index.get() == mDefaultIndex)
        setDefaultPreset (firstFactoryIndex());
}

std::array<bool, 12> TKVPresetController::parseParameterLockStates (const String& attribute)
{
    std::array<bool, 12> locks {};
    if (attribute.isEmpty())
        return locks;
    try
    {
        const Json root = TKVPresetFileIO::parse (attribute);
        if (! root.is_object())
            return locks;
        for (size_t j = 0; j < locks.size(); ++j)
        {
            // The first gap ends the loop: with "0" true, "1" false and "3" true, the missing "2"
            // stops it and flag 3 stays false.
            const auto it = root.find (std::to_string (j));
            if (it == root.end() || ! it->is_boolean())
                break;
            locks[j] = it->get<bool>();
        }
    }
    catch (const std::exception&)
    {
        locks.fill (false);
    }
    return locks;
}

} // namespace juce
