#pragma once
// A fixture for editor tests: an isolated preferences store and preset folders, JUCE's GUI, and
// the product processor.
#include "core/ProcessorTestSupport.h"
#include "core/TKVRegistryEntry.h"
#include "platform/registry/QMRRegistryStore.h"
#include "support/GLTestWindow.h"
#include "support/DesktopTestSupport.h"
#include "ui/editor/TKVAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace editortest
{
class EditorTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // JUCE for the whole process, with Mesa's driver kept mapped, so that the leak checker
        // can name what the driver keeps to the end.
        qmrtest::GLTestWindow::initialiseJuce();
        folders = std::make_unique<proctest::IsolatedFolders>();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    static void TearDownTestSuite()
    {
        gui.reset();
        folders.reset();
    }

    void SetUp() override
    {
        store = juce::File::createTempFile ("qmr-editor-prefs");
        store.createDirectory();
        savedRoot = QMRRegistryStore::getInstance().getRootFolder();
        QMRRegistryStore::getInstance().setRootFolder (store);
        juce::TKVAudioProcessorEditor::desktopDarkMode() = [this] { return desktopDark; };
    }
    void TearDown() override
    {
        juce::TKVAudioProcessorEditor::desktopDarkMode() = [] {
            return juce::Desktop::getInstance().isDarkModeActive();
        };
        QMRRegistryStore::getInstance().setRootFolder (savedRoot);
        store.deleteRecursively();
    }

    // A preference value written before the editor reads it.
    static void putPref (const std::string& key, const std::string& name, int v)
    {
        juce::PrefType e (key, name);
        e.writeInt (v);
        ASSERT_TRUE (e.success);
    }
    static constexpr const char* maker = "SOFTWARE\\Quillmoor";
    static constexpr const char* product = "SOFTWARE\\Quillmoor\\0712";

    inline static std::unique_ptr<proctest::IsolatedFolders> folders;
    inline static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    juce::File store, savedRoot;
    bool desktopDark = false;
};

// Editors that attach no OpenGL context (menus, facts and panels need none).
class EditorWithoutGLTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        savedAttach = juce::TKVAudioProcessorEditor::attachesGL().exchange (false);
    }
    void TearDown() override
    {
        juce::TKVAudioProcessorEditor::attachesGL().store (savedAttach);
        EditorTest::TearDown();
    }
    bool savedAttach = true;
};
} // namespace editortest
