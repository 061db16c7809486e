#include "platform/registry/QMRRegistryStore.h"

#include "platform/files/QMRDataFile.h"
#include "platform/json/QMRJsonNesting.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* kValuesKey = "values";
constexpr const char* kTypeKey = "type";
constexpr const char* kDataKey = "data";
constexpr const char* kDwordType = "dword";
constexpr const char* kStringType = "sz";

// Owns a file descriptor and closes it on every path.
class ScopedFd
{
public:
    explicit ScopedFd (int fd) noexcept : mFd (fd) {}
    ~ScopedFd() { reset(); }
    ScopedFd (const ScopedFd&) = delete;
    ScopedFd& operator= (const ScopedFd&) = delete;

    int get() const noexcept { return mFd; }
    bool valid() const noexcept { return mFd >= 0; }
    int release() noexcept
    {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }
    void reset() noexcept
    {
        if (mFd >= 0)
            ::close (mFd);
        mFd = -1;
    }

private:
    int mFd;
};

// Holds an exclusive lock on a file for the read-modify-write of a key.
class ScopedFileLock
{
public:
    explicit ScopedFileLock (const std::string& path) noexcept
        : mFd (::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (! mFd.valid())
            return;

        while (::flock (mFd.get(), LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                mFd.reset();
                return;
            }
        }
        mLocked = true;
    }

    ~ScopedFileLock()
    {
        if (mLocked)
            ::flock (mFd.get(), LOCK_UN);
    }

    bool locked() const noexcept { return mLocked; }

private:
    ScopedFd mFd;
    bool mLocked = false;
};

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

// The key file's content; anything unreadable (a pipe, device or folder in
// its place, too large) counts as an empty key.
nlohmann::json loadKey (const std::string& path)
{
    std::string text;
    if (QMRDataFile::read (path, kMaxKeyFileBytes, text) != QMRDataFile::Status::ok)
        return nlohmann::json::object();

    // Nested deeper than any key of ours: damaged, and unsafe to write back.
    if (QMRJsonNesting::nestsDeeperThan (text, QMRJsonNesting::documentLimit))
        return nlohmann::json::object();
    auto parsed = nlohmann::json::parse (text, nullptr, false);
    if (parsed.is_discarded() || ! parsed.is_object())
        return nlohmann::json::object();
    return parsed;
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

bool writeAll (int fd, const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0)
    {
        const auto n = ::write (fd, data, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t> (n);
    }
    return true;
}

// Writes the text to a temporary beside the target and renames it over the target.
bool replaceFileAtomically (const std::string& path, const std::string& text, const std::string& folder)
{
    std::string tempName = path + ".tmp-XXXXXX";
    std::vector<char> tempPath (tempName.begin(), tempName.end());
    tempPath.push_back ('\0');

    ScopedFd fd (::mkostemp (tempPath.data(), O_CLOEXEC));
    if (! fd.valid())
        return false;

    const bool written = writeAll (fd.get(), text) && ::fsync (fd.get()) == 0;
    const bool closed = ::close (fd.release()) == 0;
    if (! written || ! closed || ::rename (tempPath.data(), path.c_str()) != 0)
    {
        ::unlink (tempPath.data());
        return false;
    }

    ScopedFd dir (::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync (dir.get());
    return true;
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

        const auto path = file.getFullPathName().toStdString();
        const ScopedFileLock lock (path + ".lock");
        if (! lock.locked())
            return false;

        auto key = loadKey (path);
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
        return replaceFileAtomically (path, text, folder.getFullPathName().toStdString());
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
