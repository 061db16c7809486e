/*
 * Ties a holder object to the shared drawing description and hands out the live holder while
 * somebody still keeps it.
 */
#include "ui/toolkit/drawing/TKDrawingData.h"

namespace juce
{

TKDrawingData::TKDrawingData (std::shared_ptr<TKDrawingJSON> d) : description (std::move (d))
{
}

std::shared_ptr<TKDrawingData> TKDrawingData::get()
{
    static TKVWeakCache<TKDrawingData> cache;
    return cache.getOrCreate ([] { return std::make_shared<TKDrawingData> (TKDrawingJSON::get()); });
}

} // namespace juce
