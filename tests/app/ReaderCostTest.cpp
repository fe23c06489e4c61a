#include "comm/SysExClassification.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "layout/LayoutFiles.h"
#include "layout/OstraEffectManager.h"
#include "pages/editor/GlobalScaleFile.h"
#include "core/SafeXmlParser.h"
#include "skin/SkinResourceChecks.h"
#include "core/XmlPropertiesFile.h"
#include "support/CostProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Every reader of outside data costs time and memory in proportion to its input: each is given a
// generated input of the shape that costs it most and one eight times larger. What a reader costs
// lies mostly in the framework's calls it makes (a list walked to its end, a search of the values
// read so far), which no counter of ours can see, so the processor time of this thread is compared.
// (The fuzzers look for inputs that break a reader; their inputs stay small.)

namespace
{
    struct Reader
    {
        const char* name;
        std::function<juce::MemoryBlock (int units)> makeInput;
        std::function<void (const juce::MemoryBlock&)> read;
        int units;    // of the smaller input to start from
        int maxUnits; // the largest input the reader takes whole (beyond its limits it refuses at once)
    };

    juce::MemoryBlock textOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    juce::MemoryBlock repeated (const juce::String& head, const juce::String& unit, const juce::String& tail, int count)
    {
        juce::MemoryOutputStream out;
        out << head;

        for (int i = 0; i < count; ++i)
            out << unit.replace ("#", juce::String (i));

        out << tail;
        return textOf (out.toString());
    }

    juce::MemoryBlock sysExPairs (int count)
    {
        juce::MemoryBlock bytes;

        for (int i = 0; i < count; ++i)
        {
            for (const auto function : { SysExCodec::functionPresetHeader, SysExCodec::functionPresetEnd })
            {
                const uint8_t payload[] = { 0 };
                juce::MidiMessage message;
                SysExCodec::buildFrame (message, function, payload, 1, SysExCodec::modelOstra);
                bytes.append (message.getRawData(), (size_t) message.getRawDataSize());
            }
        }

        return bytes;
    }

    juce::MemoryBlock definitionsCache (int definitions)
    {
        juce::MemoryBlock data;
        juce::MemoryOutputStream out (data, false);
        out.writeInt (9);
        out.writeInt (4);
        out.writeShort (EffectManager::cacheFormatVersion);
        out.writeRepeatedByte (' ', EffectManager::BuildStamp().size());
        out.writeInt (1);
        out.writeInt (25);
        out.writeInt (definitions);

        for (int d = 0; d < definitions; ++d)
        {
            out.writeShort ((short) d);
            out.writeInt (0);

            for (int i = 0; i < 4; ++i)
                out.writeFloat (0.0f);

            out.writeInt (4);

            for (int t = 0; t < 4; ++t)
            {
                out.writeInt (4);
                out.write ("Text", 4);
            }

            out.writeShort (0);
            out.writeInt (0);
        }

        out.flush();
        return data;
    }
} // namespace

TEST (ReaderCost, everyReaderOfOutsideDataCostsInProportionToItsInput)
{
    const SafeXmlParser::Limits wideXml { 64 * 1024 * 1024, 16, false, 256, 2000000 }; // 500,000 elements

    const Reader readers[] = {
        { "the XML parser, wide", [] (int n) { return repeated ("<r>", "<e a=\"#\" b=\"x\">t</e>", "</r>", n); },
          [&] (const juce::MemoryBlock& d) { EXPECT_NE (SafeXmlParser::parseData (d.getData(), d.getSize(), wideXml), nullptr); }, 5000, 400000 },
        { "the property files", [] (int n) { return repeated ("<PROPERTIES>", "<VALUE name=\"K#\" val=\"v\"/>", "</PROPERTIES>", n); },
          [] (const juce::MemoryBlock& d)
          {
              juce::StringPairArray values;
              EXPECT_TRUE (XmlPropertiesFile::readData (d.getData(), d.getSize(), 16 * 1024 * 1024, values).wasOk());
          }, 4000, 160000 },
        { "the global-scale file", [] (int n) { return repeated ("<root>", "<param value=\"#\"/>", "</root>", n); },
          [] (const juce::MemoryBlock& d)
          {
              juce::StringArray values;
              GlobalScaleFile::parse (d.getData(), d.getSize(), values);
          }, 500, 4000 },
        { "the layout files", [] (int n) { return repeated ("<LAYOUT>", "<CONTROL name=\"c#\" x=\"1\" y=\"2\"/>", "</LAYOUT>", n); },
          [] (const juce::MemoryBlock& d)
          {
              juce::String error;
              LayoutFiles::parseData (d.getData(), d.getSize(), error);
          }, 3000, 120000 },
        { "the SVG check", [] (int n) { return repeated ("<svg clip-path=\"url(#elsewhere)\">", "<g id=\"c#\"><rect/></g>", "</svg>", n); },
          [&] (const juce::MemoryBlock& d)
          {
              const auto svg = SafeXmlParser::parseData (d.getData(), d.getSize(), wideXml);
              ASSERT_NE (svg, nullptr);
              SkinResourceChecks::isSvgSafe (*svg);
          }, 1000, 400000 },
        { "the SysEx classification", sysExPairs,
          [] (const juce::MemoryBlock& d) { SysExCodec::classifySysExData (d.getData(), d.getSize()); }, 2500, 400000 },
        { "the SysEx splitter", sysExPairs,
          [] (const juce::MemoryBlock& d)
          {
              juce::OwnedArray<juce::MemoryBlock> pieces;
              SysExCodec::splitMessages (d.getData(), d.getSize(), SysExCodec::functionPresetHeader, SysExCodec::modelOstra, pieces);
          }, 2500, 400000 },
        { "the definitions cache", definitionsCache,
          [] (const juce::MemoryBlock& d)
          {
              OstraEffectManager manager;
              manager.readDefinitionsCacheData (d.getData(), d.getSize());
          }, 1000, 64000 },
    };

    for (const auto& reader : readers)
    {
        SCOPED_TRACE (reader.name);

        // A reader that grows with the square of its input takes sixty-four times as long for
        // eight times the input; one in proportion to it about eight times.
        const auto growth = CostProbe::measureGrowth ([&reader] (int units)
                                                      {
                                                          auto input = std::make_shared<juce::MemoryBlock> (reader.makeInput (units));
                                                          return [&reader, input] { reader.read (*input); };
                                                      },
                                                      reader.units, reader.maxUnits);
        EXPECT_TRUE (growth.isInProportion()) << growth.describe();

        const auto large = reader.makeInput (CostProbe::Growth::sizeRatio * growth.smallUnits);
        EXPECT_LT (CostProbe::peakGrowthBytes ([&] { reader.read (large); }), 64 * (juce::int64) large.getSize() + CostProbe::mebibytes (32))
            << large.getSize() << " bytes";
    }
}
