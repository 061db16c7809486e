// The translation overlay: the installed overlay file read and merged into
// the embedded description. Input that is no gzip stream is compressed
// before it is written, so the merge sees arbitrary JSON as well as
// arbitrary streams.
//
// Invariants: a file that gives no JSON object leaves the description as it
// was (the same document); one that does gives the description with the
// overlay merged in (objects member by member, everything else replaced,
// checked against the library's merge patch);
// merging the same file again changes nothing; the file is read once per
// description; every drawing of the merged description paints.

#include "DrawingChecks.h"

#include "ui/toolkit/drawing/TKDrawingJSON.h"

#include "resources/TKVEmbeddedArtwork.h"

#include <memory>
#include <string>

using namespace juce;
using json = nlohmann::json;

namespace
{
// The embedded description with every list cut to its first two entries:
// the same keys and kinds, at a fraction of the painting time.
json trimmed (json node)
{
    if (node.is_array() && node.size() > 2)
        node.erase (node.begin() + 2, node.end());
    for (auto& member : node)
        if (member.is_structured())
            member = trimmed (std::move (member));
    return node;
}

struct Harness
{
    fuzz::ScratchHome home;
    const File overlay { String (translationOverlayPath()) };
    const json embedded = trimmed (
        decompressJson (TKVEmbeddedArtwork::description, TKVEmbeddedArtwork::descriptionSize));
};

std::string gzip (const uint8_t* data, size_t size)
{
    MemoryOutputStream out;
    {
        GZIPCompressorOutputStream z (out, 1, 15 + 16);
        z.write (data, size);
    }
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

bool holdsNull (const json& node)
{
    if (! node.is_structured())
        return node.is_null();
    for (const auto& member : node)
        if (holdsNull (member))
            return true;
    return false;
}

void loadOnce (TKDrawingJSON& description)
{
    try
    {
        TKDrawingJSON::loadTranslationsOnce (description, TKVLanguage::French);
    }
    catch (...)
    {
        fuzz::fail ("the overlay load threw", __FILE__, __LINE__);
    }
}
} // namespace

QMR_FUZZ_HARNESS (Harness)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& h = fuzz::harness<Harness>();
    const bool isGzip = size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
    const std::string bytes = isGzip ? std::string (reinterpret_cast<const char*> (data), size) : gzip (data, size);
    fuzz::writeBytes (h.overlay, bytes);
    const json overlay = decompressJson (bytes.data(), bytes.size());

    const auto description = TKDrawingJSON::fromDocument (h.embedded);
    const auto before = description->snapshot();
    loadOnce (*description);
    QMR_FUZZ_CHECK (description->translationsLoaded());
    QMR_FUZZ_CHECK (description->overlayReads() == 1);
    const auto after = description->snapshot();
    QMR_FUZZ_CHECK (after != nullptr);

    if (! overlay.is_object())
    {
        QMR_FUZZ_CHECK (after == before);
        QMR_FUZZ_CHECK (*after == h.embedded);
    }
    else
    {
        // Without nulls (which it deletes) the library's merge patch is the
        // same merge: objects member by member, anything else replaced.
        if (! holdsNull (overlay))
        {
            json expected = h.embedded;
            expected.merge_patch (overlay);
            QMR_FUZZ_CHECK (*after == expected);
        }

        const auto again = TKDrawingJSON::fromDocument (*after);
        loadOnce (*again);
        QMR_FUZZ_CHECK (*again->snapshot() == *after);
    }

    loadOnce (*description);
    QMR_FUZZ_CHECK (description->overlayReads() == 1);
    fuzz::paintEveryDrawing (*description, TKVLanguage::French);
    return 0;
}
