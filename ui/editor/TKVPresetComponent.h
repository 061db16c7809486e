#pragma once

#include "core/base/TKVSignals.h"
#include "ui/editor/TKVHeaderElement.h"
#include "ui/toolkit/TKVMetaComponent.h"

#include <memory>
#include <vector>

namespace juce
{

class TKVPresetController;

// The preset list: one section per section of the controller, stacked from the top. The arrow
// keys step through the presets, each step recorded for undo. Message thread.
class TKVPresetComponent : public TKVMetaComponent, public TKVSignals::Trackable
{
public:
    explicit TKVPresetComponent (std::shared_ptr<TKVPresetController> controller);
    ~TKVPresetComponent() override;

    // Sizes every section for the width (rows laid out in open sections) and the list to their
    // total height.
    void layoutRows (int width);

    bool keyPressed (const KeyPress& key) override;
    // Stacks the sections from the top.
    void resized() override;

    const std::vector<std::shared_ptr<TKVHeaderElement>>& getHeaders() const noexcept { return mHeaders; }

private:
    void relayout();
    void onPresetLoaded (unsigned int index);
    void stackHeaders();

    std::shared_ptr<TKVPresetController> mController;
    std::vector<std::shared_ptr<TKVHeaderElement>> mHeaders;
};

} // namespace juce
