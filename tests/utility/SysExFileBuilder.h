#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>

/** Builds SysEx files of the unit's messages for the firmware utility's tests. */
struct SysExFileBuilder
{
    juce::MemoryBlock bytes;

    /** Appends one framed message: F0 00 01 74, model, function, payload, checksum, F7. */
    SysExFileBuilder& message (uint8_t model, uint8_t function, std::initializer_list<uint8_t> payload = { 1, 2, 3 })
    {
        juce::MemoryBlock frame;
        const uint8_t head[] = { 0xF0, 0x00, 0x01, 0x74, model, function };
        frame.append (head, sizeof (head));

        for (auto b : payload)
            frame.append (&b, 1);

        uint8_t sum = 0;

        for (size_t i = 0; i < frame.getSize(); ++i)
            sum ^= static_cast<const uint8_t*> (frame.getData())[i];

        const uint8_t tail[] = { static_cast<uint8_t> (sum & 0x7F), 0xF7 };
        frame.append (tail, sizeof (tail));
        bytes.append (frame.getData(), frame.getSize());
        return *this;
    }

    /** Appends count messages of one function. */
    SysExFileBuilder& messages (int count, uint8_t model, uint8_t function)
    {
        for (int i = 0; i < count; ++i)
            message (model, function, { static_cast<uint8_t> (i & 0x7F), 0x10, 0x20 });

        return *this;
    }

    /** Appends raw bytes (garbage between messages, a cut-off message). */
    SysExFileBuilder& raw (std::initializer_list<uint8_t> data)
    {
        for (auto b : data)
            bytes.append (&b, 1);

        return *this;
    }

    /** Cuts the file to its first size bytes. */
    SysExFileBuilder& cutTo (size_t size)
    {
        bytes.setSize (juce::jmin (size, bytes.getSize()));
        return *this;
    }
};
