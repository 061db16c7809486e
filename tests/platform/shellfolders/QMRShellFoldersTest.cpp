#include "platform/shellfolders/QMRShellFolders.h"

#include <gtest/gtest.h>

using Folder = QMRShellFolders::Folder;

TEST (QMRShellFolders, FoldersBelowAGivenHome)
{
    const juce::File home ("/tmp/qmr-home");
    const QMRShellFolders folders (home, juce::File ("/tmp/qmr-docs"));

    EXPECT_EQ (folders.getFolder (Folder::documents), juce::File ("/tmp/qmr-docs"));
    EXPECT_EQ (folders.getFolderPath (Folder::programFiles), "/tmp/qmr-home/.local/share");
    EXPECT_EQ (folders.getFolderPath (Folder::commonApplicationData), "/tmp/qmr-home/.local/share");
    EXPECT_EQ (folders.getInstalledDataFolder(), juce::File ("/tmp/qmr-home/.local/share/Quillmoor"));

    // The product's own folder names then lead into the installed data folder.
    EXPECT_EQ (folders.getFolder (Folder::commonApplicationData).getChildFile ("Quillmoor/MXK7/TKPresets.json"),
               juce::File ("/tmp/qmr-home/.local/share/Quillmoor/MXK7/TKPresets.json"));

    const QMRShellFolders defaultDocs (home, {});
    EXPECT_EQ (defaultDocs.getFolder (Folder::documents), juce::File ("/tmp/qmr-home/Documents"));
}

TEST (QMRShellFolders, UnknownFoldersAreEmpty)
{
    const QMRShellFolders none ({}, {});
    EXPECT_EQ (none.getFolderPath (Folder::documents), "");
    EXPECT_EQ (none.getFolderPath (Folder::programFiles), "");
    EXPECT_EQ (none.getInstalledDataFolder(), juce::File());
}

TEST (QMRShellFolders, SystemFolders)
{
    const QMRShellFolders folders;
    EXPECT_EQ (folders.getFolder (Folder::documents),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (folders.getInstalledDataFolder(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Quillmoor"));
}
