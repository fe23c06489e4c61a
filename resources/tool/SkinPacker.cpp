/*  SkinPacker: builds the program's built-in skin archives from their sources under resources/.

    SkinPacker --manifest <skins.xml> --resources <folder> --output <archive.zip> ...
               [--system-file <path> ...]

    The manifest (resources/skins.xml) says what each archive holds: source folders whose files
    become members (drawings named "*.png.svg" are rendered to PNG), serialised typefaces made from
    free fonts, and font files copied as they are. The --system-file paths are the files of Debian's
    font packages as dpkg lists them; the manifest names a source by the end of such a path.

    Every archive of the manifest must be asked for with an --output (matched by file name) and the
    other way round, so the build and the manifest cannot drift apart unnoticed. Each archive is
    written beside its target and renamed over it only when complete.

    Needs no display: drawings are rendered into software images and fonts are read with FreeType.
*/

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <map>

namespace
{
    /** One archive member before zipping. */
    struct Member
    {
        juce::MemoryBlock data;
        bool isCompressed = false; // PNG and serialised typefaces: deflating them again gains nothing
    };

    /** Members by path. Sorted, so that the same sources always give the same archive. */
    using MemberMap = std::map<juce::String, Member>;

    // Every archive must hold this file at its root, and writeArchive puts it first.
    const juce::String componentFileName ("__components.xml");
    const juce::String missingFontName ("_missing_font.stf");
    const juce::String renderedSuffix (".png.svg");

    /** Larger drawings than this are a mistake in the source, not a skin image. */
    constexpr int maximumImageSide = 4096;

    //==============================================================================
    struct Arguments
    {
        // System files stay strings because findSystemFile compares their ends; a juce::File is
        // made of the one that is chosen.
        juce::File manifest, resources;
        juce::Array<juce::File> outputs;
        juce::StringArray systemFiles;
    };

    juce::Result parseArguments (const juce::StringArray& args, Arguments& result)
    {
        // Options come in pairs, so the index moves twice per round and an option at the very end
        // has no value. --output and --system-file add up over repeats, while a second --manifest
        // or --resources replaces the first. Each value is tested for an absolute path before a
        // juce::File is made of it, as that class expects one.
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& option = args[i];

            if (i + 1 >= args.size())
                return juce::Result::fail ("missing value after " + option);

            const auto value = args[++i];

            if (! juce::File::isAbsolutePath (value))
                return juce::Result::fail (option + " needs an absolute path: " + value);

            if (option == "--manifest")
                result.manifest = juce::File (value);
            else if (option == "--resources")
                result.resources = juce::File (value);
            else if (option == "--output")
                result.outputs.add (juce::File (value));
            else if (option == "--system-file")
                result.systemFiles.add (value);
            else
                return juce::Result::fail ("unknown option " + option);
        }

        // System files may be left out; an archive made of folders alone needs none.
        if (result.manifest == juce::File() || result.resources == juce::File() || result.outputs.isEmpty())
            return juce::Result::fail ("usage: SkinPacker --manifest <skins.xml> --resources <folder> "
                                       "--output <archive.zip> ... [--system-file <path> ...]");

        return juce::Result::ok();
    }

    //==============================================================================
    juce::Result parseCodePoint (const juce::String& text, juce::juce_wchar& result)
    {
        // Takes decimal or 0x-prefixed hex: "65" and "0x41" both give 65, the letter A.
        const auto trimmed = text.trim();
        const bool isHex = trimmed.startsWithIgnoreCase ("0x");
        const auto digits = isHex ? trimmed.substring (2) : trimmed;

        // Six digits at most keep the conversion far from overflow. That still lets 0x110000
        // through, which the range test below refuses along with 0, the string terminator.
        if (digits.isEmpty() || ! digits.containsOnly (isHex ? "0123456789abcdefABCDEF" : "0123456789") || digits.length() > 6)
            return juce::Result::fail ("not a character code: \"" + text + "\"");

        const auto value = isHex ? digits.getHexValue32() : digits.getIntValue();

        if (value <= 0 || value > 0x10FFFF)
            return juce::Result::fail ("character code out of range: \"" + text + "\"");

        result = (juce::juce_wchar) value;
        return juce::Result::ok();
    }

    /** Reads a list such as "0x20-0x7E 0xA0-0xFF 0x2026". */
    juce::Result parseCharacterList (const juce::String& text, juce::Array<juce::juce_wchar>& result)
    {
        for (const auto& token : juce::StringArray::fromTokens (text, " \t\r\n", ""))
        {
            if (token.isEmpty())
                continue;

            // For "0x20-0x7E" the dash is at 4, which gives 0x20 and 0x7E and so 95 characters. A
            // token without a dash is a range of one. A token that starts with a dash leaves an
            // empty first part, which parseCodePoint refuses.
            const auto dash = token.indexOfChar ('-');
            juce::juce_wchar first = 0, last = 0;

            if (auto r = parseCodePoint (dash < 0 ? token : token.substring (0, dash), first); r.failed())
                return r;

            last = first;

            if (dash >= 0)
                if (auto r = parseCodePoint (token.substring (dash + 1), last); r.failed())
                    return r;

            if (last < first)
                return juce::Result::fail ("empty character range: " + token);

            // Ranges may overlap: a character keeps its first place and is listed once.
            for (auto c = first; c <= last; ++c)
                result.addIfNotAlreadyThere (c);
        }

        return juce::Result::ok();
    }

    //==============================================================================
    juce::Result renderDrawing (const juce::File& source, juce::MemoryBlock& png)
    {
        // Renders an SVG at its own pixel size and leaves the encoded PNG in png. The parser can
        // return a root and still report an error, so both are tested.
        juce::XmlDocument document (source);
        const auto svg = document.getDocumentElement();

        if (svg == nullptr || document.getLastParseError().isNotEmpty() || ! svg->hasTagName ("svg"))
            return juce::Result::fail ("not an SVG document: " + source.getFullPathName() + " " + document.getLastParseError());

        // A missing attribute reads as 0 and is refused below, before an image of that size is
        // made.
        const auto width = svg->getIntAttribute ("width");
        const auto height = svg->getIntAttribute ("height");

        if (width <= 0 || height <= 0 || width > maximumImageSide || height > maximumImageSide)
            return juce::Result::fail ("a rendered drawing needs a width and height in pixels: " + source.getFullPathName());

        const auto drawable = juce::Drawable::createFromSVG (*svg);

        if (drawable == nullptr)
            return juce::Result::fail ("the drawing does not parse: " + source.getFullPathName());

        // Cleared on creation, so parts the drawing leaves open stay transparent. The software
        // type keeps the pixels in plain memory.
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

        {
            // The inner scope ends the Graphics before the image is encoded, so that all drawing
            // has reached the pixels.
            juce::Graphics g (image);
            drawable->draw (g, 1.0f);
        }

        // Replaces what the block held. The block is cut to the bytes written when the stream is
        // destroyed, so callers read it after the return.
        juce::MemoryOutputStream out (png, false);
        juce::PNGImageFormat format;

        if (! format.writeImageToStream (image, out))
            return juce::Result::fail ("could not encode " + source.getFullPathName());

        return juce::Result::ok();
    }

    /** Refuses broken sources at build time rather than letting the skin reader skip them quietly. */
    juce::Result checkSourceFile (const juce::String& memberPath, const juce::MemoryBlock& data)
    {
        // Files of other kinds pass unchecked. Drawings that are to be rendered do not come here;
        // renderDrawing does its own tests on them.
        const bool isDrawing = memberPath.endsWithIgnoreCase (".svg");

        if (isDrawing || memberPath.endsWithIgnoreCase (".xml"))
        {
            juce::XmlDocument document (data.toString());
            const auto root = document.getDocumentElement();

            // The framework's reader forgives some damage; the sources must not need it.
            if (root == nullptr || document.getLastParseError().isNotEmpty())
                return juce::Result::fail (memberPath + " does not parse: " + document.getLastParseError());

            if (isDrawing && (! root->hasTagName ("svg") || juce::Drawable::createFromSVG (*root) == nullptr))
                return juce::Result::fail ("not an SVG drawing: " + memberPath);

            // The path is compared whole, so a file of this name in a subfolder is parsed as XML
            // but not held to these rules. The version is compared as a number: "2" and "2.0" both
            // pass.
            if (memberPath == componentFileName
                && (! root->hasTagName ("SKIN")
                    || root->getStringAttribute ("skinEngineVersion").getDoubleValue() != 2.0
                    || root->getStringAttribute ("skin").isEmpty()))
                return juce::Result::fail (memberPath + " needs a SKIN root with skinEngineVersion 2.0 and a skin attribute");
        }

        return juce::Result::ok();
    }

    // The single way into a MemberMap, so its two rules hold for folder files and manifest items
    // alike. emplace leaves an existing entry untouched and reports it, which catches a folder
    // that has both knob.png and knob.png.svg, since both become knob.png.
    juce::Result addMember (MemberMap& members, const juce::String& path, Member member)
    {
        if (path == missingFontName)
            return juce::Result::fail (missingFontName + " must not be a member: the skin readers rely on its absence");

        if (! members.emplace (path, std::move (member)).second)
            return juce::Result::fail ("two sources for the member " + path);

        return juce::Result::ok();
    }

    // Member paths are relative to the folder, so several folders of one archive merge into a
    // single tree. The order in which the system lists the files does not matter, as the map sorts
    // them.
    juce::Result collectFolder (const juce::File& folder, MemberMap& members)
    {
        if (! folder.isDirectory())
            return juce::Result::fail ("no source folder " + folder.getFullPathName());

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        {
            const auto& file = entry.getFile();
            const auto relative = file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');

            // Editor back-ups and hidden files are not skin content.
            if (relative.startsWithChar ('.') || relative.contains ("/.") || relative.endsWithChar ('~'))
                continue;

            Member member;

            // Tested before the file is loaded as it is, because the SVG source itself must not
            // become a member.
            if (relative.endsWithIgnoreCase (renderedSuffix))
            {
                if (auto r = renderDrawing (file, member.data); r.failed())
                    return r;

                member.isCompressed = true;

                // Drops ".svg": knob.png.svg is stored as knob.png.
                if (auto r = addMember (members, relative.dropLastCharacters (4), std::move (member)); r.failed())
                    return r;

                continue;
            }

            if (! file.loadFileAsData (member.data))
                return juce::Result::fail ("cannot read " + file.getFullPathName());

            if (auto r = checkSourceFile (relative, member.data); r.failed())
                return r;

            // PNG data is deflated already. Plain .svg and .xml members stay false here and are
            // deflated by writeArchive.
            member.isCompressed = relative.endsWithIgnoreCase (".png");

            if (auto r = addMember (members, relative, std::move (member)); r.failed())
                return r;
        }

        return juce::Result::ok();
    }

    //==============================================================================
    /** The one package file whose path is the name or ends with "/" + name. */
    juce::Result findSystemFile (const juce::StringArray& systemFiles, const juce::String& name, juce::File& result)
    {
        // The slash in front of the name makes it match whole path parts: "Sans.ttf" finds
        // /fonts/Sans.ttf but not /fonts/MySans.ttf. A path listed twice counts once. No match and
        // several matches are both refused, since a guess could put the wrong font into the skin.
        juce::StringArray matches;

        for (const auto& path : systemFiles)
            if (path == name || path.endsWith ("/" + name))
                matches.addIfNotAlreadyThere (path);

        if (matches.size() != 1)
            return juce::Result::fail (juce::String (matches.size()) + " font package files match \"" + name
                                       + "\"; scripts/setup installs the packages");

        // The matches come from the command line, where parseArguments has required absolute
        // paths.
        result = juce::File (matches[0]);

        if (! result.existsAsFile())
            return juce::Result::fail ("missing package file " + result.getFullPathName());

        return juce::Result::ok();
    }

    /** Whether the source face itself has the character; with no fallback font a missing one comes back as glyph 0. */
    bool hasCharacter (juce::Typeface& face, juce::juce_wchar c, float& advance)
    {
        // advance is written when the result is true and left alone otherwise.
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

        // The FreeType faces number their glyphs by character code.
        if (glyphs.size() != 1 || glyphs.getFirst() != (int) c || offsets.size() < 2)
            return false;

        // Offsets start at 0 and carry one entry more than the glyphs, so the second is where a
        // next glyph would start: the advance.
        advance = offsets[1];
        return true;
    }

    // Builds a serialised typeface from the GLYPH elements of the spec, the source font's outlines
    // for the listed characters, and the kerning that font applies between pairs of them. A GLYPH
    // wins over the font's own outline for the same character.
    juce::Result makeTypeface (const juce::XmlElement& spec, const juce::File& source,
                               const juce::Array<juce::juce_wchar>& characters, juce::MemoryBlock& result)
    {
        juce::MemoryBlock fontData;

        if (! source.loadFileAsData (fontData))
            return juce::Result::fail ("cannot read " + source.getFullPathName());

        const auto sourceFace = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

        if (sourceFace == nullptr || sourceFace->getName().isEmpty())
            return juce::Result::fail ("not a font FreeType can read: " + source.getFullPathName());

        const auto member = spec.getStringAttribute ("member");
        // Collected before the copying, so that a GLYPH can also stand in for a character the
        // source font lacks.
        std::map<juce::juce_wchar, std::pair<juce::Path, float>> ownGlyphs;

        for (auto* glyph : spec.getChildWithTagNameIterator ("GLYPH"))
        {
            juce::juce_wchar code = 0;

            if (auto r = parseCodePoint (glyph->getStringAttribute ("code"), code); r.failed())
                return juce::Result::fail (member + ": " + r.getErrorMessage());

            // Path and advance go into the face unscaled, so the manifest has to give them in the
            // units of the outlines copied from the source face.
            const auto path = juce::Drawable::parseSVGPath (glyph->getStringAttribute ("path"));
            const auto advance = (float) glyph->getDoubleAttribute ("advance");

            if (path.isEmpty() || advance <= 0.0f)
                return juce::Result::fail (member + ": a GLYPH needs a path and a positive advance");

            ownGlyphs[code] = { path, advance };
        }

        juce::CustomTypeface face;
        // The name comes from the manifest and not from the font, because run() has checked the
        // manifest's names for duplicates. The ascent is the source's, so the copied outlines keep
        // their place in the line.
        face.setCharacteristics (spec.getStringAttribute ("name"), spec.getStringAttribute ("style", "Regular"),
                                 sourceFace->getAscent(), ' ');

        std::map<juce::juce_wchar, float> copied; // character -> advance, for the kerning pass

        for (const auto c : characters)
        {
            // Glyphs taken from the manifest are not entered in copied, so they get no kerning
            // from the source font.
            if (const auto own = ownGlyphs.find (c); own != ownGlyphs.end())
            {
                face.addGlyph (c, own->second.first, own->second.second);
                continue;
            }

            float advance = 0.0f;

            if (! hasCharacter (*sourceFace, c, advance))
            {
                // Printable ASCII runs from 0x20 to 0x7E, and a listed character from it that
                // neither the font nor a GLYPH supplies fails the build.
                if (c >= 0x20 && c < 0x7F)
                    return juce::Result::fail (member + ": the font lacks the character " + juce::String::charToString (c));

                continue; // outside ASCII a font may lack a few; the framework's fallback draws them
            }

            juce::Path outline;
            // hasCharacter has just shown that the glyph number equals the character code, which
            // is why c can be passed as a glyph number.
            sourceFace->getOutlineForGlyph ((int) c, outline);
            face.addGlyph (c, outline, advance);
            copied[c] = advance;
        }

        // Covers GLYPH codes outside the manifest's character list; those inside it were added in
        // the loop above.
        for (const auto& [c, glyph] : ownGlyphs)
            if (! characters.contains (c))
                face.addGlyph (c, glyph.first, glyph.second);

        // Tries each ordered pair, a character with itself included, as the kerning of AV may
        // differ from that of VA. The work grows with the square of the set: 95 characters make
        // 9025 pairs.
        for (const auto& [first, advance] : copied)
        {
            for (const auto& second : copied)
            {
                juce::Array<int> glyphs;
                juce::Array<float> offsets;
                sourceFace->getGlyphPositions (juce::String::charToString (first) + juce::String::charToString (second.first),
                                               glyphs, offsets);

                // The second glyph starts at the first one's advance plus the kerning. With an
                // advance of 0.60 and a start at 0.57 the pair gets -0.03.
                if (offsets.size() > 1)
                    face.addKerningPair (first, second.first, offsets[1] - advance);
            }
        }

        juce::MemoryOutputStream out (result, false);

        if (! face.writeToStream (out))
            return juce::Result::fail ("could not serialise " + member);

        return juce::Result::ok();
    }

    //==============================================================================
    juce::Result writeArchive (const MemberMap& members, const juce::File& target)
    {
        if (members.find (componentFileName) == members.end())
            return juce::Result::fail (target.getFileName() + " has no " + componentFileName);

        // A fixed time keeps the archive the same from build to build.
        const juce::Time storedTime (2024, 0, 1, 0, 0, 0, 0, true);
        juce::ZipFile::Builder builder;

        auto add = [&builder, &storedTime] (const juce::String& path, const Member& member)
        {
            // The stream reads the member's bytes in place, without a copy, so the map has to stay
            // unchanged until writeToStream is done. The builder owns the stream. Level 0 stores
            // the bytes as they are and 9 deflates hardest.
            builder.addEntry (new juce::MemoryInputStream (member.data, false), member.isCompressed ? 0 : 9, path, storedTime);
        };

        // The component file first: a reader that looks for it finds it at once.
        add (componentFileName, members.at (componentFileName));

        for (const auto& [path, member] : members)
            if (path != componentFileName)
                add (path, member);

        // The folder has to exist first, since the temporary file is made beside the target.
        if (! target.getParentDirectory().createDirectory())
            return juce::Result::fail ("cannot create " + target.getParentDirectory().getFullPathName());

        // Deletes its file when it goes out of scope, so an early return leaves no half-written
        // archive and the old target stays as it was.
        juce::TemporaryFile temporary (target);

        {
            // The scope closes this stream before the rename below; some platforms refuse to move
            // an open file.
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
                return juce::Result::fail ("cannot write " + temporary.getFile().getFullPathName());

            // Buffered bytes are written out here, so an error such as a full disk can show in the
            // status after writeToStream has succeeded.
            out.flush();

            if (out.getStatus().failed())
                return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage());
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail ("cannot replace " + target.getFullPathName());

        return juce::Result::ok();
    }

    // Gathers the members in memory, folders first and then the TYPEFACE and COPY items in
    // manifest order. The target is not touched until writeArchive, so a failure before that
    // leaves an existing archive in place.
    juce::Result packArchive (const juce::XmlElement& spec, const Arguments& args,
                              const juce::Array<juce::juce_wchar>& characters, const juce::File& target)
    {
        MemberMap members;

        for (const auto& folder : juce::StringArray::fromTokens (spec.getStringAttribute ("folders"), " ", ""))
            if (folder.isNotEmpty())
                if (auto r = collectFolder (args.resources.getChildFile (folder), members); r.failed())
                    return r;

        for (auto* item : spec.getChildIterator())
        {
            const auto path = item->getStringAttribute ("member");

            // A misspelt element is an error, as skipping it would leave a member out unnoticed.
            if (! item->hasTagName ("TYPEFACE") && ! item->hasTagName ("COPY"))
                return juce::Result::fail ("unknown manifest element " + item->getTagName());

            if (path.isEmpty())
                return juce::Result::fail (item->getTagName() + " without a member path");

            juce::File source;

            if (auto r = findSystemFile (args.systemFiles, item->getStringAttribute ("source"), source); r.failed())
            {
                // A COPY marked optional is left out with a note and the packing goes on. A
                // TYPEFACE has no such way out, even if it carries the attribute.
                if (item->hasTagName ("COPY") && item->getBoolAttribute ("optional"))
                {
                    std::printf ("SkinPacker: note: %s left out (%s)\n", path.toRawUTF8(), r.getErrorMessage().toRawUTF8());
                    continue;
                }

                return juce::Result::fail (path + ": " + r.getErrorMessage());
            }

            Member member;

            if (item->hasTagName ("TYPEFACE"))
            {
                if (! path.endsWithIgnoreCase (".stf"))
                    return juce::Result::fail ("a typeface member ends in .stf: " + path);

                if (auto r = makeTypeface (*item, source, characters, member.data); r.failed())
                    return r;

                member.isCompressed = true;
            }
            else if (! source.loadFileAsData (member.data))
            {
                return juce::Result::fail ("cannot read " + source.getFullPathName());
            }

            // A path that a folder file has already taken fails here, so an item cannot quietly
            // override a folder.
            if (auto r = addMember (members, path, std::move (member)); r.failed())
                return r;
        }

        if (auto r = writeArchive (members, target); r.failed())
            return r;

        // The size is read after writeArchive, so it is that of the finished file.
        std::printf ("SkinPacker: %s: %d members, %lld bytes\n", target.getFileName().toRawUTF8(),
                     (int) members.size(), (long long) target.getSize());
        return juce::Result::ok();
    }

    // The order of the steps matters: the character list and the typeface names are checked before
    // the first archive is packed, and the fallback font is set before the first source font is
    // opened.
    juce::Result run (const Arguments& args)
    {
        const auto manifest = juce::XmlDocument::parse (args.manifest);

        if (manifest == nullptr || ! manifest->hasTagName ("SKIN_ARCHIVES"))
            return juce::Result::fail ("not a skin manifest: " + args.manifest.getFullPathName());

        juce::Array<juce::juce_wchar> characters;

        if (auto r = parseCharacterList (manifest->getStringAttribute ("characters"), characters); r.failed())
            return r;

        // The framework caches rendered glyphs by typeface name and style, across both skins;
        // two faces with one name would show each other's glyphs.
        juce::StringArray typefaceNames;

        for (auto* archive : manifest->getChildWithTagNameIterator ("ARCHIVE"))
        {
            for (auto* typeface : archive->getChildWithTagNameIterator ("TYPEFACE"))
            {
                const auto name = typeface->getStringAttribute ("name");

                if (name.isEmpty() || typefaceNames.contains (name))
                    return juce::Result::fail ("every typeface needs a name of its own: \"" + name + "\"");

                typefaceNames.add (name);
            }
        }

        // Without a fallback face, a character that a source font lacks shows as missing instead
        // of being copied silently from whatever font the build machine happens to have.
        juce::Font::setFallbackFontName ("SkinPacker: no fallback font");

        juce::StringArray packed;

        for (auto* archive : manifest->getChildWithTagNameIterator ("ARCHIVE"))
        {
            const auto fileName = archive->getStringAttribute ("file");
            // Stays an empty File if no output has the archive's file name. Just the name is
            // compared, so the build chooses the folder.
            juce::File target;

            for (const auto& output : args.outputs)
                if (output.getFileName() == fileName)
                    target = output;

            if (target == juce::File())
                return juce::Result::fail ("the manifest's archive " + fileName + " is not among the outputs");

            // An archive replaced in an earlier round stays in place if a later one fails; the
            // error reaches main and its exit code.
            if (auto r = packArchive (*archive, args, characters, target); r.failed())
                return juce::Result::fail (fileName + ": " + r.getErrorMessage());

            packed.add (fileName);
        }

        // The opposite of the test in the loop above: an output that the manifest does not
        // describe.
        for (const auto& output : args.outputs)
            if (! packed.contains (output.getFileName()))
                return juce::Result::fail ("the manifest has no archive " + output.getFileName());

        return juce::Result::ok();
    }
}

//==============================================================================
int main (int argc, char* argv[])
{
    // The message manager only: no window is opened and no display is needed.
    juce::ScopedJuceInitialiser_GUI juceLifetime;

    juce::StringArray args;

    // Starts at 1 to skip the program's own name. The bytes are read as UTF-8, so paths with
    // letters outside ASCII survive.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Arguments arguments;
    auto result = parseArguments (args, arguments);

    // run() relies on complete arguments, so a parse error goes straight to the report below.
    if (result.wasOk())
        result = run (arguments);

    if (result.failed())
    {
        // Errors go to stderr, apart from the notes and totals on stdout, and the exit code of 1
        // lets a build script stop on them.
        std::fprintf (stderr, "SkinPacker: %s\n", result.getErrorMessage().toRawUTF8());
        return 1;
    }

    return 0;
}
