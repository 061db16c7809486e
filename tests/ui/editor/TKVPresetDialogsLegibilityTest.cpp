// The preset dialogs read on their panel: the real dialogs, laid out in the modal viewer as the
// editor shows them, become a scene of what their painters draw (the editor beneath, the dim, the
// panel, labels, fields, buttons, links, titles and messages, in the painters' colours), and the
// legibility check of the editor's face runs over it for every kind and message, every language
// (names and notes in its script), light and dark, each state the painters draw, the advanced pane
// open and closed, and scale 1 and 2.
#include "core/PresetTestSupport.h"
#include "tools/artwork/ButtonScene.h"
#include "tools/artwork/LegibilityCheck.h"
#include "tools/artwork/TKVArtworkTexts.h"

#include "ui/editor/TKVPresetDeleteModal.h"
#include "ui/editor/TKVPresetModal.h"
#include "ui/editor/TKVPresetSaveModal.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"
#include "ui/toolkit/widgets/TKVClickableLink.h"
#include "ui/toolkit/widgets/TKVComponentWithLabel.h"
#include "ui/toolkit/widgets/TKVModalViewer.h"
#include "ui/toolkit/widgets/TKVTextBlock.h"
#include "ui/toolkit/widgets/TKVTextButton.h"
#include "ui/toolkit/widgets/TKVTextEditor.h"
#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace juce;
using legibility::Item;
using legibility::linesOf;
using legibility::toRect;

namespace
{
// The widths are those of the advanced pane closed and open; checkAll names the pane in a failure
// by comparing its width with kWidthOpen.
constexpr int kHeight = 482;
constexpr int kWidthClosed = 492, kWidthOpen = 692;

enum class State
{
    normal,
    hovered, // every button under the pointer
    focused, // every field and button drawn as the focused one
    selected // every field's text selected
};

const char* stateName (State s)
{
    switch (s)
    {
        case State::normal: return "normal";
        case State::hovered: return "hovered";
        case State::focused: return "focused";
        case State::selected: return "selected";
    }
    return "?";
}

// What the dialog shows: a kind with names typed or not, or a message in its error line.
enum class Shown
{
    saveTyped,
    saveEmpty,
    saveNameRequired,
    update,
    edit,
    remove,
    replace,
    saveFailed,
    deleteFailed,
    fileBusy
};

const char* shownName (Shown s)
{
    // The value of the enumerator is the index, so the ten names must stay in the order of Shown:
    // Shown::edit is 4 and gives "Edit".
    const char* const names[] = { "Save (typed)", "Save (empty)", "Save (name required)",
                                  "Update",       "Edit",         "Delete",
                                  "Replace",      "save failure", "delete failure",
                                  "busy message" };
    return names[int (s)];
}

// An enumerator left out here is not tested, and the expected count of views would not show it,
// since that is worked out from this list's size.
const std::vector<Shown> everyShown { Shown::saveTyped,    Shown::saveEmpty, Shown::saveNameRequired, Shown::update,
                                      Shown::edit,         Shown::remove,    Shown::replace,          Shown::saveFailed,
                                      Shown::deleteFailed, Shown::fileBusy };

// A preset name and note in the language's script.
std::string nameIn (const std::string& language)
{
    return artwork::parameterLabels[1].at (language) + " " + artwork::parameterLabels[4].at (language);
}
std::string noteIn (const std::string& language)
{
    return artwork::groupLabels[2].at (language);
}

// One user preset named in the language.
std::string userFile (const std::string& language)
{
    // Name and note go into the JSON unescaped, so a label holding a quote or backslash would
    // break the file. The uuid u-1 must agree with the one show() puts in its requests, or the
    // factory finds no preset to update, edit, delete or replace.
    return "{\"MXK7\": {\"sections\": [{\"section\": \"User\", \"presets\": [{\"name\": \"" + nameIn (language)
        + "\", \"note\": \"" + noteIn (language) + "\", \"url\": \"\", \"uuid\": \"u-1\", \"values\": {}}]}]}}";
}

// A dialog whose error line shows a message on demand, as its guarded operations do.
class MessageDialog : public TKVPresetDeleteModal
{
public:
    using TKVPresetDeleteModal::TKVPresetDeleteModal;

    void show (Shown s)
    {
        // A value other than saveFailed and deleteFailed gives the busy message, so this is meant
        // for the three message kinds alone. The dialog is a delete dialog in all three cases,
        // even under the save message.
        showError (s == Shown::saveFailed ? saveFailure : s == Shown::deleteFailed ? deleteFailure : busyFailure);
    }
};

// The scene of what the viewer and its content draw, in the viewer's coordinates and paint order.
class SceneBuilder
{
public:
    SceneBuilder (const TKVModalViewer& viewer, State state) : mViewer (viewer), mState (state) {}

    // Adds items from back to front: the editor's background and inks, the dim, the panel, then
    // the viewer's children depth first. The check reports what covers a text, so a new item
    // belongs at the place in the order where it is painted.
    std::vector<Item> build()
    {
        const auto width = float (mViewer.getWidth()), height = float (mViewer.getHeight());
        const Rectangle<float> whole (0, 0, width, height);
        const uint32_t background = legibility::over (mViewer.findColour (TKVColorPalette::backgroundColourId),
                                                      0xFF000000u);
        // The editor beneath: its background, and somewhere its lightest and darkest inks.
        add ("editor beneath", whole, background);
        addSoft ("editor's white", whole, 0xFFFFFFFFu);
        addSoft ("editor's black", whole, 0xFF000000u);

        const uint32_t accent = mViewer.findColour (TKVColorPalette::accentDarkColourId);
        const TKVModalViewer::Painter& painter = *mViewer.getPainter();
        // The accent's own alpha is masked off and the painter's current one put in the top byte:
        // accent 0xFF102030 with an alpha byte of 0x80 gives 0x80102030.
        add ("dim", whole,
             (accent & 0x00FFFFFFu) | (uint32_t (TKVModalViewer::Painter::alphaByte (painter.alpha.load())) << 24));
        const Rectangle<float> panel = TKVModalViewer::Painter::panelBounds (width, height, painter.sizeFactor.load());
        if (! panel.isEmpty())
        {
            Item& p = add ("panel", panel, TKVModalViewer::Painter::panelColour (accent));
            p.stroke = TKVModalViewer::Painter::panelOutlineColour (accent);
            p.strokeWidth = 1;
            // The outline is 1 wide and centred on the bounds, so they move in by half: a panel
            // from 10 to 110 gets bounds from 10.5 to 109.5, and the line covers 10 to 11 and 109
            // to 110.
            p.bounds = panel.reduced (0.5f);
            p.owner = "viewer";
        }
        // JUCE keeps children in back to front order, so ascending indices keep the scene in paint
        // order.
        for (int i = 0; i < mViewer.getNumChildComponents(); ++i)
            visit (*mViewer.getChildComponent (i));
        // A plain return would copy the member. The move empties the builder, so one builder
        // serves one call.
        return std::move (mScene);
    }

private:
    // The returned reference points into mScene and may dangle once the next item makes the vector
    // grow, so callers finish with it before they add another.
    Item& add (const std::string& name, Rectangle<float> bounds, uint32_t fill)
    {
        Item item;
        item.name = name;
        item.bounds = bounds;
        item.fill = legibility::flat (fill);
        mScene.push_back (item);
        return mScene.back();
    }

    void addSoft (const std::string& name, Rectangle<float> bounds, uint32_t fill)
    {
        add (name, bounds, fill).soft = true;
    }

    // For a text the fill is the ink colour and the name is the text itself, which the tests
    // search for and the failure messages quote.
    Item& addText (const std::string& name, Rectangle<float> bounds, uint32_t colour)
    {
        Item& t = add (name, bounds, colour);
        t.text = true;
        return t;
    }

    Item& addStroke (const std::string& name, Rectangle<float> bounds, uint32_t colour, float width)
    {
        Item& s = add (name, bounds, 0);
        s.stroke = colour;
        s.strokeWidth = width;
        return s;
    }

    Rectangle<float> area (const Component& c, Rectangle<float> local) const
    {
        return mViewer.getLocalArea (&c, local);
    }

    // Adds what one component draws and then goes down into its children, so a parent lies under
    // them in the scene. A hidden component ends the walk there, as JUCE does not paint the
    // children of a hidden parent.
    void visit (const Component& c)
    {
        if (! c.isVisible())
            return;
        // The first matching type decides, and a component of no listed type adds nothing itself.
        // A labelled component adds just its label here; what it labels is reached below as a
        // child.
        if (const auto* block = dynamic_cast<const TKVTextBlock*> (&c))
            visitBlock (*block);
        else if (const auto* labelled = dynamic_cast<const TKVComponentWithLabelBase*> (&c))
            visitLabel (*labelled);
        else if (const auto* field = dynamic_cast<const TKVTextEditor*> (&c))
            visitField (*field);
        else if (const auto* button = dynamic_cast<const TKVTextButton*> (&c))
            visitButton (*button);
        else if (const auto* link = dynamic_cast<const TKVClickableLink*> (&c))
            visitLink (*link);
        for (int i = 0; i < c.getNumChildComponents(); ++i)
            visit (*c.getChildComponent (i));
    }

    void visitBlock (const TKVTextBlock& block)
    {
        const auto p = block.getPainter()->paragraph.load();
        if (p == nullptr || p->isEmpty() || ! p->isLaidOut())
            return;
        addText (p->getParagraph()->text(), area (block, linesOf (*p, 0, 0)), block.getFont().textColour);
    }

    void visitLabel (const TKVComponentWithLabelBase& labelled)
    {
        const auto& painter = *labelled.getPainter();
        const Rectangle<float> a = painter.labelArea.toFloat();
        // Shapes the text again with the painter's font, asks for its origin within the label area
        // and moves the text bounds there, so the item covers the text and not the whole label
        // area.
        const auto shapedIn = [&] (const std::string& text, const TKVFontSpec& spec) {
            TKVShapedText shaped;
            shaped.shape (text, spec);
            const SkPoint o = shaped.getDrawOrigin (a.getX(), a.getY(), a.getRight(), a.getBottom(), 1);
            addText (text, area (labelled, toRect (shaped.getBounds().makeOffset (o.fX, o.fY))), spec.textColour);
        };
        if (painter.optional)
            shapedIn ("Optional", TKVComponentWithLabelBase::Painter::optionalFont());
        shapedIn (painter.label, TKVComponentWithLabelBase::Painter::labelFont());
    }

    void visitField (const TKVTextEditor& field)
    {
        const bool focused = mState == State::focused;
        // The frame lies one unit inside the inset: a field of 200 by 40 with an inset of 4 gets a
        // frame from 5,5 that is 190 by 30.
        const auto frame = field.getLocalBounds().toFloat().reduced (float (field.getInset()) + 1.0f);
        const std::string name = "field at " + std::to_string (int (area (field, frame).getY()));
        uint32_t fill = legibility::over (field.findColour (TextEditor::backgroundColourId), 0xFF000000u);
        add (name, area (field, frame), field.findColour (TextEditor::backgroundColourId));
        const float outlineWidth = focused ? 2.0f : 1.0f;
        addStroke (name + " outline", area (field, frame),
                   field.findColour (focused ? TextEditor::focusedOutlineColourId : TextEditor::outlineColourId),
                   outlineWidth);

        // A field whose text is missing or not laid out ends here with its frame and outline only,
        // which is why show() rebuilds the text of the fields first.
        const auto& p = field.getParagraph();
        if (p == nullptr || p->isEmpty() || ! p->isLaidOut())
            return;
        // The visible part of the text, inside the outline: a longer text runs on under the
        // field's edge, as a field scrolls.
        const Rectangle<float> text =
            linesOf (*p, field.getTextX(), field.getTextY()).getIntersection (frame.reduced (outlineWidth));
        uint32_t colour = field.getShownColour();
        if (mState == State::selected && field.getText().isNotEmpty()) // a placeholder is never selected
        {
            // The highlight is drawn over the text: both are seen through it.
            const uint32_t highlight = field.findColour (TextEditor::highlightColourId);
            // The order matters: the text colour is blended with the old fill before the fill
            // itself changes. With a black fill, white text and a half transparent white
            // highlight, the text stays white while the fill turns mid grey, so the contrast
            // drops.
            colour = legibility::over (highlight, legibility::over (colour, fill));
            fill = legibility::over (highlight, fill);
            // The highlight reaches one unit beyond the lines. It is added before the text,
            // although the field paints it on top, because the blended colours already account for
            // that and the text must not count as covered.
            add (name + " selection", area (field, text.expanded (1.0f)), fill);
        }
        addText (p->getParagraph()->text(), area (field, text), colour);
    }

    void visitButton (const TKVTextButton& button)
    {
        const auto at = area (button, button.getLocalBounds().toFloat());
        const std::string name = "button at " + std::to_string (int (at.getX())) + ","
            + std::to_string (int (at.getY()));
        // The focused state passes true for both flags, hovered and focused. The call adds the
        // button's items to mScene itself and gives back the text item, or null when there is none
        // to rename.
        Item* text = legibility::addButton (mScene, button, name, mState == State::hovered || mState == State::focused,
                                            mState == State::focused,
                                            [&] (Rectangle<float> local) { return area (button, local); });
        if (text == nullptr)
            return;
        // This string cannot be read in a failure message, and TheSceneHoldsEveryTextOfTheDialog
        // looks for the name Dismiss.
        if (text->name == "\xee\xa4\x86")
            text->name = "Dismiss";
        if (&button == &mViewer.getDismissButton())
            text->owner = "viewer"; // it stands at the panel's corner, on its own square
    }

    void visitLink (const TKVClickableLink& link)
    {
        const auto text = link.getPainter()->text.load();
        if (text == nullptr)
            return;
        const TKVFontSpec spec = TKVClickableLink::Painter::font();
        TKVShapedText shaped;
        shaped.shape (*text, spec);
        const SkRect b = shaped.getBounds();
        // Centres the text by its bounds. For a link of 28 by 28 whose text bounds run from 1 to 9
        // across and from -11 to 1 down, x is 14 - 1 - 4 = 9, which puts the text at 10 to 18, and
        // y is 14 + 11 - 6 - 2 = 17, which puts it at 6 to 18, two units above the middle.
        const float x = float (link.getWidth()) / 2 - b.fLeft - b.width() / 2;
        const float y = float (link.getHeight()) / 2 - b.fTop - b.height() / 2 - 2;
        addText (*text, area (link, toRect (b.makeOffset (x, y))), spec.textColour);
        // A rectangle without height, which gets its thickness from the stroke width of 2. With
        // the numbers above it stands at 17 + 1 + 3 = 21.
        addStroke ("link underline", area (link, { x + b.fLeft, y + b.fBottom + 3, b.width(), 0.0f }), 0x55FFFFFFu,
                   2.0f);
    }

    const TKVModalViewer& mViewer;
    const State mState;
    std::vector<Item> mScene;
};

std::string join (const std::vector<std::string>& lines)
{
    return std::accumulate (lines.begin(), lines.end(), std::string(),
                            [] (std::string a, const std::string& b) { return a + b + "\n"; });
}

class DialogLegibility : public testing::Test
{
protected:
    // JUCE components need the GUI initialiser, so it is made before the first test and dropped
    // after the last, and not left to the destruction of statics.
    static void SetUpTestSuite() { gui = std::make_unique<ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }
    // The look and feel is shared between tests, so a dark theme left by checkAll would colour the
    // next one.
    void TearDown() override { TKVLookAndFeel::getShared()->setTheme (0); }

    // The dialog for what is shown, in a viewer as the editor shows it.
    struct Opened
    {
        std::unique_ptr<TKVModalViewer> viewer;
        std::shared_ptr<TKVPresetModal> dialog;
    };

    Opened show (Shown shown, const std::string& language, int width)
    {
        // The old controller was given a raw pointer to the old processor, so it goes first;
        // replacing the processor before it would leave that pointer dangling.
        controller.reset();
        processor = std::make_unique<presettest::Processor>();
        folders = std::make_unique<presettest::Folders>();
        folders->writeUser (userFile (language));
        controller = std::make_shared<TKVPresetController> (processor.get());
        folders->attach (*controller);
        controller->initialisePresetFiles();

        const int kind = shown == Shown::update ? TKVPresetModal::updateKind
            : shown == Shown::edit              ? TKVPresetModal::editKind
            : shown == Shown::remove            ? TKVPresetModal::deleteKind
            : shown == Shown::replace           ? TKVPresetModal::replaceKind
            : shown == Shown::deleteFailed      ? TKVPresetModal::deleteKind
                                                : TKVPresetModal::saveKind;
        auto request = makeDialogRequest (kind);
        // Set for every kind, since the factory refuses an update, edit, delete or replace request
        // whose uuid names no preset.
        request.settings[TKVPresetModal::uuidKey] = "u-1";
        if (kind == TKVPresetModal::replaceKind)
        {
            request.settings[TKVPresetModal::nameKey] = String::fromUTF8 (nameIn (language).c_str());
            request.settings[TKVPresetModal::noteKey] = String::fromUTF8 (noteIn (language).c_str());
            request.settings[TKVPresetModal::makeDefaultKey] = true;
        }
        const TKVPresetController::Values values { 1, 3.5f, 140, 90, 100, 120, -2, 1, 70, 2, 0, 0 };
        const String link ("https://www.quillmoor.com/mx-704/3.14.0?in=3.5&c=140&cl=90&t=120&out=-2");

        Opened s;
        if (shown == Shown::saveFailed || shown == Shown::deleteFailed || shown == Shown::fileBusy)
        {
            auto dialog = std::make_shared<MessageDialog> (controller, values, link, request, width);
            dialog->show (shown);
            s.dialog = dialog;
        }
        else
            s.dialog = createPresetModal (controller, values, link, request, width);
        // A refused request leaves the viewer null as well, so callers test the dialog before they
        // use the viewer.
        if (s.dialog == nullptr)
            return s;
        // Confirming with the name still empty puts the name-required error in the dialog instead
        // of saving.
        if (shown == Shown::saveNameRequired)
            s.dialog->confirm();
        if (auto* save = dynamic_cast<TKVPresetSaveModal*> (s.dialog.get());
            save != nullptr && shown == Shown::saveTyped)
        {
            save->getNameField().getEditor().insertTextAtCaret (String::fromUTF8 (nameIn (language).c_str()));
            save->getNoteField().getEditor().insertTextAtCaret (String::fromUTF8 (noteIn (language).c_str()));
        }
        s.viewer = std::make_unique<TKVModalViewer>();
        s.viewer->setBounds (0, 0, width, kHeight);
        s.viewer->getPainter()->sizeFactor.store (0.925f);
        s.viewer->setModalSettings (request);
        s.viewer->showContent (s.dialog);
        s.viewer->getDismissButton().setBounds (width - 32, 4, 28, 28);
        for (const auto& c : s.dialog->getFocusOrder())
            if (auto* field = dynamic_cast<TKVTextEditor*> (c.get()))
                field->rebuildText();
        return s;
    }

    std::vector<std::string> checkAll (Shown shown, const std::string& language, bool dark, int width)
    {
        // The theme goes first, so the dialog is created and laid out under it.
        TKVLookAndFeel::getShared()->setTheme (dark ? 1 : 0);
        const Opened s = show (shown, language, width);
        if (s.dialog == nullptr)
            return { std::string (shownName (shown)) + ", language " + language + ": no dialog" };
        std::vector<std::string> failures;
        for (State state : { State::normal, State::hovered, State::focused, State::selected })
        {
            // One scene serves both scales, as the scale is applied by the check and not by the
            // scene.
            const auto scene = SceneBuilder (*s.viewer, state).build();
            for (float scale : { 1.0f, 2.0f })
            {
                const std::string where = std::string (shownName (shown)) + ", language " + language + ", theme "
                    + (dark ? "dark" : "light") + ", state " + stateName (state) + ", "
                    + (width == kWidthOpen ? "pane open" : "pane closed") + ", scale " + std::to_string (int (scale));
                const auto found = legibility::check (scene, scale, where);
                failures.insert (failures.end(), found.begin(), found.end());
                ++views;
            }
        }
        return failures;
    }

    inline static std::unique_ptr<ScopedJuceInitialiser_GUI> gui;
    size_t views = 0;
    // Members are destroyed in reverse order, so the controller lets go before the processor it
    // points to and before the folders.
    std::unique_ptr<presettest::Folders> folders;
    std::unique_ptr<presettest::Processor> processor;
    std::shared_ptr<TKVPresetController> controller;
};
} // namespace

TEST_F (DialogLegibility, EveryDialogTextReadsOnItsPanelInEveryLanguageThemeStateAndScale)
{
    std::vector<std::string> failures;
    for (const Shown shown : everyShown)
        for (const auto& language : artwork::languageCodes)
            for (bool dark : { false, true })
                for (int width : { kWidthClosed, kWidthOpen })
                {
                    const auto found = checkAll (shown, language, dark, width);
                    failures.insert (failures.end(), found.begin(), found.end());
                }
    // Guards against a run that checks too little: 10 dialogs, 12 languages, 2 themes, 2 widths, 4
    // states and 2 scales make 3840 views. The 12 is written out, so a language added to the codes
    // has to be counted here too.
    EXPECT_EQ (views, everyShown.size() * 12 * 2 * 2 * 4 * 2);
    EXPECT_TRUE (failures.empty()) << failures.size() << " failures:\n" << join (failures);
}

// The scene holds what each dialog shows: its title, labels, field texts and buttons.
TEST_F (DialogLegibility, TheSceneHoldsEveryTextOfTheDialog)
{
    const Opened s = show (Shown::saveTyped, "ja", kWidthClosed);
    ASSERT_NE (s.dialog, nullptr);
    const auto scene = SceneBuilder (*s.viewer, State::normal).build();
    std::vector<std::string> texts;
    for (const auto& item : scene)
        if (item.text)
            texts.push_back (item.name);
    const std::vector<std::string> expected {
        "Create New Preset", "Preset Name", nameIn ("ja"), "Optional", "Notes",  noteIn ("ja"),
        "Make Default",      "Preset URL",  "?",           "Save",     "Cancel", "Dismiss"
    };
    for (const auto& e : expected)
        EXPECT_NE (std::find (texts.begin(), texts.end(), e), texts.end()) << e << " in:\n" << join (texts);
    const auto url = std::find_if (texts.begin(), texts.end(),
                                   [] (const std::string& t) { return t.rfind ("https://", 0) == 0; });
    EXPECT_NE (url, texts.end()) << "the settings link";
}

// A field made pale under its white text, and the help link moved into the field beside it: the
// check names the faint text and the link and the link text over each other, and nothing else.
TEST_F (DialogLegibility, TheCheckFindsAFaintFieldAndALinkOverAField)
{
    const Opened s = show (Shown::saveTyped, "en", kWidthClosed);
    ASSERT_NE (s.dialog, nullptr);
    auto& save = dynamic_cast<TKVPresetSaveModal&> (*s.dialog);
    // The scene reads the colours when it is built, so a change after show() still counts.
    save.getNameField().getEditor().getScaffold()->setColour (TextEditor::backgroundColourId, 0xFFF0F0F0u);
    Component* link = nullptr;
    for (const auto& item : s.dialog->getItems())
        if (dynamic_cast<TKVClickableLink*> (item.get()) != nullptr)
            link = item.get();
    ASSERT_NE (link, nullptr);
    link->setBounds (link->getBounds().translated (-60, 0));
    const auto failures = legibility::check (SceneBuilder (*s.viewer, State::normal).build(), 1.0f, "test");
    ASSERT_EQ (failures.size(), 3u) << join (failures);
    // White on 0xF0F0F0 has a contrast ratio of about 1.14 by the usual formula; matching up to
    // the point leaves the decimals open but would not accept 11 or more.
    EXPECT_NE (failures[0].find ("\"" + nameIn ("en") + "\" has contrast 1."), std::string::npos) << failures[0];
    EXPECT_NE (failures[1].find ("\"https://www.quillmoor.com/"), std::string::npos) << failures[1];
    EXPECT_NE (failures[1].find ("is covered by \"?\""), std::string::npos) << failures[1];
    EXPECT_NE (failures[2].find ("\"?\" overlaps \"https://www.quillmoor.com/"), std::string::npos) << failures[2];
}
