/*
 * Points the preferences store at a fresh temporary folder for each test and puts the previous
 * root back afterwards, while the preset folders are shared by the suite.
 */
#include "support/EditorFixture.h"

#include "core/ProcessorTestSupport.h"
#include "core/TKVRegistryEntry.h"
#include "platform/registry/QMRRegistryStore.h"
#include "ui/editor/TKVAudioProcessorEditor.h"

namespace qmrtest
{
std::unique_ptr<proctest::IsolatedFolders> EditorFixture::folders;

void EditorFixture::SetUpTestSuite()
{
    GLFixture::SetUpTestSuite();
    folders = std::make_unique<proctest::IsolatedFolders>();
}

void EditorFixture::TearDownTestSuite()
{
    // JUCE shuts down first, so the isolated folders outlive it.
    GLFixture::TearDownTestSuite();
    folders.reset();
}

void EditorFixture::SetUp()
{
    // createTempFile just picks an unused name; the next line makes the folder.
    store = juce::File::createTempFile ("qmr-editor-prefs");
    store.createDirectory();
    savedRoot = QMRRegistryStore::getInstance().getRootFolder();
    QMRRegistryStore::getInstance().setRootFolder (store);
    juce::TKVAudioProcessorEditor::desktopDarkMode() = [this] { return desktopDark; };
}

void EditorFixture::TearDown()
{
    // The lambda from SetUp holds this fixture's address, so it must be replaced before the
    // fixture is destroyed.
    juce::TKVAudioProcessorEditor::desktopDarkMode() = [] { return juce::Desktop::getInstance().isDarkModeActive(); };
    QMRRegistryStore::getInstance().setRootFolder (savedRoot);
    store.deleteRecursively();
}

void EditorFixture::putPref (const std::string& key, const std::string& name, int v)
{
    juce::PrefType e (key, name);
    e.writeInt (v);
    ASSERT_TRUE (e.success);
}
} // namespace qmrtest
