/*
 * Shows the current settings link and, on confirm, stores that link and the current values in the
 * preset the request names. Its name and note are not passed to the controller. The constructor
 * lays out the title, link, help and buttons in the order they are added.
 */
#include "ui/editor/TKVPresetUpdateModal.h"

#include "product/TKVProductStrings.h"
#include "ui/toolkit/widgets/TKVTextBlock.h"
#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"

namespace juce
{
TKVPresetUpdateModal::TKVPresetUpdateModal (std::shared_ptr<TKVPresetController> controller, const Values& values,
                                            String settingsLink, TKVModalViewer::ModalSettings request, int editorWidth)
    : TKVPresetModal (std::move (controller), values, std::move (settingsLink), std::move (request), editorWidth)
{
    addTitle ("Update " + getPresetNameFromRequest());
    mUrl = makeUrlField();
    addItem (mUrl);
    // Follows the URL field directly, because the link floats beside the item before it, 30 pixels
    // past that field's width.
    addHelpLink (mUrl->getWidth() + 30);
    auto explanation = std::make_shared<TKVTextBlock>();
    explanation->addTextLines (
        { "Copy and paste this URL into any\n", productName, "to instantly set all controls to this preset." });
    explanation->setBoundsAndLayout (0, 12, static_cast<float> (mUrl->getWidth()), 40, 0);
    addItem (explanation);
    addButtonRow ("Save");
    finishItems();
}

TKVPresetUpdateModal::~TKVPresetUpdateModal() = default;

void TKVPresetUpdateModal::confirm()
{
    const String uuid = getRequestUuid();
    const bool saved = runGuarded (
        [&] {
            mController->updatePreset (uuid, mSettingsLink, mValues);
            // A preset no longer listed after the update counts as a failure and keeps the dialog
            // open.
            return mController->findPresetIndex (uuid).isValid();
        },
        saveFailure);
    if (saved)
        closeRequested.emit (1u);
}
} // namespace juce
