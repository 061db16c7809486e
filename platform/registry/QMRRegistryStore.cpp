#include "platform/registry/QMRRegistryStore.h"

#include "platform/files/QMRDataFile.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace
{
constexpr const char* kValuesKey = "values";
constexpr const char* kTypeKey = "type";
constexpr const char* kDataKey = "data";
constexpr const char* kDwordType = "dword";
constexpr const char* kStringType = "sz";

bool isValidComponent (const std::string& c)
{
    if (c.empty() || c == "." || c == ".." || c.size() > 255)
        return false;
    for (const char ch : c)
        if (ch == '/' || ch == '\0')
            return false;
    return true;
}

bool splitKeyPath (const std::string& keyPath, std::vector<std::string>& parts)
{
    parts.clear();
    std::string current;
    for (const char ch : keyPath)
    {
        if (ch == '\\')
        {
            if (! isValidComponent (current))
                return false;
            parts.push_back (current);
            current.clear();
        }
        else
        {
            current += ch;
        }
    }
    if (! isValidComponent (current))
        return false;
    parts.push_back (current);
    return true;
}

// A key file larger than this is taken as damaged.
constexpr std::size_t kMaxKeyFileBytes = 16 * 1024 * 1024;

// How long a write waits for another process's write of the same key.
constexpr std::chrono::milliseconds kLockTimeout { 1000 };

// The deepest a key file of ours nests is 3 ("values", a value, its fields).
constexpr int kMaxKeyDepth = 8;

// Writers of this process queue here, so that only other processes make a
// write wait for the file lock (which polls, and so is not fair).
std::mutex& processWriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

// What was found at a key file's path.
enum class KeyState
{
    missing,
    whole, // read and parsed as it stands
    damaged // unreadable, not a file, too large, not a JSON object, or parts nested too deep
};

// The key file's content; what cannot be read counts as an empty key, and
// values nested deeper than any of ours are dropped (the rest is kept).
nlohmann::json loadKey (const std::string& path, KeyState& state)
{
    std::string text;
    const auto status = QMRDataFile::read (path, kMaxKeyFileBytes, text);
    state = status == QMRDataFile::Status::missing ? KeyState::missing : KeyState::damaged;
    if (status != QMRDataFile::Status::ok)
        return nlohmann::json::object();

    // The parser keeps its own stack; a document built deeper could not be
    // written back or destroyed without deep recursion, so deep parts are skipped.
    bool dropped = false;
    const nlohmann::json::parser_callback_t keepShallow = [&dropped] (int depth, nlohmann::json::parse_event_t event,
                                                                      nlohmann::json&) {
        if (depth > kMaxKeyDepth
            && (event == nlohmann::json::parse_event_t::object_start
                || event == nlohmann::json::parse_event_t::array_start
                || event == nlohmann::json::parse_event_t::value))
        {
            dropped = true;
            return false;
        }
        return true;
    };
    auto parsed = nlohmann::json::parse (text, keepShallow, false);
    if (parsed.is_discarded() || ! parsed.is_object())
        return nlohmann::json::object();
    if (! dropped)
        state = KeyState::whole;
    return parsed;
}

nlohmann::json loadKey (const std::string& path)
{
    KeyState state {};
    return loadKey (path, state);
}

// Moves a damaged key file aside ("<name>.damaged", "<name>.damaged-2", ...)
// so that nothing it held is lost when the key is written anew.
bool moveAside (const std::string& path)
{
    for (int n = 1; n < 1000; ++n)
    {
        const std::string backup = path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string (n));
        struct stat info
        {
        };
        if (::lstat (backup.c_str(), &info) == 0)
            continue;
        return ::rename (path.c_str(), backup.c_str()) == 0;
    }
    return false;
}

// Creates the folder and its parents; another writer creating them at the same time is no failure.
bool createFolder (const juce::File& folder)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        if (folder.isDirectory())
            return true;
        if (folder.createDirectory().wasOk())
            return true;
    }
    return folder.isDirectory();
}

void reportFailedWrite (const std::string& keyPath, const std::string& valueName, const char* why)
{
    juce::Logger::writeToLog ("QMRRegistryStore: " + juce::String::fromUTF8 (valueName.c_str()) + " in "
                              + juce::String::fromUTF8 (keyPath.c_str()) + " was not written: " + why);
}
} // namespace

struct QMRRegistryStore::Value
{
    ValueType type = ValueType::dword;
    std::uint32_t dword = 0;
    std::string text;
};

QMRRegistryStore::QMRRegistryStore() : mRootFolder (getDefaultRootFolder())
{
}

QMRRegistryStore::QMRRegistryStore (const juce::File& rootFolder) : mRootFolder (rootFolder)
{
}

QMRRegistryStore& QMRRegistryStore::getInstance()
{
    static QMRRegistryStore instance;
    return instance;
}

juce::File QMRRegistryStore::getDefaultRootFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quillmoor");
}

void QMRRegistryStore::setRootFolder (const juce::File& rootFolder)
{
    const std::lock_guard<std::mutex> lock (mRootMutex);
    mRootFolder = rootFolder;
}

juce::File QMRRegistryStore::getRootFolder() const
{
    const std::lock_guard<std::mutex> lock (mRootMutex);
    return mRootFolder;
}

juce::File QMRRegistryStore::getKeyFile (const std::string& keyPath) const
{
    std::vector<std::string> parts;
    if (! splitKeyPath (keyPath, parts))
        return {};

    const auto root = getRootFolder();
    if (root == juce::File())
        return {};

    auto file = root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        file = file.getChildFile (juce::String::fromUTF8 (parts[i].c_str()));
    return file.getChildFile (juce::String::fromUTF8 (parts.back().c_str()) + ".json");
}

bool QMRRegistryStore::readValue (Root root, const std::string& keyPath, const std::string& valueName,
                                  Value& out) const noexcept
{
    try
    {
        if (root != Root::currentUser)
            return false;

        const auto file = getKeyFile (keyPath);
        if (file == juce::File())
            return false;

        const auto key = loadKey (file.getFullPathName().toStdString());
        const auto values = key.find (kValuesKey);
        if (values == key.end() || ! values->is_object())
            return false;

        const auto entry = values->find (valueName);
        if (entry == values->end() || ! entry->is_object())
            return false;

        const auto type = entry->find (kTypeKey);
        const auto data = entry->find (kDataKey);
        if (type == entry->end() || data == entry->end() || ! type->is_string())
            return false;

        if (*type == kDwordType && data->is_number_unsigned() && data->get<std::uint64_t>() <= 0xffffffffu)
        {
            out.type = ValueType::dword;
            out.dword = static_cast<std::uint32_t> (data->get<std::uint64_t>());
            return true;
        }
        if (*type == kStringType && data->is_string())
        {
            out.type = ValueType::string;
            out.text = data->get<std::string>();
            return true;
        }
        return false;
    }
    catch (...)
    {
        return false;
    }
}

bool QMRRegistryStore::writeValue (Root root, const std::string& keyPath, const std::string& valueName,
                                   const Value& value) noexcept
{
    try
    {
        if (root != Root::currentUser)
            return false;

        const auto file = getKeyFile (keyPath);
        if (file == juce::File())
            return false;

        // Texts that cannot be stored (not UTF-8) fail before anything is created.
        (void) nlohmann::json (valueName).dump();
        if (value.type == ValueType::string)
            (void) nlohmann::json (value.text).dump();

        const auto folder = file.getParentDirectory();
        if (! createFolder (folder))
            return false;

        // A key file that is a link is written through to its target.
        const auto path = QMRDataFile::resolveLinks (file.getFullPathName().toStdString());
        const std::lock_guard<std::mutex> inProcess (processWriteMutex());
        // Processes take turns: a writer waiting for the key's lock holds the queue's, so
        // that a writer that has just let the key go cannot take it again before the one
        // that waited (the file lock polls, and the quicker process would win every time).
        std::optional<QMRFileLock> queue;
        queue.emplace (path + ".queue", kLockTimeout);
        const QMRFileLock lock (path + ".lock", kLockTimeout);
        if (! queue->locked() || ! lock.locked())
        {
            reportFailedWrite (keyPath, valueName, "another process holds the key's lock");
            return false;
        }
        queue.reset();
        QMRDataFile::removeStaleTemporaries (path);

        KeyState state {};
        auto key = loadKey (path, state);
        if (state == KeyState::damaged && ! moveAside (path))
        {
            reportFailedWrite (keyPath, valueName, "the damaged key file could not be moved aside");
            return false;
        }
        auto& values = key[kValuesKey];
        if (! values.is_object())
            values = nlohmann::json::object();

        nlohmann::json entry = nlohmann::json::object();
        if (value.type == ValueType::dword)
        {
            entry[kTypeKey] = kDwordType;
            entry[kDataKey] = value.dword;
        }
        else
        {
            entry[kTypeKey] = kStringType;
            entry[kDataKey] = value.text;
        }
        values[valueName] = std::move (entry);

        // Throws for text that is not UTF-8; the catch below turns that into a failed write.
        const auto text = key.dump (4) + "\n";
        if (QMRDataFile::replace (path, text, 0600))
            return true;
        reportFailedWrite (keyPath, valueName, "the key file could not be replaced");
        return false;
    }
    catch (...)
    {
        return false;
    }
}

bool QMRRegistryStore::readDword (Root root, const std::string& keyPath, const std::string& valueName,
                                  std::uint32_t& out) const noexcept
{
    Value value;
    if (! readValue (root, keyPath, valueName, value) || value.type != ValueType::dword)
        return false;
    out = value.dword;
    return true;
}

bool QMRRegistryStore::readString (Root root, const std::string& keyPath, const std::string& valueName,
                                   std::string& out) const noexcept
{
    try
    {
        Value value;
        if (! readValue (root, keyPath, valueName, value) || value.type != ValueType::string)
            return false;
        out = value.text;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool QMRRegistryStore::writeDword (Root root, const std::string& keyPath, const std::string& valueName,
                                   std::uint32_t value) noexcept
{
    Value v;
    v.type = ValueType::dword;
    v.dword = value;
    return writeValue (root, keyPath, valueName, v);
}

bool QMRRegistryStore::writeString (Root root, const std::string& keyPath, const std::string& valueName,
                                    const std::string& value) noexcept
{
    try
    {
        Value v;
        v.type = ValueType::string;
        v.text = value.substr (0, value.find ('\0'));
        return writeValue (root, keyPath, valueName, v);
    }
    catch (...)
    {
        return false;
    }
}
