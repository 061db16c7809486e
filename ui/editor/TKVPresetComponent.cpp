#include "ui/editor/TKVPresetComponent.h"

#include "core/TKVPresetController.h"

namespace juce
{

TKVPresetComponent::TKVPresetComponent (std::shared_ptr<TKVPresetController> controller)
    : mController (std::move (controller))
{
    const auto count = unsigned (mController->getSections().size());
    for (unsigned i = 0; i < count; ++i)
    {
        auto header = std::make_shared<TKVHeaderElement> (i, mController);
        header->layoutChanged.connect (this, &TKVPresetComponent::relayout);
        mHeaders.push_back (header);
        addChild (header, true);
    }
    mController->mPresetLoaded.connect (this, &TKVPresetComponent::onPresetLoaded);
}

TKVPresetComponent::~TKVPresetComponent() = default;

void TKVPresetComponent::layoutRows (int width)
{
    int total = 0;
    for (const auto& header : mHeaders)
    {
        int height = TKVHeaderElement::barHeight;
        if (header->isOpen())
        {
            for (const auto& row : header->getRows())
                height += row->layoutText (width);
            height += 1;
        }
        height += 1;
        const bool same = header->getWidth() == width && header->getHeight() == height;
        header->setSize (width, height);
        if (same)
            header->resized(); // row heights may have changed under an unchanged size
        total += height;
    }
    setSize (width, total);
    stackHeaders();
}

void TKVPresetComponent::resized()
{
    stackHeaders();
}

void TKVPresetComponent::stackHeaders()
{
    int y = 0;
    for (const auto& header : mHeaders)
    {
        header->setTopLeftPosition (0, y);
        y += header->getHeight();
    }
}

void TKVPresetComponent::relayout()
{
    layoutRows (getWidth());
}

void TKVPresetComponent::onPresetLoaded (unsigned int)
{
    layoutRows (getWidth());
    repaintAll();
}

bool TKVPresetComponent::keyPressed (const KeyPress& key)
{
    const auto current = mController->getCurrentIndex();
    if (! current.isValid())
        return false;
    const unsigned index = current.get();
    const int code = key.getKeyCode();
    if (code == KeyPress::leftKey || code == KeyPress::upKey)
        return index > 0 && mController->loadPreset (index - 1, 1, true);
    if (code == KeyPress::rightKey || code == KeyPress::downKey)
        return index + 1 < mController->getPresets().size() && mController->loadPreset (index + 1, 1, true);
    return false;
}

} // namespace juce
