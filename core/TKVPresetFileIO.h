#pragma once

#include "core/TKVPreset.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QMRFileLock;

namespace juce
{

// Thrown when another instance (in this or another process) holds a preset
// file's lock for longer than a change may wait; nothing was changed.
struct TKVPresetFileBusy : std::runtime_error
{
    TKVPresetFileBusy();
};

// Reading and writing of the preset files: the JSON layout, the channel
// filter, the value conversion, the legacy root key and the exact text a
// writer produces.
class TKVPresetFileIO
{
public:
    using Json = nlohmann::json;

    // What reading the files gathers, in reading order.
    struct Lists
    {
        std::vector<String> favourites;
        std::vector<TKVPresetSection> sections;
        std::vector<TKVPreset> presets;
    };

    // A preset object inside a document, found by its identity.
    struct Location
    {
        Json* presets = nullptr; // the "presets" array holding it
        size_t position = 0;
    };

    static constexpr const char* productKey = "MXK7";
    static constexpr const char* legacyKey = "0712";

    // A preset file larger than this is taken as damaged.
    static constexpr std::size_t maxFileBytes = 64 * 1024 * 1024;

    // What loadText found at a path.
    enum class Load
    {
        text, // a regular file within the limit, its text given
        missing, // nothing there
        damaged // a pipe, device or folder in its place, too large, or unreadable
    };

    // Held around one read-change-write of a preset file (an advisory lock
    // beside the file, ".<name>.lock"), so that changes made at once by
    // several instances all reach the file. Stale temporaries of earlier
    // writes are removed once it is held. Throws TKVPresetFileBusy after
    // lockTimeout, std::runtime_error when there can be no lock file.
    class WriteLock
    {
    public:
        explicit WriteLock (const File& file);
        ~WriteLock();
        WriteLock (const WriteLock&) = delete;
        WriteLock& operator= (const WriteLock&) = delete;

        // Lets go before the end of the scope (before a reload).
        void release() noexcept;

    private:
        std::unique_ptr<QMRFileLock> mLock;
    };

    static constexpr std::chrono::milliseconds lockTimeout { 3000 };

    // The lock file of a preset file: beside the file a link names.
    static File getLockFile (const File& file);

    // A preset file's text, read without blocking (BOMs as JUCE reads them).
    static Load loadText (const File& file, String& text);

    // Reads one file into the lists. Never throws: a missing, empty or
    // damaged file contributes nothing, a malformed section or preset is
    // passed over. Only the legacy key migration writes to the file.
    static void readFile (const TKVPresetFile& file, int inputChannels, int outputChannels, Lists& lists);

    // Reads one file's bytes into the lists in a single pass, without a
    // document, when they are well-formed and of the usual shape. False, with
    // the lists unchanged, for anything else (an error, a BOM other than
    // UTF-8's, \u escapes, duplicate members we read, "channels", presets
    // without a uuid, the legacy key, deep nesting): readDocument then
    // decides. What it reads equals what readDocument gives. With pieceBytes,
    // the text is handed to the pass in pieces of that size, as readFile
    // hands a file's.
    static bool readText (const std::string& bytes, int32_t kind, int inputChannels, int outputChannels, Lists& lists,
                          size_t pieceBytes = 0);

    // Reads the presets of a parsed document. Throws when the favourite is
    // of the wrong type; malformed sections and presets are passed over.
    static void readDocument (const Json& root, int32_t kind, int inputChannels, int outputChannels, Lists& lists);

    // Strict JSON (no comments), nested at most QMRJsonNesting::documentLimit
    // levels deep; throws nlohmann::json::parse_error.
    static Json parse (const String& text);

    // The file's text parsed; an empty or missing file gives null unless
    // emptyIsError, which then lets the parser fail on the empty text. A
    // damaged file (see loadText) throws std::runtime_error.
    static Json readDocumentFile (const File& file, bool emptyIsError = false);

    // Indent of 4, keys sorted, UTF-8 unescaped, no final line break.
    static std::string serialise (const Json& document);

    // Writes UTF-8 text without a byte-order mark and with CR LF line ends
    // through a hidden temporary file beside it (beside the target of a
    // link, which stays a link). False on failure, which leaves the file as
    // it was.
    static bool writeText (const File& file, const std::string& text);

    // serialise + writeText; throws std::runtime_error when the write fails.
    static void writeDocument (const File& file, const Json& document);

    // The section a writer creates when a user file has no sections.
    static Json makeUserSectionTemplate();

    // The identity given to a preset read without a uuid: stable over
    // reloads as long as the file keeps its section and the preset its name.
    static String makeSyntheticUuid (int32_t kind, size_t sectionPosition, const std::string& sectionName,
                                     const std::string& presetName, int occurrence);

    // Every preset object of the document's sections whose identity (its
    // uuid, or the synthetic one for a preset without) equals uuid, in
    // document order. Throws nlohmann::json::type_error for a "presets"
    // value that is an object or an entry that is not an object.
    static std::vector<Location> findPresets (Json& root, int32_t kind, const String& uuid);

    // The value of a JSON number as a float, saturating to +-inf.
    static float toFloat (const Json& number);
    static float toFloat (double number);
};

} // namespace juce
