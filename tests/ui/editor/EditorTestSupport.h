#pragma once
// The editor tests' fixtures: the editor fixture of tests/support (an isolated preferences store
// and preset folders, JUCE's GUI with the GL driver kept mapped), and the same for editors without
// an OpenGL context; the product processor.
#include "core/ProcessorTestSupport.h"
#include "core/TKVRegistryEntry.h"
#include "platform/registry/QMRRegistryStore.h"
#include "support/EditorFixture.h"
#include "support/GLTestWindow.h"
#include "ui/editor/TKVAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace editortest
{
// The editor fixture under the name the editor tests derive from.
class EditorTest : public qmrtest::EditorFixture
{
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
