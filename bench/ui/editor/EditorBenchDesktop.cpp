/*
 * Brings up the desktop, atoms before JUCE, and can point the registry store at a temporary
 * folder, which the destructor deletes.
 */
#include "EditorBenchDesktop.h"

#include "platform/registry/QMRRegistryStore.h"
#include "support/DesktopTestSupport.h"

EditorBenchDesktop::EditorBenchDesktop (bool ownStore)
{
    desktoptest::createWindowManagerAtoms();
    gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    if (ownStore)
    {
        store = juce::File::createTempFile ("qmr-editor-bench-store");
        store.createDirectory();
        QMRRegistryStore::getInstance().setRootFolder (store);
    }
}

EditorBenchDesktop::~EditorBenchDesktop()
{
    // Without a store of its own, the path stayed empty.
    if (store != juce::File())
        store.deleteRecursively();
}
