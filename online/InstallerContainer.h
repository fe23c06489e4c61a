#pragma once

#include <juce_core/juce_core.h>

/**
    The encrypted installer container the update service may send in place of a plain installer:

        offset 0   4 bytes  format version, 1 (unsigned, big-endian, like every number here)
        offset 4   4 bytes  N, the length of the encrypted head
        offset 8   4 bytes  check value: the head's 16-bit little-endian words combined with XOR
                            (an odd last byte takes no part), in the low 16 bits
        offset 12  N bytes  the head, one number (least significant byte first) encrypted with RSA
        then                the plain tail

    The installer is the decrypted head (least significant byte first, as many bytes as the number
    needs) followed by the tail. The key is the framework's RSAKey text form: two hexadecimal numbers
    separated by ",". Any thread.
*/
namespace InstallerContainer
{
    /** The longest head read (an 8192-bit number): a longer one is refused, so decryption cost stays bounded. */
    constexpr juce::uint32 maxHeadBytes = 1024;

    /** The longest key text taken. */
    constexpr int maxKeyCharacters = 4200;

    /** The 16-bit XOR check of a head. */
    juce::uint32 checkValue (const void* head, size_t size) noexcept;

    /**
        Turns a container into the installer. False, with installer left empty, when the container is
        too short, not version 1, its check value or head length wrong, the key unusable (empty text,
        a zero number, too long) or the head zero.
    */
    bool open (const juce::MemoryBlock& container, const juce::String& keyText, juce::MemoryBlock& installer);

    /** Makes a container of an installer with a key (the counterpart of open, for tests and tools); empty when the key is unusable. */
    juce::MemoryBlock make (const juce::MemoryBlock& head, const juce::MemoryBlock& tail, const juce::String& keyText);
} // namespace InstallerContainer
