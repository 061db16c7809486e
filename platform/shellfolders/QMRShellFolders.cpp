/*
 * Maps each folder kind to a path below a home folder and a documents folder that are set once in
 * the constructor, with getFolder as the single lookup the other two build on.
 */
#include "platform/shellfolders/QMRShellFolders.h"

QMRShellFolders::QMRShellFolders()
    : QMRShellFolders (juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                       juce::File::getSpecialLocation (juce::File::userDocumentsDirectory))
{
}

// The documents fallback needs a known home; when both arguments are empty, mDocuments stays a
// default File and getFolder returns it as the "cannot be named" result.
QMRShellFolders::QMRShellFolders (const juce::File& homeFolder, const juce::File& documentsFolder)
    : mHome (homeFolder),
      mDocuments (documentsFolder == juce::File() && homeFolder != juce::File() ? homeFolder.getChildFile ("Documents")
                                                                                : documentsFolder)
{
}

juce::File QMRShellFolders::getFolder (Folder folder) const
{
    switch (folder)
    {
        case Folder::documents: return mDocuments;

        // Both hold a "Quillmoor" folder, which is the installed data folder.
        case Folder::programFiles:
        case Folder::commonApplicationData:
            return mHome == juce::File() ? juce::File() : mHome.getChildFile (".local").getChildFile ("share");
    }
    // Reached only by a value outside the enum.
    return {};
}

juce::String QMRShellFolders::getFolderPath (Folder folder) const
{
    const auto f = getFolder (folder);
    return f == juce::File() ? juce::String() : f.getFullPathName();
}

juce::File QMRShellFolders::getInstalledDataFolder() const
{
    const auto base = getFolder (Folder::programFiles);
    return base == juce::File() ? juce::File() : base.getChildFile ("Quillmoor");
}
