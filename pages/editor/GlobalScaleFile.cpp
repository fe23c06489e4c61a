/*
 * Turns a list of value texts into a small XML document and back, and runs the save and open
 * dialogs around that. Export goes from the dialog's answer through withFileExtension and write to
 * createDocumentText; import goes from the answer through read to parse. Both dialog functions
 * return before the player answers, so their callbacks own copies of the data but hold a bare
 * pointer to the settings, where export and import each remember their own last folder.
 */
#include "pages/editor/GlobalScaleFile.h"

#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "core/UserFolders.h"
#include "core/NameUtilities.h"
#include "core/SafeXmlParser.h"

#include <optional>

namespace
{
    constexpr const char* editorTitle = "Ostra-Edit";

    SafeXmlParser::Limits getReadLimits()
    {
        SafeXmlParser::Limits limits { GlobalScaleFile::maxFileBytes, 8 };
        limits.maxAttributesPerElement = 16;
        // With maxValues at 4096 this gives 16448 nodes, four for each value that can be kept plus
        // a small margin, so raising maxValues raises this limit with it.
        limits.maxNodes = 4 * GlobalScaleFile::maxValues + 64;
        return limits;
    }

    void showWarning (const juce::String& text)
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, editorTitle, text);
    }
} // namespace

juce::String GlobalScaleFile::createDocumentText (const Header& header, const juce::StringArray& values)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("version", formatVersion);
    root.setAttribute ("deviceId", header.deviceId);
    // Converted to text first because setAttribute takes int or double but no unsigned type;
    // 4294967295 is stored as that number, not as -1.
    root.setAttribute ("deviceMajor", juce::String (header.deviceMajor));
    root.setAttribute ("deviceMinor", juce::String (header.deviceMinor));

    // An empty value still gets its element, since position is the only link to a control and a
    // skipped one would shift all that follow.
    for (const auto& value : values)
        root.createNewChildElement (paramTag)->setAttribute ("value", value);

    // The framework's default form: XML 1.0 / UTF-8 header, a blank line, two-space indents,
    // attributes wrapped past 60 characters, CR LF line ends.
    return root.toString();
}

juce::Result GlobalScaleFile::write (const juce::File& file, const Header& header, const juce::StringArray& values)
{
    const auto text = createDocumentText (header, values);
    const auto utf8 = text.toUTF8();
    // The pointer refers to the storage of text, which must stay alive until the block has copied
    // it. sizeInBytes counts the terminating null, so one is subtracted to keep it out of the
    // file.
    const juce::MemoryBlock data (utf8.getAddress(), utf8.sizeInBytes() - 1);
    return writeDataFile (file.getFullPathName(), data);
}

juce::Result GlobalScaleFile::read (const juce::File& file, juce::StringArray& values)
{
    juce::MemoryBlock data;

    // Every loading failure gives the same message. On this path values keeps its earlier
    // contents, because only parse clears it.
    if (! readDataFile (file, maxFileBytes, data).wasRead())
        return juce::Result::fail (openErrorText);

    return parse (data.getData(), data.getSize(), values);
}

juce::Result GlobalScaleFile::parse (const void* data, size_t size, juce::StringArray& values)
{
    values.clear();

    if (data == nullptr || size == 0)
        return juce::Result::fail (openErrorText);

    const auto root = SafeXmlParser::parseData (data, size, getReadLimits());

    if (root == nullptr)
        return juce::Result::fail (openErrorText);

    // Only the leading integer counts, so "1.5" passes as 1 and "2" fails; the cast wraps at
    // 65536, so "65537" also passes as 1.
    if (! root->hasAttribute ("version") || (uint16_t) getLeadingInteger (root->getStringAttribute ("version")) != formatVersion)
        return juce::Result::fail (versionErrorText);

    for (auto* child : root->getChildWithTagNameIterator (paramTag))
    {
        // Reaching the limit drops the remaining elements and still reports success. A root
        // without any param also succeeds, with an empty list.
        if (values.size() >= maxValues)
            break;

        values.add (child->getStringAttribute ("value"));
    }

    return juce::Result::ok();
}

int GlobalScaleFile::getLeadingInteger (const juce::String& text)
{
    return readLeadingInteger (text);
}

juce::String GlobalScaleFile::makeDefaultBaseName (int scaleNumberValue)
{
    // Two digits are a minimum width: 0 gives "global-scale-01" and 99 gives "global-scale-100".
    return juce::String::formatted ("global-scale-%02d", scaleNumberValue + 1);
}

juce::File GlobalScaleFile::withFileExtension (const juce::File& chosen)
{
    if (chosen.getFileExtension().equalsIgnoreCase (fileExtension))
        return chosen;

    // Appends instead of replacing, so a dot in the chosen name loses nothing: "my.scale" becomes
    // "my.scale.glblscale".
    return juce::File (chosen.getFullPathName() + fileExtension);
}

void GlobalScaleFile::exportWithDialogs (GlobalConfiguration& settings, const Header& header, const juce::StringArray& values,
                                         int scaleNumberValue, std::function<void (bool written)> onDone)
{
    const auto folder = UserFolders::getChooserStartFolder (settings.mruDirectory);
    juce::String defaultPath;

    // Without a free name the plain numbered one is offered, even if that file exists.
    if (! makeUniqueFileName (folder.getFullPathName(), makeDefaultBaseName (scaleNumberValue), fileExtension, false, defaultPath))
        defaultPath = folder.getChildFile (makeDefaultBaseName (scaleNumberValue) + fileExtension).getFullPathName();

    // Calling an empty std::function throws, so the check sits here once and the paths below can
    // report without repeating it.
    const auto done = [onDone = std::move (onDone)] (bool written)
    {
        if (onDone)
            onDone (written);
    };

    // The values and header are copies: the page they came from may be gone when the player answers.
    DialogService::getInstance().chooseFileToSave (
        "Export Global Scale", juce::File (defaultPath), filePattern,
        [settings = &settings, header, values, done] (std::optional<juce::File> choice)
        {
            if (! choice.has_value() || *choice == juce::File())
                return done (false);

            const auto chosen = *choice;
            // Stored before writing, so the folder is remembered even when the write fails or the
            // player declines to replace a file.
            settings->mruDirectory = chosen.getParentDirectory().getFullPathName();
            const auto target = withFileExtension (chosen);

            const auto writeTarget = [target, header, values, done]
            {
                if (target.isDirectory() || write (target, header, values).failed())
                {
                    showWarning (createErrorText);
                    return done (false);
                }

                done (true);
            };

            // Needs both names because the chooser saw only the chosen one: typing "a" may lead to
            // an existing "a.glblscale".
            DialogService::writeAskingBeforeReplacing (editorTitle, chosen, target, writeTarget, [done] { done (false); });
        });
}

void GlobalScaleFile::importWithDialogs (GlobalConfiguration& settings, std::function<void (const juce::StringArray& values)> onRead)
{
    const auto folder = UserFolders::getChooserStartFolder (settings.mruDirImport);

    DialogService::getInstance().chooseFileToOpen ("Import Global Scale", folder, filePattern,
                                                   [settings = &settings, onRead = std::move (onRead)] (std::optional<juce::File> choice)
                                                   {
                                                       if (! choice.has_value() || *choice == juce::File())
                                                           return;

                                                       const auto chosen = *choice;
                                                       settings->mruDirImport = chosen.getParentDirectory().getFullPathName();
                                                       juce::StringArray values;

                                                       if (const auto result = read (chosen, values); result.failed())
                                                       {
                                                           showWarning (result.getErrorMessage());
                                                           return;
                                                       }

                                                       // The list is local to this callback, so a receiver
                                                       // that needs it after returning must copy it.
                                                       if (onRead)
                                                           onRead (values);
                                                   });
}
