#pragma once

#include "core/TKVLanguage.h"
#include "ui/toolkit/handover/TKVAtomicSharedPtr.h"
#include "ui/toolkit/handover/TKVWeakCache.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace juce
{

// A gzip stream of UTF-8 JSON text, parsed; a null value when the stream does
// not decompress or the text does not parse. Any thread.
nlohmann::json decompressJson (const void* data, size_t size);

// The parsed drawing description shared by every editor of the process. The
// document is never changed in place: the translation overlay publishes a
// merged copy. Readers load the pointer once and keep it while they read.
// Any thread.
class TKDrawingJSON
{
public:
    TKDrawingJSON() = default;
    TKDrawingJSON (const TKDrawingJSON&) = delete;
    TKDrawingJSON& operator= (const TKDrawingJSON&) = delete;

    // The process-wide description: the live one, or the embedded one parsed
    // anew when no holder is left.
    static std::shared_ptr<TKDrawingJSON> get();

    // The object held by the cache, or a new one parsed from the embedded
    // description, remembered by the cache.
    static std::shared_ptr<TKDrawingJSON> load (TKVWeakCache<TKDrawingJSON>& cache);

    // A description over a given document (tools and tests).
    static std::shared_ptr<TKDrawingJSON> fromDocument (nlohmann::json document);

    // Merges the installed overlay into the description, once per object and
    // never for English. Later callers wait until the first has published. A
    // load that throws leaves it not done: the exception reaches the caller
    // and the next call tries again.
    static void loadTranslationsOnce (TKDrawingJSON& description, TKVLanguage::Language language);
    // The same with another loader in place of loadTranslations.
    static void loadTranslationsOnce (TKDrawingJSON& description, TKVLanguage::Language language,
                                      const std::function<void (TKDrawingJSON&)>& load);

    // Reads the overlay file, merges it into a copy of the document (objects
    // merged member by member, everything else replaced) and publishes the
    // copy. A missing, unreadable or damaged file leaves the document as it is.
    static void loadTranslations (TKDrawingJSON& description);

    // The current document; never null.
    std::shared_ptr<const nlohmann::json> snapshot() const;

    // Whether the overlay has been merged into this object.
    bool translationsLoaded() const noexcept { return mTranslationsDone.load (std::memory_order_acquire); }

    // How many times the overlay file was read for this object.
    int overlayReads() const noexcept { return mOverlayReads.load (std::memory_order_relaxed); }

private:
    void publish (std::shared_ptr<nlohmann::json> document);

    // Once-record of the overlay: the done flag is read without the lock.
    std::mutex mTranslationsLock;
    std::atomic<bool> mTranslationsDone { false };
    std::atomic<int> mOverlayReads { 0 };
    TKVAtomicSharedPtr<nlohmann::json> mDescription;
};

} // namespace juce
