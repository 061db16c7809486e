#pragma once

#include <juce_core/juce_core.h>

// The shell folders the product reads, in place of the system's special
// folder lookup. The folders the product installs into ("<Program Files>"
// and "<common application data>", each followed by "Quillmoor") both lead
// to the installed data folder <home>/.local/share/Quillmoor.
class QMRShellFolders
{
public:
    enum class Folder
    {
        programFiles,
        documents,
        commonApplicationData
    };

    // Folders from the system (JUCE's special locations).
    QMRShellFolders();
    // Folders below another home and documents folder (tests); an empty
    // documents folder means <home>/Documents.
    QMRShellFolders (const juce::File& homeFolder, const juce::File& documentsFolder);

    // The folder, or a default File when it cannot be named.
    juce::File getFolder (Folder folder) const;
    // The folder's full path, or an empty text when it cannot be named.
    juce::String getFolderPath (Folder folder) const;

    // <home>/.local/share/Quillmoor: the installed data of the product.
    juce::File getInstalledDataFolder() const;

private:
    juce::File mHome;
    juce::File mDocuments;
};
