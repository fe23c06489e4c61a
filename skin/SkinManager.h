#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <unordered_map>
#include <vector>

/**
    One loaded skin: the parsed component file "__components.xml" and every image, vector
    graphic and font of the skin's ZIP archive, each decoded once when the archive is loaded
    and then served by its member path.

    Loading goes in two steps, as loadSkinArchive() does them: checkSkinHeader() on the
    component file, then, only when that passed, loadResources() on the archive.

    Images are kept per manager, keyed by the 64-bit hash of the member path
    (juce::String::hashCode64()), so that two skins that hold the same path each serve their
    own picture. Drawables and fonts are found by their exact member path.

    The editor's instance is an OstraSkinManager; the firmware utility makes its own
    SkinManager. Message thread only: the manager has no lock.
*/
class SkinManager : public juce::FileBasedDocument
{
public:
    /** An empty manager: no tree, no resources, header not valid. */
    SkinManager();
    ~SkinManager() override;

    //==============================================================================
    /**
        Loads a skin from the bytes of its ZIP archive, read in place during the call (not
        copied; nothing loaded refers to them afterwards): checks the header of the member named
        exactly "__components.xml" (an empty component file when there is none), and only when
        it passes loads the archive's resources. Returns the first failure.
    */
    juce::Result loadSkinArchive (const void* archiveData, size_t archiveSize);

    /**
        Parses the component file given as raw UTF-8 bytes and checks its header: a root
        element SKIN (in any case), a "skinEngineVersion" equal to the engine version 2.0 and a
        non-empty "skin" attribute. Keeps the tree only when all of that holds; records the
        outcome in the header-valid flag. A null block reads as an empty one.
    */
    juce::Result checkSkinHeader (const juce::MemoryBlock* componentFile);

    /**
        Decodes every image (recognised by content: PNG, JPEG, GIF), vector graphic (".svg")
        and font (".stf", ".ttf", ".otf") member of the archive, in archive order. Fails with
        "Not a valid Skin file" for an archive without members; a member that does not decode
        is kept as absent and not reported. Resources already loaded stay: a later member with
        the same path does not replace them.

        The whole load has a budget (LoadBudget): an archive with more members, members that
        unpack to more bytes, images with more pixels or drawings that cost more steps to build
        is refused with a message that says which, and every resource is dropped. The budget
        counts work, never time: a slow or busy machine loads the same skins as a quick one. A drawing is counted (SkinResourceChecks::measureSvg) before the
        framework's drawing parser sees it: one beyond SkinResourceChecks::maxSvgSteps counts
        as a member that did not decode, and is never built.
    */
    juce::Result loadResources (juce::ZipFile& archive);

    /** What loading one skin's resources may cost at most. */
    struct LoadBudget
    {
        static constexpr int maxMembers = 4096;
        static constexpr juce::int64 maxUnpackedBytes = 64 * 1024 * 1024;
        static constexpr juce::int64 maxPixels = 24 * 1024 * 1024;

        /** The drawings' steps together (SkinResourceChecks::SvgCost): four members at the most one may cost. */
        static constexpr juce::int64 maxDrawingSteps = 4 * 4000000;
    };

    //==============================================================================
    /**
        The image of the member whose path has this hash (callers hash the path with
        juce::String::hashCode64()); else the skin's placeholder "missing_image_release.png";
        else an invalid image.
    */
    juce::Image getImage (juce::int64 pathHash) const;

    /**
        The drawable of the ".svg" member with exactly this path, or nullptr when there is no
        such member or it did not parse.

        With makeCopy false the result is the manager's own drawable: do not delete it; it lives
        as long as the manager. With makeCopy true it is a new copy that the caller owns and
        must delete (wrap it in a std::unique_ptr at once).
    */
    juce::Drawable* getDrawable (const juce::String& path, bool makeCopy) const;

    /** A new copy, owned by the caller, of the drawable getDrawable (path, false) would give; nullptr likewise. */
    std::unique_ptr<juce::Drawable> createDrawableCopy (const juce::String& path) const;

    /**
        The typeface of the font member with exactly this path; else that of "_missing_font.stf";
        else nullptr. The manager keeps the typeface alive; build a juce::Font on it and set its
        height yourself.
    */
    juce::Typeface* getFont (const juce::String& path) const;

    /** The parsed component file, or nullptr. Use it only while isHeaderValid() is true. */
    juce::XmlElement* getComponentTree() const noexcept { return componentTree.get(); }

    /**
        The component file's first top-level section whose tag is name, without regard to letter
        case; nullptr when there is none or no component file.
    */
    const juce::XmlElement* findSection (const juce::String& name) const;

    /** Whether the last checkSkinHeader() succeeded. */
    bool isHeaderValid() const noexcept { return headerValid; }

    /** The "skin" attribute of the last header read: the name of the resource archive. */
    const juce::String& getSkinArchiveName() const noexcept { return skinArchiveName; }

    /** The member paths of the ".svg" members, in archive order. */
    const juce::StringArray& getDrawableNames() const noexcept { return drawableNames; }

    /** The member paths of the font members, in archive order. */
    const juce::StringArray& getFontNames() const noexcept { return fontNames; }

    /** How many images the manager holds. */
    int getNumImages() const noexcept { return (int) images.size(); }

    //==============================================================================
    /** The document's file name when that file exists, else "Unnamed". */
    juce::String getDocumentTitle() override;

    /**
        Loads a skin from a component file on disk and the resource archive its "skin"
        attribute names, which must be a file inside the component file's folder once every
        symbolic link on either path is resolved. The header-valid flag is left as it is.
    */
    juce::Result loadDocument (const juce::File& file) override;

    /** Skins are never written: fails with "Couldn't create Skin file.". */
    juce::Result saveDocument (const juce::File& file) override;

    /** Always an empty file: no skin is remembered. */
    juce::File getLastDocumentOpened() override;

    /** Does nothing. */
    void setLastDocumentOpened (const juce::File& file) override;

    //==============================================================================
    /** The path of the placeholder image that stands in for a missing one. */
    static constexpr const char* missingImagePath = "missing_image_release.png";

    /** The path of the font that stands in for a missing one. */
    static constexpr const char* missingFontPath = "_missing_font.stf";

    /** The component file's member path. */
    static constexpr const char* componentFileName = "__components.xml";

    /** The only skin engine version this engine accepts. */
    static constexpr double supportedEngineVersion = 2.0;

private:
    juce::Result checkRootAttributes();
    struct LoadCost
    {
        juce::int64 unpackedBytes = 0;
        juce::int64 pixels = 0;
        juce::int64 drawingSteps = 0;
    };

    /** Loads one member; returns the reason the budget is spent, or an empty text. */
    juce::String loadMember (juce::ZipFile& archive, int index, LoadCost& cost);
    void dropResources();
    juce::Image addImage (const juce::String& path, const juce::MemoryBlock& content);
    juce::String addDrawable (const juce::String& path, const juce::MemoryBlock& content, LoadCost& cost);
    void addFont (const juce::String& path, const juce::MemoryBlock& content, bool isSerialisedTypeface);

    std::unique_ptr<juce::XmlElement> componentTree;
    juce::String skinArchiveName;
    double engineVersion = 0.0;
    double skinVersion = 0.0;
    bool headerValid = false;
    juce::StringArray drawableNames;
    std::vector<std::unique_ptr<juce::Drawable>> drawables;
    std::unordered_map<juce::int64, juce::Image> images;
    juce::StringArray fontNames;
    std::vector<juce::Typeface::Ptr> typefaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkinManager)
};
