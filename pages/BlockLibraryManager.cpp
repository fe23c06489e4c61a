#include "pages/BlockLibraryManager.h"

BlockLibraryManager::BlockLibraryManager() = default;

BlockLibraryManager::~BlockLibraryManager() = default;

void BlockLibraryManager::addCompatibleDevices (const CompatibleDevice* table)
{
    if (table == nullptr)
        return;

    for (; table->model != endOfDeviceTable; ++table)
        compatibleDevices.add (*table);
}

void BlockLibraryManager::setLibraryFolder (const juce::File& newFolder)
{
    folder = newFolder;
}

juce::File BlockLibraryManager::getLibraryFolder() const
{
    return folder;
}

void BlockLibraryManager::startFolderSearch()
{
    folderSearch.reset();

    if (folder != juce::File() && folder.isDirectory())
        folderSearch = std::make_unique<juce::RangedDirectoryIterator> (folder, true, "*.blk", juce::File::findFiles);
}

bool BlockLibraryManager::loadBlockFile (juce::String& path, int& code)
{
    if (folderSearch == nullptr)
        return false;

    while (*folderSearch != folderSearchEnd)
    {
        const auto file = (*folderSearch)->getFile();
        ++(*folderSearch);

        juce::MemoryBlock bytes;

        if (file.getSize() > maxBlockFileBytes || ! file.loadFileAsData (bytes))
        {
            errorsLogged = true;
            continue;
        }

        auto record = std::make_unique<BlockRecord>();
        record->setData (bytes);
        record->modified = 0; // it holds what its file holds
        entries.add (record.release());
        ++nextEntryId;
        changed = 1;

        path = file.getFullPathName();
        code = 0;
        return true;
    }

    folderSearch.reset();
    return false;
}
