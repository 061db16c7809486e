#pragma once

// Shared pieces of the libFuzzer targets: invariant checks that abort (so
// libFuzzer keeps the input as a crash) and a scratch folder per process.

#include "product/TKVProductStrings.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz
{

[[noreturn]] inline void fail (const char* what, const char* file, int line)
{
    std::fprintf (stderr, "\ninvariant broken: %s (%s:%d)\n", what, file, line);
    std::abort();
}

#define QMR_FUZZ_CHECK(condition) ((condition) ? (void) 0 : ::fuzz::fail (#condition, __FILE__, __LINE__))

inline bool finiteIn (float v, float lo, float hi)
{
    return std::isfinite (v) && v >= lo && v <= hi;
}

// A normalised value: the conversions are fixed to the bit, and at a range
// end some land a rounding step outside [0, 1] (Speed Limit at 25: -3.1e-8).
inline bool normalised (float v)
{
    return finiteIn (v, -1.0e-6f, 1.0f + 1.0e-6f);
}

// A temporary folder that stands for the user's home, documents and data
// folders, so a target never touches the user's own files. Removed at exit.
class ScratchHome
{
public:
    ScratchHome()
    {
        // Memory-backed when there is such a folder: the store syncs every write.
        const juce::File shm ("/dev/shm");
        mRoot = shm.isDirectory() && shm.hasWriteAccess() ? shm.getNonexistentChildFile ("qmr-fuzz", "")
                                                          : juce::File::createTempFile ("qmr-fuzz");
        mRoot.createDirectory();
        setenv ("HOME", mRoot.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DOCUMENTS_DIR", documents().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", mRoot.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        documents().createDirectory();
        setInstalledDataRoot (data());
    }
    ~ScratchHome()
    {
        resetInstalledDataRoot();
        mRoot.deleteRecursively();
    }
    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

    juce::File root() const { return mRoot; }
    juce::File documents() const { return mRoot.getChildFile ("Documents"); }
    juce::File data() const { return mRoot.getChildFile ("data"); }

private:
    juce::File mRoot;
};

// The bytes of a file, or an empty text for a missing one.
inline std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.existsAsFile() || ! file.loadFileAsData (block))
        return {};
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// What a target keeps between inputs, made once by LLVMFuzzerInitialize
// (QMR_FUZZ_HARNESS) and never destroyed, as libFuzzer may exit anywhere.
template <typename Harness>
Harness& harness()
{
    static Harness* h = new Harness();
    return *h;
}

#define QMR_FUZZ_HARNESS(Harness)                       \
    extern "C" int LLVMFuzzerInitialize (int*, char***) \
    {                                                   \
        ::fuzz::harness<Harness>();                     \
        return 0;                                       \
    }

inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    QMR_FUZZ_CHECK (file.replaceWithData (bytes.data(), bytes.size()));
}

// Removes the copies the store moves a damaged key file aside to ("<file>.damaged", "-2", ...),
// so that inputs do not pile them up.
inline void removeDamagedCopies (const juce::File& keyFile)
{
    for (const auto& copy : keyFile.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                         keyFile.getFileName() + ".damaged*"))
        copy.deleteFile();
}

} // namespace fuzz
