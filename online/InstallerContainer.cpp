/*
 * Opens and builds installer containers: a 12-byte header, an RSA-encrypted head and a plain tail.
 * Both directions share the key parsing, the check value and the same RSA step, so open needs the
 * other half of the key pair that make used. The check value covers the encrypted head, which lets
 * open test it before doing any RSA work.
 */
#include "online/InstallerContainer.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
    constexpr size_t headerBytes = 12;

    juce::uint32 readBigEndian (const uint8_t* bytes) noexcept
    {
        // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would
        // not fit a signed int. Bytes 0, 0, 1, 2 give 258.
        return ((juce::uint32) bytes[0] << 24) | ((juce::uint32) bytes[1] << 16) | ((juce::uint32) bytes[2] << 8) | (juce::uint32) bytes[3];
    }

    void writeBigEndian (uint8_t* bytes, juce::uint32 value) noexcept
    {
        bytes[0] = (uint8_t) (value >> 24);
        bytes[1] = (uint8_t) (value >> 16);
        bytes[2] = (uint8_t) (value >> 8);
        bytes[3] = (uint8_t) value;
    }

    /** The key when its text is usable: one "," between two non-zero hexadecimal numbers. */
    bool makeKey (const juce::String& keyText, juce::RSAKey& key)
    {
        if (keyText.length() > InstallerContainer::maxKeyCharacters || ! keyText.containsChar (','))
            return false;

        const auto first = keyText.upToFirstOccurrenceOf (",", false, false).trim();
        const auto second = keyText.fromFirstOccurrenceOf (",", false, false).trim();

        // The empty tests are needed because containsOnly accepts empty text. A second comma lands
        // in the second part and is refused here.
        if (first.isEmpty() || second.isEmpty() || ! first.containsOnly ("0123456789abcdefABCDEF") || ! second.containsOnly ("0123456789abcdefABCDEF"))
            return false;

        key = juce::RSAKey (first + "," + second);
        return key.isValid();
    }
} // namespace

juce::uint32 InstallerContainer::checkValue (const void* head, size_t size) noexcept
{
    auto* bytes = static_cast<const uint8_t*> (head);
    juce::uint32 check = 0;

    // Bytes 01 02 03 04 give 0x0201 XOR 0x0403, which is 0x0602. Testing i + 1 skips an odd last
    // byte and copes with size 0.
    for (size_t i = 0; i + 1 < size; i += 2)
        check ^= (juce::uint32) bytes[i] | ((juce::uint32) bytes[i + 1] << 8);

    return check & 0xFFFFu;
}

bool InstallerContainer::open (const juce::MemoryBlock& container, const juce::String& keyText, juce::MemoryBlock& installer)
{
    installer.reset();

    if (container.getSize() < headerBytes)
        return false;

    auto* bytes = static_cast<const uint8_t*> (container.getData());
    const auto version = readBigEndian (bytes);
    const auto headBytes = readBigEndian (bytes + 4);
    const auto check = readBigEndian (bytes + 8);

    // The size test above keeps this subtraction from wrapping below zero. A head that fills the
    // rest exactly is allowed and means an empty tail.
    if (version != 1 || headBytes == 0 || headBytes > maxHeadBytes || headBytes > container.getSize() - headerBytes)
        return false;

    // The upper 16 bits of the stored field are ignored.
    if ((check & 0xFFFFu) != checkValue (bytes + headerBytes, headBytes))
        return false;

    juce::RSAKey key;

    if (! makeKey (keyText, key))
        return false;

    juce::BigInteger value;
    value.loadFromMemoryBlock (juce::MemoryBlock (bytes + headerBytes, headBytes));

    if (value.isZero() || ! key.applyToValue (value))
        return false;

    // The output is written only after the last test that can fail, which keeps it empty on every
    // false return.
    installer = value.toMemoryBlock();
    const auto tailStart = headerBytes + headBytes;
    installer.append (bytes + tailStart, container.getSize() - tailStart);
    return true;
}

// The number keeps no high zero bytes, so head has to end in a non-zero byte to come back from
// open byte for byte.
juce::MemoryBlock InstallerContainer::make (const juce::MemoryBlock& head, const juce::MemoryBlock& tail, const juce::String& keyText)
{
    juce::RSAKey key;

    if (! makeKey (keyText, key))
        return {};

    juce::BigInteger value;
    value.loadFromMemoryBlock (head);

    if (value.isZero() || ! key.applyToValue (value))
        return {};

    const auto encrypted = value.toMemoryBlock();

    // Keeps to the bound that open enforces, so no container is made that open would refuse for
    // its length.
    if (encrypted.getSize() > maxHeadBytes)
        return {};

    juce::MemoryBlock container (headerBytes);
    auto* bytes = static_cast<uint8_t*> (container.getData());
    // The header is written before the appends, because growing the block may move its memory and
    // leave bytes dangling. A 256-byte head and a 1000-byte tail make 1268 bytes.
    writeBigEndian (bytes, 1);
    writeBigEndian (bytes + 4, (juce::uint32) encrypted.getSize());
    writeBigEndian (bytes + 8, checkValue (encrypted.getData(), encrypted.getSize()));
    container.append (encrypted.getData(), encrypted.getSize());
    container.append (tail.getData(), tail.getSize());
    return container;
}
