#pragma once

#include "ui/toolkit/drawing/TKDrawingJSON.h"

#include <memory>

namespace juce
{

// The background and label layer's hold on the process-wide description.
// Any thread.
class TKDrawingData
{
public:
    explicit TKDrawingData (std::shared_ptr<TKDrawingJSON> description);

    // The live object of the process, or a new one on the live description.
    static std::shared_ptr<TKDrawingData> get();

    const std::shared_ptr<TKDrawingJSON> description;
};

} // namespace juce
