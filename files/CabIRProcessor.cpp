#include "files/CabIRProcessor.h"

void CabIRProcessor::describeIr (juce::MemoryBlock* image, const juce::String& name) const
{
    if (image == nullptr || image->getSize() < (size_t) nameLength + 1)
        return;

    auto* bytes = static_cast<uint8_t*> (image->getData());
    auto character = name.getCharPointer();

    for (int i = 0; i < nameLength; ++i)
    {
        const auto code = character.isEmpty() ? (juce::juce_wchar) ' ' : character.getAndAdvance();
        bytes[i] = (uint8_t) (code & 0xFF);
    }
}
