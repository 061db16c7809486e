// The drawing description's reader: a gzip stream decompressed and parsed,
// or (so the item grammar is reached without a checksum in the way) the
// bytes parsed as JSON text. An item list is parsed directly and also
// placed under every key the builders look up.
//
// Invariants: the item parser throws only the JSON library's errors and
// std::out_of_range; what it parses paints and has finite bounds; the
// builders and look-ups never throw, and their drawings paint with finite
// bounds.

#include "DrawingChecks.h"

#include "ui/toolkit/drawing/TKDrawingJSON.h"

#include <stdexcept>
#include <string>

using namespace juce;
using json = nlohmann::json;

namespace
{
json documentAround (const json& list)
{
    json language { { "en", list } };
    json byIndex { { "0", language }, { "3", language } };
    return { { "bg", list },
             { "bg-adv", list },
             { "clump-labels", language },
             { "clump-labels-adv", language },
             { "flags", { { "arm", list } } },
             { "param-labels", byIndex },
             { "param-bgs", { { "0", list } } },
             { "param-string-translations", { { "0", { { "0", language }, { "1", language } } } } },
             { "hud-controls", { { "0", byIndex } } } };
}

void parseDirectly (const json& list)
{
    for (const char* theme : { "default", "dark" })
    {
        try
        {
            fuzz::paintDrawing (parseDrawingItems (list, theme, { 1, 4, 7 }));
        }
        catch (const json::exception&)
        {
        }
        catch (const std::out_of_range&)
        {
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    json document = decompressJson (data, size);
    if (document.is_null())
        document = json::parse (data, data + size, nullptr, false);
    if (document.is_discarded())
        return 0;

    if (document.is_array())
    {
        parseDirectly (document);
        document = documentAround (document);
    }
    const auto description = TKDrawingJSON::fromDocument (std::move (document));
    fuzz::paintEveryDrawing (*description, TKVLanguage::English);
    return 0;
}
