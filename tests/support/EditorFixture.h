#pragma once
// The editor fixture of the UI tests, on the GL fixture: isolated preset folders for the suite,
// and for each test an isolated preferences store and the editor's dark-mode seam; and the parts
// of an editor the tests read most, by name. Link qmr_test_editor and label the test GUI.
// Message thread, except where a test reads on the render thread what that thread owns.
#include "support/GLFixture.h"
#include "ui/editor/TKVAudioProcessorEditor.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace proctest
{
struct IsolatedFolders;
}

namespace qmrtest
{
class EditorFixture : public GLFixture
{
public:
    using Editor = juce::TKVAudioProcessorEditor;

    // The parameter controls in parameter order, and one of them.
    static const std::vector<std::shared_ptr<juce::TKVControl>>& controlsOf (const Editor& e) { return e.mControls; }
    static juce::TKVControl& controlAt (const Editor& e, size_t index) { return *e.mControls.at (index); }
    // The layout-sized parent of everything the editor shows.
    static juce::TKVMetaComponent& contentOf (Editor& e) { return e.mContent; }
    static const juce::TKVMetaComponent& contentOf (const Editor& e) { return e.mContent; }
    static TKVSketchPublic& sketchOf (Editor& e) { return e.mSketch; }
    static juce::TKVModalViewer& modalViewerOf (const Editor& e) { return *e.mModalViewer; }
    static juce::TKVMainToolbar& mainToolbarOf (const Editor& e) { return *e.mMainToolbar; }
    static juce::TKVBannerToolbar& bannerToolbarOf (const Editor& e) { return *e.mBannerToolbar; }
    static juce::TKVPresetView& presetViewOf (const Editor& e) { return *e.mPresetView; }
    static juce::TKVHUDControl& hudOf (const Editor& e) { return *e.mHUD; }
    // The audio and render threads' load meters.
    static std::array<std::shared_ptr<juce::CPUUsage>, 2>& cpuUsageOf (Editor& e) { return e.mCPUUsage; }
    // The preferences as the editor holds them.
    static juce::TKVUserPrefs& prefsOf (Editor& e) { return e.mPrefs; }
    // The advanced pane and whether it is open.
    static juce::TKVMetaComponent& advancedPaneOf (Editor& e) { return e.mAdvancedPane; }
    static bool advancedPaneOpenOf (const Editor& e) { return e.mAdvancedPaneOpen; }
    // MIDI learn mode and its overlay (null outside the mode).
    static bool& midiLearnActiveOf (Editor& e) { return e.mMidiLearnActive; }
    static const std::shared_ptr<Editor::MidiLearnOverlay>& learnOverlayOf (const Editor& e)
    {
        return e.mMidiLearnOverlay;
    }
    // Set when the layout picture must be painted again.
    static std::atomic<bool>& layoutImageDirtyOf (Editor& e) { return e.mLayoutImageDirty; }

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    void SetUp() override;
    void TearDown() override;

    // A preference value written before the editor reads it.
    static void putPref (const std::string& key, const std::string& name, int v);
    static constexpr const char* maker = "SOFTWARE\\Quillmoor";
    static constexpr const char* product = "SOFTWARE\\Quillmoor\\0712";

    static std::unique_ptr<proctest::IsolatedFolders> folders;
    juce::File store, savedRoot;
    bool desktopDark = false;
};
} // namespace qmrtest
