// Real JUCE popup menus and tooltips in the shared look and feel, in desktop windows under Xvfb:
// pictures of the windows as JUCE paints them, and mouse sequences through their peers; an
// indexed control's popup list among them.
#include "support/DesktopFixture.h"
#include "tests/ui/toolkit/ControlTestSupport.h"
#include "support/TKVTextTestSupport.h"
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/controls/TKVIndexedControl.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/look/TKVDrawableCustomComponent.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"
#include "ui/toolkit/look/TKVPopupMenu.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace juce
{
// With true it returns false at once when nothing is queued, which tells pump() to sleep instead
// of blocking.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // JUCE's own loop step
}

using namespace juce;

namespace
{
// Texts in one language, held as UTF-8 bytes, so they go through String::fromUTF8 before JUCE
// draws them. The name ends up in picture file names and in gtest case names, so it must be unique
// and made of letters, digits or underscores.
struct Script
{
    const char* name;
    const char* title;
    const char* item;
    const char* tip;
};
// The English entry has to stay first: the hover and press tests and themesAndScales() pick it by
// index 0.
const Script scripts[] = {
    { "english", "Presets", "Load Preset", "Drag up or down to change the value" },
    { "hebrew", "\xd7\x94\xd7\x92\xd7\x93\xd7\xa8\xd7\x95\xd7\xaa", // הגדרות
      "\xd7\x98\xd7\xa2\xd7\x99\xd7\xa0\xd7\xaa \xd7\x94\xd7\x92\xd7\x93\xd7\xa8\xd7\x94", // טעינת הגדרה
      "\xd7\x92\xd7\xa8\xd7\x95\xd7\xa8 \xd7\x9c\xd7\x9e\xd7\xa2\xd7\x9c\xd7\x94 \xd7\x90\xd7\x95 "
      "\xd7\x9c\xd7\x9e\xd7\x98\xd7\x94" }, // גרור למעלה או למטה
    { "japanese", "\xe3\x83\x97\xe3\x83\xaa\xe3\x82\xbb\xe3\x83\x83\xe3\x83\x88", // プリセット
      "\xe3\x83\x97\xe3\x83\xaa\xe3\x82\xbb\xe3\x83\x83\xe3\x83\x88\xe3\x82\x92\xe8\xaa\xad\xe3\x81\xbf\xe8\xbe\xbc\xe3"
      "\x82\x80", // プリセットを読み込む
      "\xe4\xb8\x8a\xe4\xb8\x8b\xe3\x81\xab\xe3\x83\x89\xe3\x83\xa9\xe3\x83\x83\xe3\x82\xb0\xe3\x81\x97\xe3\x81\xa6\xe5"
      "\xa4\x89\xe6\x9b\xb4" }, // 上下にドラッグして変更
};

// One picture to take: script is an index into scripts, theme is 0 for light and 1 for dark, and
// scale multiplies the pixel size.
struct Param
{
    size_t script;
    int theme;
    int scale;
};

// Builds the name shared by a golden picture and its test case: "menu" with script 1, theme 1 and
// scale 2 gives menu_hebrew_dark_x2.
std::string nameOf (const char* what, const Param& p)
{
    return std::string (what) + "_" + scripts[p.script].name + (p.theme == 1 ? "_dark" : "_light") + "_x"
        + std::to_string (p.scale);
}

// Crosses 3 scripts, 2 themes and 2 scales into 12 cases.
std::vector<Param> params()
{
    std::vector<Param> v;
    for (size_t s = 0; s < std::size (scripts); ++s)
        for (int theme : { 0, 1 })
            for (int scale : { 1, 2 })
                v.push_back ({ s, theme, scale });
    return v;
}

// A live display hosted in a menu item: a filled box.
struct Swatch : Component
{
    Swatch() { setSize (90, 22); }
    void paint (Graphics& g) override
    {
        // In the swatch's own coordinates the box covers x 8 to 81 and y 5 to 16; the border
        // around it stays unpainted, so the item's highlight can show there.
        g.setColour (Colour (0xff19b05f));
        g.fillRect (getLocalBounds().reduced (8, 5));
    }
};

// Compares a picture with its stored PNG, or rewrites the PNG when an update is requested. On a
// mismatch the picture is saved as name.actual.png in the binary directory. The fatal checks end
// only this function, so a calling test runs on after them.
void expectImageMatchesGolden (const Image& picture, const std::string& name, int tolerance = 3)
{
    const Image image = picture.convertedToFormat (Image::ARGB); // opaque windows snapshot as RGB
    const int w = image.getWidth(), h = image.getHeight();
    std::vector<uint32_t> got (size_t (w) * size_t (h));
    {
        const Image::BitmapData data (image, Image::BitmapData::readOnly);
        // Copied row by row because a JUCE image line may be longer in memory than w * 4 bytes,
        // while got is tightly packed.
        for (int y = 0; y < h; ++y)
            std::memcpy (&got[size_t (y) * size_t (w)], data.getLinePointer (y), size_t (w) * 4);
    }
    const std::string path = sktest::sourcePath ("tests/ui/toolkit/golden/" + name + ".png");
    if (golden::updateRequested())
    {
        golden::savePng (path, got, w, h);
        // An update run compares nothing, so it passes whatever was drawn.
        return;
    }
    std::vector<uint32_t> want;
    int ww = 0, wh = 0;
    ASSERT_TRUE (golden::loadPng (path, want, ww, wh)) << path;
    const std::string actual = std::string (qmrtest::binaryDir()) + "/" + name + ".actual.png";
    // Sizes are settled first, since compare() is given just the two pixel buffers and could not
    // tell 20 x 10 from 10 x 20.
    if (ww != w || wh != h)
    {
        golden::savePng (actual, got, w, h);
        FAIL() << name << ": size " << w << "x" << h << ", golden " << ww << "x" << wh;
    }
    const auto d = golden::compare (want, got, tolerance);
    if (d.bad > 0)
        golden::savePng (actual, got, w, h);
    EXPECT_EQ (d.bad, 0) << name << ": worst channel difference " << d.worst;
}

// Gives each test a focused host window, a message loop it steps by hand and mouse input sent
// through a window's peer. A test opens a menu with open() or openWith(), aims with move() or
// click(), lets JUCE react in pump(), and then looks at lostForeground to tell a real result from
// a menu closed by a focus change.
class DesktopFixture : public qmrtest::DesktopFixture
{
protected:
    // Menus close when the process loses the foreground: a focused window of ours keeps it.
    void SetUp() override
    {
        host.setWantsKeyboardFocus (true);
        showOnDesktop (host, { 600, 400, 200, 100 });
        host.toFront (true);
        Desktop::setMousePosition ({ 1900, 1060 }); // away from any menu
        refocus();
    }

    void TearDown() override
    {
        // The menus are dismissed and the loop is run while the host and the look and feel are
        // still in place. The scale factor and the theme belong to shared objects, so without the
        // resets they would carry over into the next test.
        PopupMenu::dismissAllActiveMenus();
        pump (50);
        Desktop::getInstance().setGlobalScaleFactor (1.0f);
        laf->setTheme (2);
        host.removeFromDesktop();
    }

    // Runs the message loop; notes when the process lost the foreground (another test process
    // on the same display took the focus), which closes JUCE's menus by itself.
    void pump (int ms)
    {
        const auto end = Time::getMillisecondCounter() + uint32 (ms);
        while (Time::getMillisecondCounter() < end)
        {
            // Sleeps only when the queue is empty, so waiting messages are handled without a pause
            // and an idle wait does not spin.
            if (! dispatchNextMessageOnSystemQueue (true))
                Thread::sleep (2);
            // Once true it stays true, even if the focus comes back, because a menu may have
            // closed in between; only refocus() clears it.
            lostForeground = lostForeground || ! Process::isForegroundProcess();
        }
    }

    void refocus()
    {
        host.toFront (true);
        host.grabKeyboardFocus();
        pump (50);
        // Cleared after the pump, as the focus may arrive only while messages run and pump() would
        // have noted the time before that as a loss.
        lostForeground = false;
    }

    // Shows the menu and returns its window; tries again when the focus was taken meanwhile.
    Component* open (const std::function<PopupMenu()>& make)
    {
        // The menu is built anew on each attempt, so pointers that make() hands out belong to the
        // latest one. The call returns at once; the window appears while openWith() pumps.
        return openWith ([&make] {
            make().showMenuAsync (PopupMenu::Options().withTargetScreenArea ({ 40, 40, 1, 1 }));
        });
    }

    // The same for a menu that show opens.
    Component* openWith (const std::function<void()>& show)
    {
        // Five attempts at most, then nullptr, which callers have to check. Each attempt takes the
        // focus, counts the windows, shows the menu and accepts the new window only if the focus
        // was held throughout.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            refocus();
            // Counted after refocus() and right before show(), so that a window left from a failed
            // attempt is not taken for the new one.
            const int before = Desktop::getInstance().getNumComponents();
            show();
            pump (300);
            if (auto* window = newWindow (before); window != nullptr && ! lostForeground)
            {
                // Kept on success for menuWindows(), with which tests later ask how many windows
                // are still open beyond this count.
                windowsBefore = before;
                return window;
            }
            PopupMenu::dismissAllActiveMenus();
            pump (50);
        }
        return nullptr;
    }

    // The newest desktop window that is none of those present before.
    static Component* newWindow (int before)
    {
        auto& desktop = Desktop::getInstance();
        // The last entry is used only if the list has grown; otherwise it could be the host window
        // itself.
        return desktop.getNumComponents() > before ? desktop.getComponent (desktop.getNumComponents() - 1) : nullptr;
    }

    static int menuWindows (int before) { return Desktop::getInstance().getNumComponents() - before; }

    // The X pointer moves too: JUCE's menus poll it for the item under the mouse.
    void move (ComponentPeer* peer, Point<float> p)
    {
        // The point is in the window's coordinates, as the peer expects it, while the pointer
        // position is global, hence the conversion.
        Desktop::setMousePosition (peer->getComponent().localPointToGlobal (p).roundToInt());
        // Event times must keep rising. From 10000, a click() moves at 10100, presses at 10101,
        // releases at 10102 and leaves time at 10102.
        time += 100;
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, ModifierKeys(), 0.0f, 0.0f, time);
    }

    void click (ComponentPeer* peer, Point<float> p)
    {
        // The move comes first so that the component under the point is already the one under the
        // mouse when the press arrives.
        move (peer, p);
        const auto down = ModifierKeys().withFlags (ModifierKeys::leftButtonModifier);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, down, 0.5f, 0.0f, time + 1);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, ModifierKeys(), 0.0f, 0.0f, time + 2);
        time += 2;
    }

    // A click with the button state set as X events set it: JUCE's menus trigger a plain item
    // on the release that follows a press they saw held.
    void clickHeld (ComponentPeer* peer, Point<float> p)
    {
        // Set before the move, so that a menu polling the button state during the whole press
        // finds it held.
        ModifierKeys::currentModifiers = ModifierKeys().withFlags (ModifierKeys::leftButtonModifier);
        move (peer, p);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, ModifierKeys::currentModifiers, 0.5f, 0.0f,
                                time + 1);
        // Cleared before the release is sent, or the menu would still see a held button. The state
        // is global too and would otherwise reach later tests.
        ModifierKeys::currentModifiers = ModifierKeys();
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, ModifierKeys(), 0.0f, 0.0f, time + 2);
        time += 2;
    }

    // One instance is shared by the tests, so a theme set through it outlives a single test until
    // TearDown() puts it back.
    std::shared_ptr<TKVLookAndFeel> laf = TKVLookAndFeel::getShared();
    Component host;
    bool lostForeground = false;
    int windowsBefore = 0;
    // The starting value has no meaning of its own; only the growing differences between events
    // count.
    int64 time = 10000;
};

// Builds a menu with one of each kind of entry: header, ticked, disabled and plain items, submenu,
// drawn item, separator and hosted component. If custom is not null it receives the hosted item,
// which the menu owns, so the pointer is good only while that item lives.
PopupMenu makeMenu (const Script& s, TKVPopupMenu::CustomComponent** custom, int dismissDelay)
{
    // Filled before it is added below, because addSubMenu() takes the menu by value and would miss
    // later entries.
    PopupMenu languages;
    languages.addItem (11, "English", true, true);
    languages.addItem (12, "Deutsch");

    PopupMenu menu;
    TKVPopupMenu::addHeader (menu, String::fromUTF8 (s.title));
    // The two flags are enabled and ticked; the next item passes false for enabled, so the
    // pictures cover both states.
    menu.addItem (1, "Undo", true, true);
    menu.addItem (2, "Redo", false);
    menu.addItem (3, String::fromUTF8 (s.item));
    menu.addSubMenu ("Language", languages);
    menu.addItem (4, "Preferences");
    menu.addItem (5, "User Manual");
    {
        // An item drawn from two drawings: a bar, accent-coloured when highlighted.
        const auto bar = [] (uint32_t colour) {
            TKDrawing drawing;
            TKDrawingItem box;
            box.bounds = { 0.0f, 4.0f, 60.0f, 12.0f };
            box.path.addRoundRect (SkRect::MakeXYWH (0.0f, 4.0f, 60.0f, 12.0f), 3.0f, 3.0f);
            box.fillColour = colour;
            drawing.items.push_back (box);
            return drawing;
        };
        PopupMenu::Item item ("Bar");
        item.itemID = 7;
        item.isTicked = true;
        // The two drawings differ only in fill colour, grey for the normal state and green for the
        // highlighted one.
        menu.addCustomItem (7, std::make_unique<TKVDrawableCustomComponent> (item, bar (0xff808080), bar (0xff19b05f)));
    }
    menu.addSeparator();
    auto hosted = std::make_unique<TKVPopupMenu::CustomComponent> (std::make_unique<Swatch>(), dismissDelay);
    // The address is taken before the move, which leaves the unique_ptr empty.
    if (custom != nullptr)
        *custom = hosted.get();
    menu.addCustomItem (6, std::move (hosted));
    return menu;
}
} // namespace

// Joins the desktop fixture with the picture parameters; each of the 12 cases runs both tests
// below.
class MenuGolden : public DesktopFixture, public testing::WithParamInterface<Param>
{
};

TEST_P (MenuGolden, MenuWindowAsJucePaintsIt)
{
    const Param p = GetParam();
    // Theme and scale are set before the menu opens, since its window is laid out and painted with
    // the values in force.
    laf->setTheme (p.theme);
    Desktop::getInstance().setGlobalScaleFactor (float (p.scale));
    Component* const window = open ([&] { return makeMenu (scripts[p.script], nullptr, 0); });
    ASSERT_NE (window, nullptr) << "the menu opened";
    EXPECT_EQ (&window->getLookAndFeel(), laf.get()) << "drawn by the shared look and feel";
    // The snapshot is scaled by the same factor, so an x2 picture has twice the width and height
    // in pixels of the window's logical size.
    const auto picture = window->createComponentSnapshot (window->getLocalBounds(), true, float (p.scale));
    expectImageMatchesGolden (picture, nameOf ("menu", p));
}

TEST_P (MenuGolden, TooltipAsJucePaintsIt)
{
    const Param p = GetParam();
    laf->setTheme (p.theme);
    // No window is opened here: the look and feel is asked for the size it would give the tip on a
    // 1920 x 1080 area, and the position is not used.
    const auto bounds = laf->getTooltipBounds (String::fromUTF8 (scripts[p.script].tip), { 100, 100 },
                                               { 0, 0, 1920, 1080 });
    Image picture (Image::ARGB, bounds.getWidth() * p.scale, bounds.getHeight() * p.scale, true);
    {
        Graphics g (picture);
        // The image is in scaled pixels while drawTooltip() gets the logical size, so the
        // transform has to be in place before it draws.
        g.addTransform (AffineTransform::scale (float (p.scale)));
        laf->drawTooltip (g, String::fromUTF8 (scripts[p.script].tip), bounds.getWidth(), bounds.getHeight());
    }
    expectImageMatchesGolden (picture, nameOf ("tooltip", p));
}

// nameOf() yields, for instance, p_english_light_x1; dropping the first two characters leaves
// english_light_x1 as the case name.
INSTANTIATE_TEST_SUITE_P (Pictures, MenuGolden, testing::ValuesIn (params()),
                          [] (const testing::TestParamInfo<Param>& tp) { return nameOf ("p", tp.param).substr (2); });

// VU Meter Mode on the focused window, with "GR" chosen; its list opens as a press on the box
// opens it.
class IndexedList : public DesktopFixture
{
protected:
    void SetUp() override
    {
        DesktopFixture::SetUp();
        parameter->addListener (&recorder);
        // Starts from 1, "GR", so that choosing "DRIVE", which is 0, is a visible change of value.
        parameter->setValueNotifyingHost (convertTo0to1 (7, 1.0f));
        vu.setBounds (vu.description.bounds.withPosition (10.0f, 10.0f).getSmallestIntegerContainer());
        host.addAndMakeVisible (vu);
    }
    void TearDown() override
    {
        // A list still open is closed and its messages are run before the control leaves the host.
        PopupMenu::dismissAllActiveMenus();
        pump (50);
        host.removeChildComponent (&vu);
        DesktopFixture::TearDown();
        // Checked last, so that a gesture ended while the list was closing is counted as well.
        EXPECT_EQ (recorder.begins, recorder.ends) << "host gestures balance";
    }

    // The editor's push of the value and the display settings, then the list's window.
    Component* openList (int theme)
    {
        // The control gets its value and its settings first and is updated from them before the
        // list opens, so that the list matches the parameter and the theme. The lambda may run
        // again on a retry, with the same state.
        vu.value.store (parameter->getValue());
        vu.setDisplaySettings ({ TKVLanguage::English, theme, true });
        vu.updateFrame (true);
        return openWith ([this] { vu.showPopup(); });
    }

    // Declared before the control, which holds a reference to it, so it is built earlier and
    // destroyed later.
    std::unique_ptr<TKVAudioParameter> parameter = controltest::makeParameter (7);
    TKVIndexedControl vu { *parameter, 7u };
    controltest::Recorder recorder;
};

class IndexedListGolden : public IndexedList, public testing::WithParamInterface<Param>
{
};

TEST_P (IndexedListGolden, ListWindowAsJucePaintsIt)
{
    const Param p = GetParam();
    laf->setTheme (p.theme);
    Desktop::getInstance().setGlobalScaleFactor (float (p.scale));
    // The theme is passed on as well: the call above sets the look and feel's, and openList() sets
    // the control's own display settings.
    Component* const window = openList (p.theme);
    ASSERT_NE (window, nullptr) << "the list opened";
    EXPECT_TRUE (vu.popupOpen);
    EXPECT_EQ (&window->getLookAndFeel(), laf.get()) << "drawn by the shared look and feel";
    const auto picture = window->createComponentSnapshot (window->getLocalBounds(), true, float (p.scale));
    expectImageMatchesGolden (picture, nameOf ("vu_mode_list", p));
}

// The list's texts are the same in every language.
std::vector<Param> themesAndScales()
{
    // Script 0 alone gives 4 cases; the word english still appears in their names.
    std::vector<Param> v;
    for (int theme : { 0, 1 })
        for (int scale : { 1, 2 })
            v.push_back ({ 0, theme, scale });
    return v;
}

INSTANTIATE_TEST_SUITE_P (Pictures, IndexedListGolden, testing::ValuesIn (themesAndScales()),
                          [] (const testing::TestParamInfo<Param>& tp) { return nameOf ("p", tp.param).substr (2); });

// A press and release on "DRIVE" in the list's window, through its peer.
TEST_F (IndexedList, AClickInTheListWindowChoosesTheItem)
{
    bool chosen = false;
    for (int attempt = 0; attempt < 5 && ! chosen; ++attempt)
    {
        // pump() can let JUCE delete the window; the safe pointer then turns null instead of
        // dangling.
        const Component::SafePointer<Component> window (openList (0));
        ASSERT_NE (window, nullptr) << "the list opened";
        ASSERT_EQ (window->getNumChildComponents(), 3) << "one item for each mode";
        auto* drive = window->getChildComponent (0);
        // Converted to the window's coordinates, because the events go to the window's peer and
        // not to the item.
        const auto centre = window->getLocalPoint (drive, drive->getLocalBounds().getCentre().toFloat());
        // The mouse rests on the item for a while before the press, so the menu has time to notice
        // it there.
        move (window->getPeer(), centre);
        pump (100);
        // The list closes when another test process takes the focus.
        const bool clicked = window != nullptr;
        if (clicked)
        {
            clickHeld (window->getPeer(), centre);
            pump (200);
        }
        // A closed list alone proves nothing, as a focus change closes it too. The attempt counts
        // only if the click was sent and the focus was held as well.
        chosen = clicked && ! lostForeground && ! vu.popupOpen;
        if (! chosen)
        {
            std::printf ("List attempt %d: the list closed or lost the focus before the click, opened again\n",
                         attempt + 1);
            PopupMenu::dismissAllActiveMenus();
            pump (100);
            // Puts "GR" back, because the failed attempt may already have chosen "DRIVE", and the
            // next one should begin from the same value.
            parameter->setValueNotifyingHost (convertTo0to1 (7, 1.0f));
        }
    }
    ASSERT_TRUE (chosen) << "the click closed the list";
    EXPECT_FLOAT_EQ (convertFrom0to1AndSnap (7, parameter->getValue()), 0.0f) << "DRIVE";
    EXPECT_EQ (menuWindows (windowsBefore), 0);
    EXPECT_EQ (vu.openPopups, 0);
    // At least one rather than exactly one: an attempt that chose the item but lost the focus is
    // repeated and adds another gesture.
    EXPECT_GE (recorder.begins, 1) << "the choice is one host gesture";
}

TEST_F (DesktopFixture, HoverHighlightsTheHostedItem)
{
    // Another test process that takes the focus closes the menu, and its items with it: the
    // menu is then opened again.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        TKVPopupMenu::CustomComponent* hosted = nullptr;
        Component* const opened = open ([&] { return makeMenu (scripts[0], &hosted, 0); });
        ASSERT_NE (opened, nullptr);
        ASSERT_NE (hosted, nullptr);
        // Both are watched, since closing the menu deletes the window and the hosted item while
        // messages run.
        const Component::SafePointer<Component> window (opened);
        const Component::SafePointer<TKVPopupMenu::CustomComponent> custom (hosted);
        EXPECT_FALSE (custom->isItemHighlighted());

        const auto centre = window->getLocalPoint (custom, custom->getLocalBounds().getCentre().toFloat());
        // The pointer first stops 20 pixels above the centre and then goes to it, so the menu sees
        // a movement onto the item and not just a pointer at rest.
        move (window->getPeer(), centre.translated (0.0f, -20.0f));
        pump (100);
        if (window != nullptr)
        {
            move (window->getPeer(), centre);
            pump (300);
        }
        // Has to come before the expectations: after a focus change the pointers may be null, and
        // a missing highlight would say nothing about the item.
        if (window == nullptr || custom == nullptr || lostForeground)
        {
            std::printf ("Hover attempt %d: the menu closed as another window took the focus, opened again\n",
                         attempt + 1);
            PopupMenu::dismissAllActiveMenus();
            pump (50);
            continue;
        }
        EXPECT_TRUE (custom->isItemHighlighted());

        // The highlight is the palette's, one pixel in from the edges; the swatch paints on top.
        const auto shot = custom->createComponentSnapshot (custom->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (shot.getPixelAt (0, 0).getARGB(), 0u) << "outside the inset";
        const auto want = Colour (0x4C3388FFu);
        const auto got = shot.getPixelAt (3, 3);
        // The image stores colours multiplied by alpha, which costs precision: at alpha 76, red 51
        // is stored as 15 and reads back as about 50. Hence the small tolerances.
        EXPECT_NEAR (got.getAlpha(), want.getAlpha(), 1);
        EXPECT_NEAR (got.getRed(), want.getRed(), 2);
        EXPECT_NEAR (got.getBlue(), want.getBlue(), 2);
        EXPECT_EQ (shot.getPixelAt (45, 11).getARGB(), 0xff19b05fu) << "the hosted component on top";
        return;
    }
    // Reached only if every attempt ended in the retry branch, as a finished check returns from
    // the test.
    FAIL() << "the menu stayed open in none of five attempts";
}

TEST_F (DesktopFixture, APressOnAHostedItemClosesTheMenusAfterItsDelay)
{
    struct Case
    {
        int delay;
        bool openAfterDelay;
    };
    // The menu is counted at about 150 ms and 650 ms after the press. A delay of 400 falls between
    // the two, so the window is there first and gone later; with a delay of 0 it stays at both.
    for (const Case c : { Case { 400, false }, Case { 0, true } })
    {
        // -1 matches neither expected count, so a value that was never measured cannot pass.
        int beforeDelay = -1, afterDelay = -1;
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            TKVPopupMenu::CustomComponent* custom = nullptr;
            Component* const window = open ([&] { return makeMenu (scripts[0], &custom, c.delay); });
            ASSERT_NE (window, nullptr);
            // On the item beside the hosted component, which takes its own presses.
            ASSERT_GT (custom->getWidth() - 4, custom->getHosted()->getRight());
            const auto spot = window->getLocalPoint (
                custom, Point<float> (float (custom->getWidth() - 4), float (custom->getHeight() / 2)));
            click (window->getPeer(), spot);
            pump (150);
            beforeDelay = menuWindows (windowsBefore);
            pump (500);
            afterDelay = menuWindows (windowsBefore);
            // With a delay of 0 the menu is still open here and would otherwise be counted among
            // the windows of the next case.
            PopupMenu::dismissAllActiveMenus();
            pump (100);
            // The counts of an undisturbed attempt stand; after five disturbed ones the last
            // counts are judged as they are.
            if (! lostForeground)
                break;
        }
        EXPECT_EQ (beforeDelay, 1) << "delay " << c.delay << ": still open before the delay";
        EXPECT_EQ (afterDelay, c.openAfterDelay ? 1 : 0) << "delay " << c.delay;
    }
}

// Paints the same header twice, under a plain JUCE look and feel and under the shared one, and
// looks for a pixel that is not fully transparent.
TEST_F (DesktopFixture, HeaderDrawsOnlyUnderTheSharedLookAndFeel)
{
    TKVPopupMenu::Header header ("Presets");
    header.setSize (120, 24);
    LookAndFeel_V4 other;
    header.setLookAndFeel (&other);
    const auto blank = header.createComponentSnapshot (header.getLocalBounds(), true, 1.0f);
    bool anyInk = false;
    for (int y = 0; y < blank.getHeight(); ++y)
        for (int x = 0; x < blank.getWidth(); ++x)
            anyInk = anyInk || blank.getPixelAt (x, y).getAlpha() != 0;
    EXPECT_FALSE (anyInk);

    header.setLookAndFeel (laf.get());
    const auto drawn = header.createComponentSnapshot (header.getLocalBounds(), true, 1.0f);
    anyInk = false;
    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x)
            anyInk = anyInk || drawn.getPixelAt (x, y).getAlpha() != 0;
    EXPECT_TRUE (anyInk);
    // Detaches the header before it and the look and feel it refers to go out of scope.
    header.setLookAndFeel (nullptr);
}

// window -> editor (wants focus) -> control (focused); a component outside any editor.
TEST_F (DesktopFixture, FocusGoesBackToTheEditor)
{
    toolkittest::Processor processor;
    Component window;
    toolkittest::Editor editor (processor);
    Component control, outsider;
    // The editor is left out, since whether it wants the focus is what the steps below vary.
    for (auto* c : { &control, &outsider })
        c->setWantsKeyboardFocus (true);
    window.setBounds (100, 100, 300, 200);
    window.addAndMakeVisible (editor);
    window.addAndMakeVisible (outsider);
    editor.setBounds (0, 0, 200, 200);
    outsider.setBounds (220, 20, 40, 40);
    editor.addAndMakeVisible (control);
    control.setBounds (20, 20, 50, 50);
    // A component can hold the keyboard focus only while it is showing, so the window goes on the
    // desktop and the loop runs before any grab.
    window.addToDesktop (0);
    window.setVisible (true);
    pump (100);

    outsider.grabKeyboardFocus();
    TKVHelpers::focusParentEditor (&outsider);
    EXPECT_TRUE (outsider.hasKeyboardFocus (false)) << "outside any editor: nothing happens";

    editor.setWantsKeyboardFocus (true);
    control.grabKeyboardFocus();
    ASSERT_TRUE (control.hasKeyboardFocus (false));
    TKVHelpers::focusParentEditor (&control);
    EXPECT_TRUE (editor.hasKeyboardFocus (false)) << "an editor that wants focus takes it";

    // The editor no longer wants the focus, so the expected outcome is that no component has it.
    editor.setWantsKeyboardFocus (false);
    control.grabKeyboardFocus();
    TKVHelpers::focusParentEditor (&control);
    EXPECT_EQ (Component::getCurrentlyFocusedComponent(), nullptr) << "else the focused one lets go";

    editor.setWantsKeyboardFocus (true);
    editor.setEnabled (false);
    control.setEnabled (true);
    // The focus is moved outside the editor first, so the last check shows whether the call would
    // bring it in.
    outsider.grabKeyboardFocus();
    TKVHelpers::focusParentEditor (&control);
    EXPECT_FALSE (editor.hasKeyboardFocus (false)) << "a disabled editor takes no focus";
    window.removeFromDesktop();
}

// A display of scale 1.5 (JUCE's global scale; Xvfb reports 1) and a zoom of 1.2.
TEST_F (DesktopFixture, DisplayScaleCountsTheZoomOfAncestors)
{
    Desktop::getInstance().setGlobalScaleFactor (1.5f);
    Component window, zoomed, child;
    window.setBounds (100, 100, 400, 300);
    window.addAndMakeVisible (zoomed);
    zoomed.setBounds (0, 0, 300, 200);
    // The zoom sits on the parent, so the child's scale is right only if the transforms of its
    // ancestors are counted: 1.5 x 1.2 = 1.8.
    zoomed.setTransform (AffineTransform::scale (1.2f));
    zoomed.addAndMakeVisible (child);
    // A width of 101 makes the rounding show: 101 x 1.8 = 181.8 goes up to 182, giving about
    // 1.802, whereas 100 would give 180 with nothing to round.
    child.setBounds (10, 10, 101, 50);
    window.addToDesktop (0);
    window.setVisible (true);
    pump (100);
    const float s = float (Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale);
    // The numbers expected below rest on this scale, so the test stops here if it is not in force.
    ASSERT_FLOAT_EQ (s, 1.5f) << "JUCE's global scale counts as the display's";
    EXPECT_FLOAT_EQ (TKVHelpers::getDisplayScale (&child), 182.0f / 101.0f) << "ceil (101 x 1.8) / 101";
    const float w = float (window.getWidth());
    // The window is outside the zoomed component, so only the display's 1.5 applies to it.
    EXPECT_FLOAT_EQ (TKVHelpers::getDisplayScale (&window), std::ceil (w * 1.5f) / w);
    child.setSize (0, 50);
    EXPECT_EQ (TKVHelpers::getDisplayScale (&child), 0.0f) << "width 0 gives 0, not a division by zero";
    window.removeFromDesktop();
    EXPECT_EQ (TKVHelpers::getDisplayScale (&child), 0.0f) << "off screen";
}

// JUCE's own tooltip window: placed by the look and feel (flipped at the screen's edges) and
// painted as the tooltip pictures show.
TEST_F (DesktopFixture, TooltipWindowPlacedAndPaintedByTheLookAndFeel)
{
    laf->setTheme (0);
    const String text ("Drag up or down to change the value");
    const auto screen = Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    struct Case
    {
        Point<int> at;
        bool left, above;
    };
    // The first point has room on both sides; the others lie 5 pixels from the right and the
    // bottom edge, so the tip must open to the left or above.
    for (const Case c : { Case { { 100, 100 }, false, false }, Case { { screen.getRight() - 5, 100 }, true, false },
                          Case { { 100, screen.getBottom() - 5 }, false, true } })
    {
        // Checked before the message loop runs: JUCE's tooltip timer hides a tip whenever another
        // process on the display holds the focus.
        TooltipWindow tip (nullptr, 0);
        // Shown directly, without waiting for a mouse to hover over a component.
        tip.displayTip (c.at, text);
        ASSERT_TRUE (tip.isOnDesktop());
        // The window must sit exactly where the look and feel puts it for the same text, point and
        // screen area.
        EXPECT_EQ (tip.getBounds(), laf->getTooltipBounds (text, c.at, screen));
        EXPECT_EQ (tip.getX() < c.at.x, c.left) << c.at.toString();
        EXPECT_EQ (tip.getY() < c.at.y, c.above) << c.at.toString();
        // One picture is enough, as the cases differ in position only. It is the same golden file
        // that the tooltip picture test uses for English, light, x1.
        if (! c.left && ! c.above)
            expectImageMatchesGolden (tip.createComponentSnapshot (tip.getLocalBounds(), true, 1.0f),
                                      "tooltip_english_light_x1");
        tip.hideTip();
    }
}
