#include "skin/SkinManager.h"

#include "core/DataFiles.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinImageDecoder.h"
#include "skin/SkinResourceChecks.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <map>
#include <sstream>

namespace
{
    const juce::String notAValidSkinFile ("Not a valid Skin file");

    /** The framework's own name for a generic font family of SVG and CSS ("sans-serif", "serif", "monospace"); empty for any other. */
    juce::String frameworkFamilyFor (const juce::String& family)
    {
        const auto name = family.trim().unquoted().trim().toLowerCase();

        if (name == "sans-serif")
            return juce::Font::getDefaultSansSerifFontName();

        if (name == "serif")
            return juce::Font::getDefaultSerifFontName();

        if (name == "monospace")
            return juce::Font::getDefaultMonospacedFontName();

        return {};
    }

    /*  A drawing's text in a generic font family takes the framework's default font of that kind.
        The framework's reader would look for a typeface named "sans-serif", find none, and measure
        the text with an empty typeface (all ascent, no descent) while drawing it with the fallback
        font: the bottoms of "g", "p" and "y" would fall outside the text's bounds and be cut off.
        The reader takes a font size as the font's point height; a size given beside the family is
        made the point height that keeps the text as tall as the skin was drawn for (the empty
        typeface's height was its size). */
    void useFrameworkFontFamilies (juce::XmlElement& svg)
    {
        juce::Array<juce::XmlElement*> pending { &svg };
        std::map<juce::String, float> pointsPerHeightOf; // by family: a font is made once, not for each text

        const auto pointsPerHeight = [&pointsPerHeightOf] (const juce::String& family)
        {
            if (const auto known = pointsPerHeightOf.find (family); known != pointsPerHeightOf.end())
                return known->second;

            const auto heightOfHundredPoints = juce::Font (family, 100.0f, juce::Font::plain).withPointHeight (100.0f).getHeight();
            return pointsPerHeightOf[family] = heightOfHundredPoints > 0.0f ? 100.0f / heightOfHundredPoints : 1.0f;
        };

        while (! pending.isEmpty())
        {
            auto* element = pending.removeAndReturn (pending.size() - 1);

            if (const auto family = frameworkFamilyFor (element->getStringAttribute ("font-family")); family.isNotEmpty())
            {
                element->setAttribute ("font-family", family);
                const auto size = element->getStringAttribute ("font-size").trim();

                if (size.isNotEmpty() && size.containsOnly ("0123456789."))
                    element->setAttribute ("font-size", (double) (size.getFloatValue() * pointsPerHeight (family)));
            }

            if (element->hasAttribute ("style"))
            {
                auto declarations = juce::StringArray::fromTokens (element->getStringAttribute ("style"), ";", "");
                bool changed = false;

                for (auto& declaration : declarations)
                    if (declaration.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase ("font-family"))
                        if (const auto family = frameworkFamilyFor (declaration.fromFirstOccurrenceOf (":", false, false)); family.isNotEmpty())
                        {
                            declaration = "font-family:" + family;
                            changed = true;
                        }

                if (changed)
                    element->setAttribute ("style", declarations.joinIntoString (";"));
            }

            for (auto* child : element->getChildIterator())
                pending.add (child);
        }
    }

    /** A number as a standard output stream writes it by default: six significant digits, so 2.0 reads "2". */
    juce::String formatVersion (double version)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream << version;
        return stream.str();
    }

    /*  The component file is UTF-8. Text that is not valid UTF-8 must not become a
        juce::String as it stands: the framework's string walking trusts every lead byte and would
        step past the end of such a string. It is read, as the framework reads a text file of
        unknown encoding, as Windows-1252 instead.
    */
    juce::String decodeComponentFile (const juce::MemoryBlock* block)
    {
        if (block == nullptr || block->getSize() == 0 || block->getSize() > (size_t) INT_MAX)
            return {};

        return juce::String::createStringFromData (block->getData(), (int) block->getSize());
    }

    /** The file with every symbolic link on its path resolved, or no file when it does not exist. */
    juce::File resolveLinks (const juce::File& file)
    {
        char resolved[PATH_MAX];

        if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
            return {};

        return juce::File (juce::String::fromUTF8 (resolved));
    }

    /** Reads up to the first bytes of a member, as many as the image formats look at to recognise one. */
    void readHead (juce::InputStream& stream, juce::MemoryBlock& destination)
    {
        constexpr int headSize = 64;
        char buffer[headSize];
        int total = 0;

        while (total < headSize)
        {
            const auto numRead = stream.read (buffer + total, headSize - total);

            if (numRead <= 0)
                break;

            total += numRead;
        }

        destination.replaceAll (buffer, (size_t) total);
    }
}

//==============================================================================
SkinManager::SkinManager()
    : juce::FileBasedDocument (".xml", "*.xml", "Load Skin", "Save Skin")
{
}

SkinManager::~SkinManager() = default;

//==============================================================================
juce::Result SkinManager::loadSkinArchive (const void* archiveData, size_t archiveSize)
{
    static const char noBytes = 0;

    if (archiveData == nullptr)
    {
        archiveData = &noBytes;
        archiveSize = 0;
    }

    juce::ZipFile archive (new juce::MemoryInputStream (archiveData, archiveSize, false), true);
    juce::MemoryBlock componentFile;
    const auto index = archive.getIndexOfFileName (componentFileName);

    if (index >= 0)
    {
        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (index));

        if (stream != nullptr && ! SkinResourceChecks::readRemaining (*stream, componentFile, SkinResourceChecks::maxMemberBytes))
            componentFile.reset();
    }

    const auto header = checkSkinHeader (&componentFile);

    if (header.failed())
        return header;

    return loadResources (archive);
}

juce::Result SkinManager::checkSkinHeader (const juce::MemoryBlock* componentFile)
{
    componentTree.reset();
    engineVersion = supportedEngineVersion;

    componentTree = SafeXmlParser::parseText (decodeComponentFile (componentFile), SkinResourceChecks::componentFileXml);

    const auto result = componentTree != nullptr ? checkRootAttributes()
                                                 : juce::Result::fail (notAValidSkinFile);

    headerValid = result.wasOk();
    return result;
}

juce::Result SkinManager::checkRootAttributes()
{
    jassert (componentTree != nullptr); // both callers have just parsed one

    if (! componentTree->getTagName().equalsIgnoreCase ("SKIN"))
    {
        componentTree.reset();
        return juce::Result::fail (notAValidSkinFile);
    }

    skinArchiveName = componentTree->getStringAttribute ("skin");
    skinVersion = parseSkinDouble (componentTree->getStringAttribute ("skinEngineVersion"));

    if (skinVersion != engineVersion)
    {
        componentTree.reset();
        return juce::Result::fail ("Wrong Skin Engine Version; " + formatVersion (skinVersion)
                                   + " != " + formatVersion (engineVersion));
    }

    if (skinArchiveName.isEmpty())
    {
        componentTree.reset();
        return juce::Result::fail (notAValidSkinFile);
    }

    return juce::Result::ok();
}

//==============================================================================
juce::Result SkinManager::loadResources (juce::ZipFile& archive)
{
    if (archive.getNumEntries() == 0)
        return juce::Result::fail (notAValidSkinFile);

    const auto refuse = [this] (const juce::String& why)
    {
        dropResources();
        return juce::Result::fail ("The skin is too large to load: " + why);
    };

    if (archive.getNumEntries() > LoadBudget::maxMembers)
        return refuse ("it has more than " + juce::String (LoadBudget::maxMembers) + " members");

    LoadCost cost;

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto spent = loadMember (archive, i, cost);

        if (spent.isNotEmpty())
            return refuse (spent);
    }

    return juce::Result::ok();
}

const juce::XmlElement* SkinManager::findSection (const juce::String& name) const
{
    if (componentTree != nullptr)
        for (auto* child : componentTree->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (name))
                return child;

    return nullptr;
}

void SkinManager::dropResources()
{
    drawableNames.clear();
    drawables.clear();
    images.clear();
    fontNames.clear();
    typefaces.clear();
}

juce::String SkinManager::loadMember (juce::ZipFile& archive, int index, LoadCost& cost)
{
    const auto* entry = archive.getEntry (index);
    std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (index));

    if (entry == nullptr || stream == nullptr)
        return {};

    const auto& path = entry->filename;

    // The archive's name bytes become the string as they stand; one that is not UTF-8 could
    // lead the framework's string walking past its end, and names no resource a skin uses.
    if (! juce::CharPointer_UTF8::isValidString (path.toRawUTF8(), (int) std::strlen (path.toRawUTF8())))
        return {};

    juce::MemoryBlock content;
    readHead (*stream, content);

    juce::MemoryInputStream head (content, false);
    const auto isImage = juce::ImageFileFormat::findImageFormatForStream (head) != nullptr;
    const auto isDrawable = path.endsWithIgnoreCase (".svg");
    const auto isSerialisedTypeface = path.endsWithIgnoreCase (".stf");
    const auto isFontFile = path.endsWithIgnoreCase (".ttf") || path.endsWithIgnoreCase (".otf");

    // Layout files, release notes and folders are someone else's: not even read whole.
    if (! isImage && ! isDrawable && ! isSerialisedTypeface && ! isFontFile)
        return {};

    // A member too large to read counts as one that did not decode; no more than the budget
    // has left is unpacked.
    const auto budgetLeft = juce::jmax ((juce::int64) 0, LoadBudget::maxUnpackedBytes - cost.unpackedBytes);
    const auto readLimit = (size_t) juce::jmin ((juce::int64) SkinResourceChecks::maxMemberBytes, budgetLeft);

    if (! SkinResourceChecks::readRemaining (*stream, content, readLimit - juce::jmin (readLimit, content.getSize())))
    {
        if (budgetLeft < (juce::int64) SkinResourceChecks::maxMemberBytes)
            return "its members unpack to more than " + juce::String (LoadBudget::maxUnpackedBytes / (1024 * 1024)) + " MiB";

        content.reset();
    }

    cost.unpackedBytes += (juce::int64) content.getSize();

    if (isImage)
    {
        // A PNG says its size up front: one that would break the budget is refused before decoding.
        const auto statedPixels = SkinImageDecoder::statedPngPixels (content.getData(), content.getSize());

        if (statedPixels > 0 && cost.pixels + statedPixels > LoadBudget::maxPixels)
            return "its images hold more than " + juce::String (LoadBudget::maxPixels) + " pixels";

        const auto image = addImage (path, content);
        cost.pixels += (juce::int64) image.getWidth() * image.getHeight();

        if (cost.pixels > LoadBudget::maxPixels)
            return "its images hold more than " + juce::String (LoadBudget::maxPixels) + " pixels";
    }
    else if (isDrawable)
    {
        return addDrawable (path, content, cost);
    }
    else
    {
        addFont (path, content, isSerialisedTypeface);
    }

    return {};
}

juce::Image SkinManager::addImage (const juce::String& path, const juce::MemoryBlock& content)
{
    const auto image = SkinImageDecoder::decode (content.getData(), content.getSize());

    // The first member under a path keeps it, as the framework's image cache would.
    if (image.isValid())
        images.emplace (path.hashCode64(), image);

    return image;
}

juce::String SkinManager::addDrawable (const juce::String& path, const juce::MemoryBlock& content, LoadCost& cost)
{
    std::unique_ptr<juce::Drawable> drawable;

    if (content.getSize() <= (size_t) INT_MAX)
    {
        const auto text = juce::String::createStringFromData (content.getData(), (int) content.getSize());
        const auto svg = SafeXmlParser::parseText (text, SkinResourceChecks::svgXml);

        if (svg != nullptr && svg->getTagName().equalsIgnoreCase ("svg") && SkinResourceChecks::isSvgSafe (*svg))
        {
            // The framework's drawing parser runs unseen and its time grows faster than the
            // drawing: what it would cost is counted first, and a drawing beyond the bound is
            // never handed to it.
            const auto steps = SkinResourceChecks::measureSvg (*svg).steps;

            if (steps <= SkinResourceChecks::maxSvgSteps)
            {
                cost.drawingSteps += steps;

                if (cost.drawingSteps > LoadBudget::maxDrawingSteps)
                    return "its drawings take more than " + juce::String (LoadBudget::maxDrawingSteps) + " steps to build";

                useFrameworkFontFamilies (*svg);
                SkinResourceChecks::mendPathData (*svg);
                drawable = juce::Drawable::createFromSVG (*svg);
            }
        }
    }

    drawableNames.add (path);
    drawables.push_back (std::move (drawable));
    return {};
}

void SkinManager::addFont (const juce::String& path, const juce::MemoryBlock& content, bool isSerialisedTypeface)
{
    juce::Typeface::Ptr typeface;

    if (isSerialisedTypeface)
    {
        if (SkinResourceChecks::isSerialisedTypefaceSound (content.getData(), content.getSize()))
        {
            juce::MemoryInputStream stream (content, false);
            typeface = juce::Typeface::Ptr (new juce::CustomTypeface (stream));
        }
    }
    else if (SkinResourceChecks::isFontFileLoadable (content.getData(), content.getSize()))
    {
        // On Linux this always gives a typeface object; one whose data did not load has no name.
        auto created = juce::Typeface::createSystemTypefaceFor (content.getData(), content.getSize());

        if (created != nullptr && created->getName().isNotEmpty())
            typeface = created;
    }

    fontNames.add (path);
    typefaces.push_back (typeface);
}

//==============================================================================
juce::Image SkinManager::getImage (juce::int64 pathHash) const
{
    auto found = images.find (pathHash);

    if (found == images.end())
        found = images.find (juce::String (missingImagePath).hashCode64());

    return found != images.end() ? found->second : juce::Image();
}

juce::Drawable* SkinManager::getDrawable (const juce::String& path, bool makeCopy) const
{
    if (makeCopy)
        return createDrawableCopy (path).release();

    const auto index = drawableNames.indexOf (path);
    return index >= 0 ? drawables[(size_t) index].get() : nullptr;
}

std::unique_ptr<juce::Drawable> SkinManager::createDrawableCopy (const juce::String& path) const
{
    if (auto* drawable = getDrawable (path, false))
        return drawable->createCopy();

    return nullptr;
}

juce::Typeface* SkinManager::getFont (const juce::String& path) const
{
    const auto findTypeface = [this] (const juce::String& name) -> juce::Typeface*
    {
        const auto index = fontNames.indexOf (name);
        return index >= 0 ? typefaces[(size_t) index].get() : nullptr;
    };

    if (auto* typeface = findTypeface (path))
        return typeface;

    return findTypeface (missingFontPath);
}

//==============================================================================
juce::String SkinManager::getDocumentTitle()
{
    const auto file = getFile();

    if (file.getFullPathName().isNotEmpty() && file.exists())
        return file.getFileName();

    return "Unnamed";
}

juce::Result SkinManager::loadDocument (const juce::File& file)
{
    componentTree.reset();

    // A fresh manager has not checked a header yet; without this it would refuse every skin
    // as made for engine version 0.
    engineVersion = supportedEngineVersion;

    juce::MemoryBlock data;

    if (readDataFile (file, SkinResourceChecks::maxMemberBytes, data).wasRead() && data.getSize() <= (size_t) INT_MAX)
        componentTree = SafeXmlParser::parseText (juce::String::createStringFromData (data.getData(), (int) data.getSize()),
                                                  SkinResourceChecks::componentFileXml);

    if (componentTree == nullptr)
        return juce::Result::fail (notAValidSkinFile);

    const auto header = checkRootAttributes();

    if (header.failed())
        return header;

    // The archive name comes from the file, so it may not lead out of the file's folder, by
    // its text or by a symbolic link; and it must name a file, not a folder.
    const auto folder = resolveLinks (file.getParentDirectory());
    const auto archiveFile = resolveLinks (file.getParentDirectory().getChildFile (skinArchiveName.substring (0, 256)));

    if (folder == juce::File() || archiveFile == juce::File() || ! archiveFile.isAChildOf (folder) || ! archiveFile.existsAsFile())
        return juce::Result::fail (notAValidSkinFile);

    juce::ZipFile archive (archiveFile);
    return loadResources (archive);
}

juce::Result SkinManager::saveDocument (const juce::File&)
{
    return juce::Result::fail ("Couldn't create Skin file.");
}

juce::File SkinManager::getLastDocumentOpened()
{
    return {};
}

void SkinManager::setLastDocumentOpened (const juce::File&)
{
}
