/*
 * Unpacks the embedded drawing description into a JSON document and shares it across the process.
 * A reader takes a snapshot, which stays unchanged while it is held, because the overlay is merged
 * into a copy that then replaces the shared pointer. That merge runs on the first request for a
 * language other than English, under a lock and behind a done flag.
 */
#include "ui/toolkit/drawing/TKDrawingJSON.h"

#include "product/TKVProductStrings.h"
#include "resources/TKVEmbeddedArtwork.h"

#include <juce_core/juce_core.h>

namespace juce
{

namespace
{
// Objects merged member by member, anything else replaced whole (an object
// over a list or a number too, where the library's merge would throw).
void mergeOverlay (nlohmann::json& target, const nlohmann::json& overlay)
{
    for (auto it = overlay.begin(); it != overlay.end(); ++it)
    {
        // A new key first becomes a null member here and then takes the overlay's value.
        // {"a":{"x":1}} merged with {"a":{"y":2}} keeps both x and y, while {"a":[3]} replaces the
        // whole of a.
        auto& member = target[it.key()];
        if (member.is_object() && it.value().is_object())
            mergeOverlay (member, it.value());
        else
            member = it.value();
    }
}
} // namespace

nlohmann::json decompressJson (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;

    MemoryBlock block (data, size);
    // The stream reads block without copying it, so block has to outlive gzip, which takes
    // ownership of the stream.
    auto source = std::make_unique<MemoryInputStream> (block, false);
    GZIPDecompressorInputStream gzip (source.release(), true, GZIPDecompressorInputStream::gzipFormat, -1);
    const std::string utf8 = gzip.readEntireStreamAsString().toStdString();
    // With exceptions turned off, a syntax error comes back as a discarded value, which is turned
    // into null below.
    auto parsed = nlohmann::json::parse (utf8, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

std::shared_ptr<TKDrawingJSON> TKDrawingJSON::get()
{
    static TKVWeakCache<TKDrawingJSON> cache;
    return load (cache);
}

std::shared_ptr<TKDrawingJSON> TKDrawingJSON::load (TKVWeakCache<TKDrawingJSON>& cache)
{
    return cache.getOrCreate ([] {
        return fromDocument (decompressJson (TKVEmbeddedArtwork::description, TKVEmbeddedArtwork::descriptionSize));
    });
}

std::shared_ptr<TKDrawingJSON> TKDrawingJSON::fromDocument (nlohmann::json document)
{
    auto created = std::make_shared<TKDrawingJSON>();
    created->publish (std::make_shared<nlohmann::json> (std::move (document)));
    return created;
}

std::shared_ptr<const nlohmann::json> TKDrawingJSON::snapshot() const
{
    return mDescription.load();
}

void TKDrawingJSON::publish (std::shared_ptr<nlohmann::json> document)
{
    mDescription.store (std::move (document));
}

void TKDrawingJSON::loadTranslationsOnce (TKDrawingJSON& description, TKVLanguage::Language language)
{
    loadTranslationsOnce (description, language, &TKDrawingJSON::loadTranslations);
}

void TKDrawingJSON::loadTranslationsOnce (TKDrawingJSON& description, TKVLanguage::Language language,
                                          const std::function<void (TKDrawingJSON&)>& load)
{
    if (language == TKVLanguage::English || description.translationsLoaded())
        return;

    // A throw unwinds through the guard and leaves the flag clear.
    const std::lock_guard<std::mutex> guard (description.mTranslationsLock);
    // Another thread may have finished the load while this one waited for the lock.
    if (description.mTranslationsDone.load (std::memory_order_acquire))
        return;
    load (description);
    // Set after the load has published, so a thread that sees the flag also sees the merged
    // document. A loader that returns early without a throw counts as done too.
    description.mTranslationsDone.store (true, std::memory_order_release);
}

void TKDrawingJSON::loadTranslations (TKDrawingJSON& description)
{
    const File file { String (translationOverlayPath()) };
    if (! file.exists() || ! file.existsAsFile())
        return;

    MemoryBlock bytes;
    description.mOverlayReads.fetch_add (1, std::memory_order_relaxed);
    if (! file.loadFileAsData (bytes))
        return;

    auto merged = std::make_shared<nlohmann::json> (*description.snapshot());
    const nlohmann::json overlay = decompressJson (bytes.getData(), bytes.getSize());
    if (! overlay.is_object())
        return;
    // A description that failed to parse is null here; the overlay then becomes the whole
    // document.
    if (! merged->is_object())
        *merged = nlohmann::json::object();
    mergeOverlay (*merged, overlay);
    description.publish (std::move (merged));
}

} // namespace juce
