#pragma once

#include "core/base/TKVSignals.h"
#include "ui/editor/TKVHeaderElement.h"
#include "ui/toolkit/base/TKVMetaComponent.h"

#include <memory>
#include <vector>

namespace juce
{

class TKVPresetController;

// The preset list: one section per section of the controller, stacked from the top. The arrow
// keys step through the presets, each step recorded for undo. Rows are made and laid out only
// near the part of the list its parent shows (the viewport's), again whenever the list moves;
// when rows above that part change their height, the list moves so that what shows stays put.
// Message thread.
class TKVPresetComponent : public TKVMetaComponent, public TKVSignals::Trackable
{
public:
    explicit TKVPresetComponent (std::shared_ptr<TKVPresetController> controller);
    ~TKVPresetComponent() override;

    // Sizes every section for the width (rows laid out in open sections where the list shows)
    // and the list to their total height.
    void layoutRows (int width);

    // Rows are laid out this far above and below the part of the list that shows, at least.
    static constexpr int layoutMargin = 512;

    bool keyPressed (const KeyPress& key) override;
    // Stacks the sections from the top.
    void resized() override;
    // Lays the rows out for the part that shows now.
    void moved() override;

    const std::vector<std::shared_ptr<TKVHeaderElement>>& getHeaders() const noexcept { return mHeaders; }

private:
    void relayout();
    void onPresetLoaded (unsigned int index);
    void stackHeaders();
    // The part of the list its parent shows, in list coordinates (the top when it has none).
    Range<int> shownRange() const;
    void layoutPass (int width);

    bool mLayingOut = false;

    std::shared_ptr<TKVPresetController> mController;
    std::vector<std::shared_ptr<TKVHeaderElement>> mHeaders;
};

} // namespace juce
