#include "comm/SysExClassification.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "layout/LayoutFiles.h"
#include "layout/OstraEffectManager.h"
#include "pages/GlobalScaleFile.h"
#include "core/SafeXmlParser.h"
#include "skin/SkinResourceChecks.h"
#include "core/XmlPropertiesFile.h"
#include "support/CostProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// Every reader of outside data costs time and memory in proportion to its input: each is given a
// generated input of a megabyte or so and one four times larger, of the shape that costs it most.
// (The fuzzers look for inputs that break a reader; their inputs stay small.)

namespace
{
    struct Reader
    {
        const char* name;
        std::function<juce::MemoryBlock (int units)> makeInput;
        std::function<void (const juce::MemoryBlock&)> read;
        int units; // of the smaller input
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

    /** The shortest of three runs: a loaded machine slows a run down, never speeds one up. */
    CostProbe::Cost cheapestOfThree (const std::function<void()>& work)
    {
        CostProbe::Cost cheapest { 1.0e9, std::numeric_limits<juce::int64>::max() };

        for (int run = 0; run < 3; ++run)
        {
            const auto cost = CostProbe::measure (work);
            cheapest.seconds = std::min (cheapest.seconds, cost.seconds);
            cheapest.peakGrowthBytes = std::min (cheapest.peakGrowthBytes, cost.peakGrowthBytes);
        }

        return cheapest;
    }
} // namespace

TEST (ReaderCost, everyReaderOfOutsideDataCostsInProportionToItsInput)
{
    const SafeXmlParser::Limits wideXml { 64 * 1024 * 1024, 16, false, 256, 2000000 };

    const Reader readers[] = {
        { "the XML parser, wide", [] (int n) { return repeated ("<r>", "<e a=\"#\" b=\"x\">t</e>", "</r>", n); },
          [&] (const juce::MemoryBlock& d) { EXPECT_NE (SafeXmlParser::parseData (d.getData(), d.getSize(), wideXml), nullptr); }, 40000 },
        { "the property files", [] (int n) { return repeated ("<PROPERTIES>", "<VALUE name=\"K#\" val=\"v\"/>", "</PROPERTIES>", n); },
          [] (const juce::MemoryBlock& d)
          {
              juce::StringPairArray values;
              EXPECT_TRUE (XmlPropertiesFile::readData (d.getData(), d.getSize(), 16 * 1024 * 1024, values).wasOk());
          }, 30000 },
        { "the global-scale file", [] (int n) { return repeated ("<root>", "<param value=\"#\"/>", "</root>", n); },
          [] (const juce::MemoryBlock& d)
          {
              juce::StringArray values;
              GlobalScaleFile::parse (d.getData(), d.getSize(), values);
          }, 12000 },
        { "the layout files", [] (int n) { return repeated ("<LAYOUT>", "<CONTROL name=\"c#\" x=\"1\" y=\"2\"/>", "</LAYOUT>", n); },
          [] (const juce::MemoryBlock& d)
          {
              juce::String error;
              LayoutFiles::parseData (d.getData(), d.getSize(), error);
          }, 25000 },
        { "the SVG check", [] (int n) { return repeated ("<svg clip-path=\"url(#elsewhere)\">", "<g id=\"c#\"><rect/></g>", "</svg>", n); },
          [&] (const juce::MemoryBlock& d)
          {
              const auto svg = SafeXmlParser::parseData (d.getData(), d.getSize(), wideXml);
              ASSERT_NE (svg, nullptr);
              SkinResourceChecks::isSvgSafe (*svg);
          }, 8000 },
        { "the SysEx classification", sysExPairs,
          [] (const juce::MemoryBlock& d) { SysExCodec::classifySysExData (d.getData(), d.getSize()); }, 20000 },
        { "the SysEx splitter", sysExPairs,
          [] (const juce::MemoryBlock& d)
          {
              juce::OwnedArray<juce::MemoryBlock> pieces;
              SysExCodec::splitMessages (d.getData(), d.getSize(), SysExCodec::functionPresetHeader, SysExCodec::modelOstra, pieces);
          }, 20000 },
        { "the definitions cache", definitionsCache,
          [] (const juce::MemoryBlock& d)
          {
              OstraEffectManager manager;
              manager.readDefinitionsCacheData (d.getData(), d.getSize());
          }, 10000 },
    };

    for (const auto& reader : readers)
    {
        SCOPED_TRACE (reader.name);
        const auto small = reader.makeInput (reader.units);
        const auto large = reader.makeInput (4 * reader.units);

        const auto smallCost = cheapestOfThree ([&] { reader.read (small); });
        const auto largeCost = cheapestOfThree ([&] { reader.read (large); });

        // Four times the input costs about four times as much; a reader that grows with the
        // square of its input would take sixteen times as long.
        EXPECT_LT (largeCost.seconds, 9.0 * smallCost.seconds + 0.05)
            << large.getSize() << " bytes: " << smallCost.seconds << " s, then " << largeCost.seconds << " s";
        EXPECT_LT (largeCost.seconds, 20.0);
        EXPECT_LT (largeCost.peakGrowthBytes, 64 * (juce::int64) large.getSize() + CostProbe::mebibytes (32))
            << large.getSize() << " bytes";
    }
}
