#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/**
    A set of named text values kept in a file of the framework's XML property form:

        <PROPERTIES>
          <VALUE name="KEY" val="text"/>
          <VALUE name="KEY2"><SOME_XML .../></VALUE>
        </PROPERTIES>

    (a value written as a child element, as the framework's own properties file writes a value
    that looks like XML, reads as that element's text). The settings file and the
    language file are kept so.

    Unlike juce::PropertiesFile, the file is read through SafeXmlParser, with a size limit (only
    a regular file is read, and never more than the limit), and only this form is accepted: the framework's binary and compressed forms and anything else
    make the file unreadable, and its values empty. Values are always written as attributes, so
    writing never parses them; the file written is never larger than the limit it is read with.
    Reading and writing cost time in proportion to the number of values. The file is written with writeDataFile (a temporary file renamed
    over it).

    Owned by whoever uses it; message thread, as juce::PropertySet's own lock allows.
*/
class XmlPropertiesFile : public juce::PropertySet
{
public:
    /** Reads the file at once (reload()); nothing is read from a file larger than maxFileBytes. */
    XmlPropertiesFile (const juce::File& file, size_t maxFileBytes);

    /** The file the values come from and are written to. */
    const juce::File& getFile() const noexcept { return file; }

    /**
        Replaces the values with the file's. A file that does not exist, or is empty, gives no
        values and counts as read. Returns the reason a file that exists could not be read (its
        values are then empty); isValidFile() tells the same afterwards.
    */
    juce::Result reload();

    /** Whether the last reload() read the file (or found none). */
    bool isValidFile() const noexcept { return lastReadResult.wasOk(); }

    /** Why the last reload() could not read the file; ok when it could. */
    const juce::Result& getLastReadResult() const noexcept { return lastReadResult; }

    /** Whether a value changed since the last read or write. */
    bool needsToBeSaved() const noexcept { return changed; }

    /** Writes the values to the file; returns the failure, naming the file, when it could not be written. */
    juce::Result save();

    /**
        Reads the XML property form from raw file bytes into values (emptied first). Returns
        the reason when the bytes are not that form or larger than maxFileBytes. Any thread.
    */
    static juce::Result readData (const void* data, size_t size, size_t maxFileBytes, juce::StringPairArray& values);

    /**
        The bytes save() writes for these values: never more than maxFileBytes, so that what is
        written always reads again. Values that would make it larger are left out, the largest
        first, and their keys appended to leftOut (when given). Any thread.
    */
    static juce::MemoryBlock createData (const juce::StringPairArray& values, size_t maxFileBytes, juce::StringArray* leftOut = nullptr);

protected:
    void propertyChanged() override;

private:
    const juce::File file;
    const size_t maxBytes;
    juce::Result lastReadResult = juce::Result::ok();
    bool changed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XmlPropertiesFile)
};
