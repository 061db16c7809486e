#pragma once

#include "ui/toolkit/base/TKVMetaComponent.h"
#include "ui/toolkit/widgets/TKVTextButton.h"

#include <memory>
#include <vector>

namespace juce
{
// Two two-state buttons side by side, ids 0 and 1, for a pair of choices in a dialog.
// Message thread.
class TKVTextButtonRow : public TKVMetaComponent
{
public:
    // Buttons of width x height, gap apart, margin above and below; the row sizes itself to
    // (2 width + gap, height + 2 margin) and keeps its position.
    TKVTextButtonRow (int width, int height, int gap, int margin);
    ~TKVTextButtonRow() override;

    // Button 0 or 1 (null for any other index).
    TKVTextButton* getButton (size_t index) const;
    const std::vector<std::shared_ptr<TKVTextButton>>& getButtons() const noexcept { return mButtons; }

private:
    std::vector<std::shared_ptr<TKVTextButton>> mButtons;
};
} // namespace juce
