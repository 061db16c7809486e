#pragma once

#include "ui/toolkit/base/TKVMetaComponent.h"

namespace juce
{

// A meta component with a painted background; the derived class supplies
// the painter (setPainter). Message thread.
class TKVMetaComponentWithBackground : public TKVMetaComponent
{
public:
    TKVMetaComponentWithBackground();
    ~TKVMetaComponentWithBackground() override;
};

} // namespace juce
