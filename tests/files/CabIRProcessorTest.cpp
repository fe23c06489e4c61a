#include "files/CabIRProcessor.h"

#include <gtest/gtest.h>

TEST (CabIRProcessor, describeIrWritesThirtyOneBlankPaddedBytesAndLeavesTheRest)
{
    struct Case
    {
        const char* what;
        juce::String name;
        size_t size;
        juce::String expectedName; // bytes 0 to 30 when the image is named
        bool named;
    };

    const Case cases[] = {
        { "a short name is padded with blanks", "<EMPTY>", 64, juce::String ("<EMPTY>").paddedRight (' ', 31), true },
        { "a long name keeps its first 31 characters", "0123456789012345678901234567890123456789", 32,
          "0123456789012345678901234567890", true },
        { "an empty name gives blanks", {}, 40, juce::String().paddedRight (' ', 31), true },
        { "an image shorter than 32 bytes is left alone", "Name", 31, {}, false },
    };

    CabIRProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock image (c.size);
        image.fillWith (0xFF);
        processor.describeIr (&image, c.name);

        const auto* bytes = static_cast<const uint8_t*> (image.getData());

        if (c.named)
        {
            EXPECT_EQ (juce::String (juce::CharPointer_ASCII (static_cast<const char*> (image.getData())), 31), c.expectedName);

            for (size_t i = 31; i < c.size; ++i)
                ASSERT_EQ (bytes[i], 0xFF) << i;
        }
        else
        {
            for (size_t i = 0; i < c.size; ++i)
                ASSERT_EQ (bytes[i], 0xFF) << i;
        }
    }

    // A character beyond one byte keeps its low 8 bits.
    juce::MemoryBlock image (32);
    processor.describeIr (&image, juce::String::charToString ((juce::juce_wchar) 0x1E9E));
    EXPECT_EQ (static_cast<const uint8_t*> (image.getData())[0], 0x9E);

    processor.describeIr (nullptr, "nothing happens");
}
