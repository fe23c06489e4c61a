#pragma once

#include "comm/IrImage.h"
#include "comm/IrMessages.h"
#include "comm/SysExCodec.h"
#include "files/PresetTranslatorCorva.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

/**
    The bytes of the files the librarian tests import: presets of the Ostra and of other models,
    impulse responses of both resolutions, and messages of any function, made the way the unit
    and the editor make them.
*/
namespace LibrarianTestFiles
{
    /** Packs an image into its model's preset dump, as the unit would send it. */
    class DumpPacker : public PresetTranslatorCorva
    {
    public:
        DumpPacker() : PresetTranslatorCorva ({}) {}

        juce::MemoryBlock pack (const std::vector<uint8_t>& imageToPack, int model)
        {
            outputImage = imageToPack;
            outputFormat = (uint8_t) model;
            juce::MemoryBlock dump;
            packWords (dump);
            return dump;
        }
    };

    /** One preset of the model, named, with an empty grid. */
    inline juce::MemoryBlock presetFile (const juce::String& name, int model = 18)
    {
        PresetTranslatorCorva::Image image;
        image.dataVersion = 0x1200;
        const auto utf8 = name.toStdString();
        std::copy (utf8.begin(), utf8.begin() + (std::ptrdiff_t) std::min (utf8.size(), image.name.size()), image.name.begin());
        image.body.cells.assign ((size_t) PresetTranslatorCorva::getNumGridCells (model), {});
        return DumpPacker().pack (PresetTranslatorCorva::writeImage (image, model, true), model);
    }

    /** An impulse-response image: its name, its type byte and a decaying tone as float samples. */
    inline juce::MemoryBlock irImage (const juce::String& name, int words, uint8_t type)
    {
        juce::MemoryBlock image ((size_t) words * 4, true);
        auto* bytes = static_cast<uint8_t*> (image.getData());

        for (int i = IrImage::headerWords; i < words; ++i)
        {
            const auto sample = (float) (std::exp (-0.01 * i) * std::sin (0.3 * i) * 0.5);
            uint32_t bits = 0;
            std::memcpy (&bits, &sample, sizeof (bits));
            IrImage::writeWord (bytes, (size_t) i, bits);
        }

        IrImage::writeIrName (bytes, name);
        bytes[IrImage::typeByteIndex] = type;
        return image;
    }

    /** A standard impulse response as the editor exports it (0x7A family). */
    inline juce::MemoryBlock irFile (const juce::String& name)
    {
        const auto image = irImage (name, IrImage::standardWords, IrImage::typeNormal);
        FirmwareVersionRecord device;
        device.model = 18;
        device.major = 12;
        juce::MemoryBlock run;
        IrMessages::buildIrMessages (image.getData(), image.getSize(), IrMessages::userCabinet, 1, device, {}, run);
        return run;
    }

    /** A DeepRes impulse response (0x5A family). */
    inline juce::MemoryBlock deepResIrFile (const juce::String& name)
    {
        const auto image = irImage (name, IrImage::deepResWords, IrImage::typeDeepRes);
        juce::MemoryBlock run;
        IrMessages::buildLegacyIrMessages (image.getData(), image.getSize(), 18, 2, 1, run);
        return run;
    }

    /** Messages of the functions given, each with a one-byte payload. */
    inline juce::MemoryBlock messagesOf (std::initializer_list<int> functions, uint8_t model = 18)
    {
        juce::MemoryBlock bytes;

        for (auto function : functions)
        {
            const uint8_t payload[] = { 0 };
            juce::MidiMessage message;
            SysExCodec::buildFrame (message, (uint8_t) function, payload, 1, model);
            bytes.append (message.getRawData(), (size_t) message.getRawDataSize());
        }

        return bytes;
    }

    /** The data with one byte inside its second message changed (its checksum then fails). */
    inline juce::MemoryBlock damaged (const juce::MemoryBlock& data)
    {
        auto copy = data;
        auto* bytes = static_cast<uint8_t*> (copy.getData());
        int messages = 0;

        for (size_t i = 0; i < copy.getSize(); ++i)
            if (bytes[i] == 0xF0 && ++messages == 2)
            {
                bytes[i + 8] ^= 0x01;
                break;
            }

        return copy;
    }

    inline juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryBlock all;

        for (const auto& part : parts)
            all.append (part.getData(), part.getSize());

        return all;
    }
} // namespace LibrarianTestFiles
