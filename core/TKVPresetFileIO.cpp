#include "core/TKVPresetFileIO.h"

#include "platform/files/QMRDataFile.h"
#include "platform/json/QMRJsonNesting.h"
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

namespace juce
{

namespace
{
using Json = TKVPresetFileIO::Json;

String fromUtf8 (const std::string& text)
{
    return String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

[[noreturn]] void throwShapeError (const std::string& what)
{
    throw Json::type_error::create (302, what, static_cast<const Json*> (nullptr));
}

// A channel count of a "channels" pair: a number truncated toward zero, or a boolean.
int32_t toChannelCount (const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
    {
        if (value.is_number_unsigned())
        {
            const auto u = value.get<uint64_t>();
            return u > static_cast<uint64_t> (std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                                   : static_cast<int32_t> (u);
        }
        const auto i = value.get<int64_t>();
        if (i > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
        if (i < std::numeric_limits<int32_t>::min())
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t> (i);
    }
    if (value.is_number_float())
    {
        const double d = std::trunc (value.get<double>());
        if (std::isnan (d))
            return 0;
        if (d >= 2147483647.0)
            return std::numeric_limits<int32_t>::max();
        if (d <= -2147483648.0)
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t> (d);
    }
    throwShapeError ("channel count is neither a number nor a boolean");
}

// The preset's uuid text when it has a usable one.
bool getUuidText (const Json& preset, std::string& uuid)
{
    const auto it = preset.find ("uuid");
    if (it == preset.end())
        return false;
    uuid = it->get<std::string>(); // a uuid of another type is malformed
    return ! uuid.empty();
}

// Reads one preset object; false when the channel filter leaves it out.
bool readPreset (const Json& p, int32_t kind, size_t sectionPosition, const std::string& sectionName,
                 std::map<std::string, int>& occurrences, int inputChannels, int outputChannels, TKVPreset& preset)
{
    const std::string name = p.at ("name").get<std::string>();

    std::string uuid;
    String uuidText;
    if (getUuidText (p, uuid))
        uuidText = fromUtf8 (uuid);
    else
        uuidText = TKVPresetFileIO::makeSyntheticUuid (kind, sectionPosition, sectionName, name, occurrences[name]++);

    std::string note;
    if (const auto it = p.find ("note"); it != p.end() && ! it->is_null())
        note = it->get<std::string>();

    if (const auto it = p.find ("channels"); it != p.end() && ! it->is_null())
    {
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (const Json& element : *it)
        {
            if (element.size() != 2)
                continue;
            if (! element.is_array())
                throwShapeError ("channel pair is an object");
            pairs.emplace_back (toChannelCount (element[0]), toChannelCount (element[1]));
        }
        if (! pairs.empty())
        {
            bool offered = false;
            for (const auto& pair : pairs)
                offered = offered || (pair.first == inputChannels && pair.second == outputChannels);
            if (! offered)
                return false;
        }
    }

    std::vector<QMRChecked<float>> values (numProductParameters);
    if (const auto it = p.find ("values"); it != p.end() && it->is_object())
    {
        for (uint32_t i = 0; i < numProductParameters; ++i)
        {
            const auto member = it->find (std::to_string (i));
            if (member != it->end() && member->is_number())
            {
                // Limited in real units first: a curve with a pole (Speed Limit)
                // or a logarithm would turn a huge number into the wrong end.
                const float real = std::fmin (std::fmax (TKVPresetFileIO::toFloat (*member), getParameterMinimum (i)),
                                              getParameterMaximum (i));
                values[i] = convertTo0to1 (i, real);
            }
        }
    }

    // Parameters that follow another one while a switch is on.
    for (uint32_t j = 0; j < numProductParameters; ++j)
    {
        const auto& link = getParameterDescription (j).followLink;
        if (! link.leader.isValid())
            continue;
        const int leader = link.leader.get();
        const int sw = link.switchIndex;
        if (leader < 0 || leader >= static_cast<int> (numProductParameters) || sw < 0
            || sw >= static_cast<int> (numProductParameters))
            continue;
        if (values[(size_t) sw].isValid() && values[(size_t) sw].get() == 1.0f && values[(size_t) leader].isValid())
        {
            const float v = values[(size_t) leader].get();
            values[j] = link.mode == 1 ? 1.0f - v : v;
        }
    }

    preset.name = fromUtf8 (name);
    preset.note = fromUtf8 (note);
    preset.uuid = uuidText;
    preset.values = std::move (values);
    preset.isUser = kind;
    return true;
}
} // namespace

void TKVPresetFileIO::readFile (const TKVPresetFile& file, int inputChannels, int outputChannels, Lists& lists)
{
    if (file.kind != 0 && file.kind != 1)
        return;
    if (file.path.isEmpty() || ! File::isAbsolutePath (file.path))
        return;

    const File f (file.path);
    String text;
    if (loadText (f, text) != Load::text || text.isEmpty())
        return;

    try
    {
        Json root = parse (text);

        if (root.is_object() && root.contains (legacyKey) && ! root.contains (productKey))
        {
            root[productKey] = root[legacyKey];
            std::unique_ptr<WriteLock> lock;
            try
            {
                lock = std::make_unique<WriteLock> (f);
            }
            catch (const std::exception&)
            {
                // Busy or no lock: the migrated document is used, the file left for later.
                readDocument (root, file.kind, inputChannels, outputChannels, lists);
                return;
            }
            // Migrated from the file as it is now that no other instance writes it.
            String locked;
            if (loadText (f, locked) == Load::text && locked.isNotEmpty() && locked != text)
            {
                root = parse (locked);
                if (root.is_object() && root.contains (legacyKey) && ! root.contains (productKey))
                    root[productKey] = root[legacyKey];
            }
            // The migrated document is used as it stands when the file cannot be rewritten.
            if (root.is_object() && root.contains (productKey) && writeText (f, serialise (root)))
            {
                String again;
                if (loadText (f, again) == Load::text && again.isNotEmpty())
                    root = parse (again);
            }
        }

        readDocument (root, file.kind, inputChannels, outputChannels, lists);
    }
    catch (const std::exception&)
    {
        // The file is passed over; what it added so far stays.
    }
}

void TKVPresetFileIO::readDocument (const Json& root, int32_t kind, int inputChannels, int outputChannels, Lists& lists)
{
    if (! root.is_object())
        return;
    const auto productIt = root.find (productKey);
    if (productIt == root.end() || ! productIt->is_object())
        return;
    const Json& product = *productIt;

    if (const auto fav = product.find ("favorite"); fav != product.end() && fav->size() != 0)
        lists.favourites.push_back (fromUtf8 (fav->get<std::string>()));

    const auto sectionsIt = product.find ("sections");
    if (sectionsIt == product.end())
        return;

    size_t sectionPosition = 0;
    for (const Json& entry : *sectionsIt)
    {
        const size_t position = sectionPosition++;
        std::string sectionName;
        try
        {
            sectionName = entry.at ("section").get<std::string>();
        }
        catch (const std::exception&)
        {
            continue; // a malformed section is passed over
        }

        const auto firstIndex = static_cast<int32_t> (lists.presets.size());
        int32_t count = 0;
        std::map<std::string, int> occurrences;

        if (const auto presetsIt = entry.find ("presets"); presetsIt != entry.end())
        {
            for (const Json& p : *presetsIt)
            {
                TKVPreset preset;
                try
                {
                    if (! readPreset (p, kind, position, sectionName, occurrences, inputChannels, outputChannels,
                                      preset))
                        continue;
                }
                catch (const std::exception&)
                {
                    continue; // a malformed preset is passed over
                }
                preset.section = static_cast<uint32_t> (lists.sections.size());
                lists.presets.push_back (std::move (preset));
                ++count;
            }
        }

        if (count > 0)
        {
            TKVPresetSection section;
            section.name = fromUtf8 (sectionName);
            section.isOpen = false;
            section.firstIndex = firstIndex;
            section.count = count;
            section.endIndex = firstIndex + count;
            section.kind = kind;
            lists.sections.push_back (section);
        }
    }
}

Json TKVPresetFileIO::parse (const String& text)
{
    const std::string utf8 = text.toStdString();
    // Copying and writing a document recurse once per level: a deeper one is refused.
    if (QMRJsonNesting::nestsDeeperThan (utf8, QMRJsonNesting::documentLimit))
        throw Json::parse_error::create (
            113, 0, "nested deeper than " + std::to_string (QMRJsonNesting::documentLimit) + " levels",
            static_cast<const Json*> (nullptr));
    return Json::parse (utf8, nullptr, true, false);
}

TKVPresetFileIO::Load TKVPresetFileIO::loadText (const File& file, String& text)
{
    std::string bytes;
    switch (QMRDataFile::read (file.getFullPathName().toStdString(), maxFileBytes, bytes))
    {
        case QMRDataFile::Status::ok:
            text = String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));
            return Load::text;
        case QMRDataFile::Status::missing: text = {}; return Load::missing;
        case QMRDataFile::Status::notRegular:
        case QMRDataFile::Status::tooLarge:
        case QMRDataFile::Status::unreadable: break;
    }
    return Load::damaged;
}

Json TKVPresetFileIO::readDocumentFile (const File& file, bool emptyIsError)
{
    String text;
    if (loadText (file, text) == Load::damaged)
        throw std::runtime_error ("TKVPresetFileIO: " + file.getFullPathName().toStdString()
                                  + " is not a readable preset file");
    if (text.isEmpty() && ! emptyIsError)
        return Json();
    return parse (text);
}

std::string TKVPresetFileIO::serialise (const Json& document)
{
    return document.dump (4, ' ', false);
}

bool TKVPresetFileIO::writeText (const File& file, const std::string& text)
{
    // Every line feed becomes CR LF; one already after a carriage return stays.
    std::string bytes;
    bytes.reserve (text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            bytes += '\r';
        bytes += text[i];
    }

    return QMRDataFile::replace (file.getFullPathName().toStdString(), bytes);
}

TKVPresetFileBusy::TKVPresetFileBusy()
    : std::runtime_error ("Another instance is changing the user preset file at this moment. Nothing was changed; "
                          "please try again.")
{
}

File TKVPresetFileIO::getLockFile (const File& file)
{
    const File target (String::fromUTF8 (QMRDataFile::resolveLinks (file.getFullPathName().toStdString()).c_str()));
    return target.getSiblingFile ("." + target.getFileName() + ".lock");
}

TKVPresetFileIO::WriteLock::WriteLock (const File& file)
    : mLock (std::make_unique<QMRFileLock> (getLockFile (file).getFullPathName().toStdString(), lockTimeout))
{
    if (mLock->timedOut())
        throw TKVPresetFileBusy();
    if (! mLock->locked())
        throw std::runtime_error ("TKVPresetFileIO: no lock file can be made beside "
                                  + file.getFullPathName().toStdString());
    QMRDataFile::removeStaleTemporaries (file.getFullPathName().toStdString());
}

TKVPresetFileIO::WriteLock::~WriteLock() = default;

void TKVPresetFileIO::WriteLock::release() noexcept
{
    mLock.reset();
}

void TKVPresetFileIO::writeDocument (const File& file, const Json& document)
{
    if (! writeText (file, serialise (document)))
        throw std::runtime_error ("TKVPresetController: could not write " + file.getFullPathName().toStdString());
}

Json TKVPresetFileIO::makeUserSectionTemplate()
{
    return Json::parse (R"({"about": "User presets. Hooray!\n", "presets": [], "section": "User"})");
}

String TKVPresetFileIO::makeSyntheticUuid (int32_t kind, size_t sectionPosition, const std::string& sectionName,
                                           const std::string& presetName, int occurrence)
{
    const std::string key = std::to_string (kind) + "\n" + std::to_string (sectionPosition) + "\n" + sectionName + "\n"
        + presetName + "\n" + std::to_string (occurrence);
    // Two 64-bit FNV-1a hashes with different offsets make the 128 bits.
    uint8 bytes[16];
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (const char ch : key)
    {
        a = (a ^ static_cast<uint8> (ch)) * 0x100000001b3ull;
        b = (b ^ static_cast<uint8> (ch)) * 0x100000001b3ull;
        b ^= b >> 29;
    }
    for (int i = 0; i < 8; ++i)
    {
        bytes[i] = static_cast<uint8> (a >> (56 - 8 * i));
        bytes[8 + i] = static_cast<uint8> (b >> (56 - 8 * i));
    }
    bytes[6] = static_cast<uint8> ((bytes[6] & 0x0f) | 0x80); // version 8: custom, from the name
    bytes[8] = static_cast<uint8> ((bytes[8] & 0x3f) | 0x80);
    return Uuid (bytes).toDashedString();
}

std::vector<TKVPresetFileIO::Location> TKVPresetFileIO::findPresets (Json& root, int32_t kind, const String& uuid)
{
    std::vector<Location> found;
    if (uuid.isEmpty() || ! root.is_object())
        return found;
    const auto productIt = root.find (productKey);
    if (productIt == root.end() || ! productIt->is_object())
        return found;
    const auto sectionsIt = productIt->find ("sections");
    if (sectionsIt == productIt->end())
        return found;

    const std::string wanted = uuid.toStdString();
    size_t sectionPosition = 0;
    for (Json& entry : *sectionsIt)
    {
        const size_t position = sectionPosition++;
        if (! entry.is_object())
            continue;
        const auto presetsIt = entry.find ("presets");
        if (presetsIt == entry.end() || presetsIt->is_null())
            continue;
        if (! presetsIt->is_array())
            throwShapeError ("\"presets\" is not an array");

        const auto nameIt = entry.find ("section");
        const bool named = nameIt != entry.end() && nameIt->is_string();
        std::map<std::string, int> occurrences;

        Json& presets = *presetsIt;
        for (size_t i = 0; i < presets.size(); ++i)
        {
            const Json& p = presets[i];
            if (p.is_null())
                continue;
            if (! p.is_object())
                throwShapeError ("a preset entry is not an object");

            const auto uuidIt = p.find ("uuid");
            if (uuidIt != p.end() && ! uuidIt->is_string())
                continue;
            if (uuidIt != p.end() && ! uuidIt->get_ref<const std::string&>().empty())
            {
                if (uuidIt->get_ref<const std::string&>() == wanted)
                    found.push_back ({ &presets, i });
                continue;
            }

            const auto presetNameIt = p.find ("name");
            if (! named || presetNameIt == p.end() || ! presetNameIt->is_string())
                continue;
            const auto& presetName = presetNameIt->get_ref<const std::string&>();
            const String synthetic = makeSyntheticUuid (kind, position, nameIt->get_ref<const std::string&>(),
                                                        presetName, occurrences[presetName]++);
            if (synthetic.toStdString() == wanted)
                found.push_back ({ &presets, i });
        }
    }
    return found;
}

float TKVPresetFileIO::toFloat (const Json& number)
{
    const double d = number.get<double>();
    if (d > static_cast<double> (FLT_MAX))
        return std::numeric_limits<float>::infinity();
    if (d < -static_cast<double> (FLT_MAX))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float> (d);
}

} // namespace juce
