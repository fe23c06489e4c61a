/*
 * Checks the cabinet name label by itself: stepping by key and wheel, outlining a dragged file,
 * importing an IR and exporting a cabinet. The import tests script the converter and record what
 * reaches the device manager, so the label's own decisions show up as recorded calls or message
 * boxes without a unit. The export tests use a real device manager and the simulated unit, because
 * an export finishes later: the label waits, tick() moves the operation along, and the file
 * chooser opens once the dump has arrived. Dialogs are replaced throughout those tests by a
 * recorder that gives preset answers.
 */
#include "widgets/readouts/CabNameLabel.h"

#include "comm/SysExTransfers.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceOperationTable.h"
#include "layout/ParamEvent.h"
#include "sim/SimulatedCabinets.h"

#include "device/SimulatedJobFixture.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace
{
    // JUCE maps commandModifier to Ctrl on Windows and Linux and to Command on macOS.
    const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier);
    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

    constexpr int factoryBank = 0, userBank = CabNameLabel::userBankKind, scratchpadBank = CabNameLabel::scratchpadBankKind;

    const juce::String bankMessage ("To import a Cab IR, please select a User or Scratchpad bank.");
    const juce::String invalidMessage ("Unable to import.\nNot a valid Cab IR file.");
    const juce::String deepResBankMessage ("Unable to import.\nPlease select a DeepRes User or Scratchpad bank when importing a DeepRes IR.");

    // Sets JUCE's global modifier state for one scope, for wheel events; the key cases carry their
    // modifiers inside the KeyPress. The destructor clears all modifiers rather than restoring
    // earlier ones, so these objects must not be nested.
    struct HeldKeys
    {
        explicit HeldKeys (juce::ModifierKeys keys) { juce::ModifierKeys::currentModifiers = keys; }
        ~HeldKeys() { juce::ModifierKeys::currentModifiers = {}; }
    };

    // The caller owns the label. The host merely shows it, since adding a component by reference
    // passes no ownership.
    std::unique_ptr<CabNameLabel> makeLabel (juce::Component& host)
    {
        LabelDesc desc;
        desc.valid = true;
        desc.bounds = { 0, 0, 160, 20 };
        auto label = CabNameLabel::create (desc);
        label->setText ("User Cab 0006", juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setTopLeftPosition (20, 20);
        host.addAndMakeVisible (*label);
        return label;
    }

    /** A converter that reads every file as the test says and records what it was asked to convert. */
    struct ScriptedConverter : public CabNameLabel::IrConverter
    {
        CabNameLabel::IrEntry readFile (const juce::File&, int kind) override
        {
            // Counted so that a test can prove a file was turned away before it was read.
            ++reads;
            auto entry = answer;
            // The kind the label chose replaces the scripted one, so the entry comes back as the
            // label asked for it.
            entry.kind = kind;
            return entry;
        }

        bool convert (const CabNameLabel::IrEntry&, int processingMode, int outputFormat, juce::MemoryBlock& impulseData) override
        {
            converted = std::make_pair (processingMode, outputFormat);
            // A zero-filled image of 8192 bytes, which is 2048 words of four bytes and matches the
            // size in the default answer.
            impulseData.setSize (8192, true);
            return converts;
        }

        // The second value says whether the file was readable and the last is the IR size; the
        // table test below overwrites both for each case.
        CabNameLabel::IrEntry answer{ 0, true, 0, 2048 };
        bool converts = true;
        int reads = 0;
        std::optional<std::pair<int, int>> converted;
    };

    /** The Ostra's device manager with its cabinet import recorded (the upload itself is the converter's later work). */
    struct RecordingDeviceManager : public OstraDeviceManager
    {
        explicit RecordingDeviceManager (const Services& services)
            : OstraDeviceManager (services) {}

        bool importUserCab (int bank, int number, const juce::MemoryBlock& impulseData) override
        {
            // Recorded before the answer is given, so a refused import still leaves an entry.
            imports.push_back ({ bank, number, impulseData.getSize() });
            return accepts;
        }

        struct Import
        {
            int bank, number;
            size_t bytes;
        };

        std::vector<Import> imports;
        bool accepts = true;
    };

    class CabNameLabelImport : public ::testing::Test
    {
    protected:
        // Runs while the device member is being initialised, so it may use only members declared
        // before it.
        RecordingDeviceManager::Services services()
        {
            RecordingDeviceManager::Services s;
            s.configuration = &settings;
            return s;
        }

        TempFolder folder;
        // The order of these members matters: the settings must exist before services() takes
        // their address for the device, and the replacement must be destroyed before the recorder
        // it refers to.
        OstraGlobalConfiguration settings{ folder.getChildFile ("label.settings") };
        RecordingDeviceManager device{ services() };
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
        ScriptedConverter converter;
    };
} // namespace

TEST (CabNameLabel, keysTheWheelAndFocusStepAndSelect)
{
    WidgetTestHost host;
    auto label = makeLabel (host);
    // Focus is given before the recorder is attached, so an event caused by it cannot pass for the
    // first key's.
    ASSERT_TRUE (giveFocus (*label));
    BindingEventRecorder recorder (*label);

    struct KeyCase
    {
        const char* what;
        juce::KeyPress key;
        bool consumed;
        std::optional<int> expected;
    };

    // A key the label does not handle must be left unconsumed as well as silent, so that it can
    // travel on to the parent.
    for (const auto& c : { KeyCase{ "up", juce::KeyPress (juce::KeyPress::upKey), true, ParamEvent::stepUp },
                           KeyCase{ "Ctrl+up", juce::KeyPress (juce::KeyPress::upKey, ctrl, 0), true, ParamEvent::stepUpLarge },
                           KeyCase{ "right", juce::KeyPress (juce::KeyPress::rightKey), true, ParamEvent::stepUp },
                           KeyCase{ "down", juce::KeyPress (juce::KeyPress::downKey), true, ParamEvent::stepDown },
                           KeyCase{ "Ctrl+left", juce::KeyPress (juce::KeyPress::leftKey, ctrl, 0), true, ParamEvent::stepDownLarge },
                           KeyCase{ "another key", juce::KeyPress ('x', {}, 'x'), false, std::nullopt } })
    {
        EXPECT_EQ (label->keyPressed (c.key), c.consumed) << c.what;
        // Taking the code also clears it, so a case that sends nothing yields nullopt instead of
        // the previous case's step.
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;
    }

    struct WheelCase
    {
        const char* what;
        float deltaY;
        bool reverse;
        juce::ModifierKeys held;
        std::optional<int> expected;
    };

    for (const auto& c : { WheelCase{ "up", 0.5f, false, {}, ParamEvent::stepUp },
                           WheelCase{ "up with Ctrl", 0.5f, false, ctrl, ParamEvent::stepUpLarge },
                           WheelCase{ "down", -0.5f, false, {}, ParamEvent::stepDown },
                           WheelCase{ "up, reversed", 0.5f, true, {}, ParamEvent::stepDown },
                           WheelCase{ "sideways only", 0.0f, false, {}, std::nullopt } })
    {
        // The second flag turns the wheel's direction round: a delta of 0.5 gives stepUp without
        // it and stepDown with it.
        label->setOptionFlags (true, c.reverse);
        // Lives until the end of the iteration, so the Ctrl of one case is gone before the next.
        const HeldKeys held (c.held);
        host.wheelAt (host.centreOf (*label), c.deltaY);
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;
    }

    // Arriving by the Tab key selects the parameter; focus set directly sends nothing.
    label->focusGained (juce::Component::focusChangedByTabKey);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));
    label->focusGained (juce::Component::focusChangedDirectly);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);

    label->setEnabled (false);
    // Disabled, the label must not consume the key either.
    EXPECT_FALSE (label->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    label->setOptionFlags (true, false);
    host.wheelAt (host.centreOf (*label), 0.5f);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "a disabled label steps nothing";
}

TEST (CabNameLabel, oneDraggedFileIsOutlinedAndTwoAreNot)
{
    WidgetTestHost host;
    auto label = makeLabel (host);
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    // While a file is being dragged, the number of files decides, not the extension; an unsuitable
    // type is refused after the drop, with a message.
    EXPECT_TRUE (label->isInterestedInFileDrag ({ "/tmp/a.wav" }));
    EXPECT_TRUE (label->isInterestedInFileDrag ({ "/tmp/a.anything" }));
    EXPECT_FALSE (label->isInterestedInFileDrag ({ "/tmp/a.wav", "/tmp/b.wav" }));

    const auto plain = paintedImageOf (*label);
    label->fileDragEnter ({ "/tmp/a.wav" }, 5, 5);
    EXPECT_TRUE (label->isDragHovering());
    const auto hovering = paintedImageOf (*label);

    // The tolerances let blended edge pixels count as outline, while the label's white text, with
    // a blue of 255, fails the limit of 90. Requiring some alpha leaves out pixels nothing was
    // painted on.
    const auto outline = juce::Colour (CabNameLabel::hoverOutlineColour);
    const auto isOutline = [outline] (juce::Colour c)
    { return c.getAlpha() > 0 && std::abs ((int) c.getRed() - (int) outline.getRed()) < 40 && std::abs ((int) c.getGreen() - (int) outline.getGreen()) < 60 && c.getBlue() < 90; };
    // Zero matches in the plain picture show that the matches in the next one come from the
    // hovering state.
    EXPECT_EQ (countPixels (plain, plain.getBounds(), isOutline), 0);
    EXPECT_GT (countPixels (hovering, { 0, 0, hovering.getWidth(), 3 }, isOutline), 10) << "the dashed outline along the top edge";

    ScreenshotSheet sheet;
    sheet.add ("cabinet name", plain);
    sheet.add ("a file dragged over it", hovering);
    EXPECT_TRUE (sheet.save ("CabNameLabel-drag.png").existsAsFile());

    label->fileDragExit ({ "/tmp/a.wav" });
    EXPECT_FALSE (label->isDragHovering());

    // Two files dropped: nothing is read, nothing is said.
    label->fileDragEnter ({ "/tmp/a.wav" }, 5, 5);
    // The hover state must end even though the drop is ignored, or the outline would stay on the
    // label.
    label->filesDropped ({ "/tmp/a.wav", "/tmp/b.wav" }, 5, 5);
    EXPECT_FALSE (label->isDragHovering());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

// Each row is one import through a fresh label. An empty message means the import must reach the
// device manager; otherwise exactly one warning must appear and nothing may be imported.
TEST_F (CabNameLabelImport, aFileIsJudgedByBankKindAndSizeAndConvertedWithTheImportSettings)
{
    const auto make = [this] (const juce::String& name, size_t bytes)
    {
        const auto file = folder.getChildFile (name);
        // The contents are zeros throughout, since the scripted converter never looks at the file;
        // name, size and existence are what the label can judge by.
        juce::MemoryBlock data (bytes, true);
        file.replaceWithData (data.getData(), data.getSize());
        return file.getFullPathName();
    };

    const auto standardIr = make ("standard.ir", 8192);
    // The capitals check that the extension is matched whatever its case.
    const auto capitalSyx = make ("DEEP.SYX", 4096);
    const auto wav = make ("room.wav", 4096);
    const auto text = make ("notes.txt", 10);
    // One byte over the limit, the smallest size that must be refused.
    const auto huge = make ("huge.wav", (size_t) CabNameLabel::maxImportFileBytes + 1);
    const auto missing = folder.getChildFile ("gone.wav").getFullPathName();

    struct Case
    {
        const char* what;
        int bank;
        juce::String path;
        size_t irSize;
        bool valid;
        int processingMode;
        std::optional<std::pair<int, int>> converted; // processing mode, output format
        juce::String message;
    };

    // The text file appears twice to fix the order of the checks: on a factory bank the bank
    // message wins over the invalid file message. The DeepRes row on the scratchpad shows both
    // settings being overridden: the configuration holds mode 3 and format 2, yet the converter is
    // asked for (2, 3). The standard IR under the same settings is converted with (3, 2)
    // unchanged.
    const Case cases[] = {
        { "a factory bank", factoryBank, standardIr, 2048, true, 1, std::nullopt, bankMessage },
        { "no bank yet", -1, standardIr, 2048, true, 1, std::nullopt, bankMessage },
        { "a text file", userBank, text, 0, false, 1, std::nullopt, invalidMessage },
        { "a text file on a factory bank gets the bank message", factoryBank, text, 0, false, 1, std::nullopt, bankMessage },
        { "a missing file", userBank, missing, 0, false, 1, std::nullopt, invalidMessage },
        { "a folder", userBank, folder.getFolder().getFullPathName(), 0, false, 1, std::nullopt, invalidMessage },
        { "a file too large to be an IR", userBank, huge, 2048, true, 1, std::nullopt, invalidMessage },
        { "a WAV the converter cannot read", userBank, wav, 0, false, 1, std::nullopt, invalidMessage },
        { "a DeepRes IR on the user bank", userBank, capitalSyx, 65536, true, 3, std::nullopt, deepResBankMessage },
        { "a DeepRes IR on the scratchpad", scratchpadBank, capitalSyx, 65536, true, 3, std::make_pair (2, 3), {} },
        { "a standard IR keeps minimum phase", userBank, standardIr, 2048, true, 3, std::make_pair (3, 2), {} },
        { "a WAV on the scratchpad", scratchpadBank, wav, 0, true, 2, std::make_pair (2, 2), {} },
    };

    for (const auto& c : cases)
    {
        CabNameLabel label;
        label.deviceManager = &device;
        label.configuration = &settings;
        label.irConverter = &converter;
        label.bankKind = c.bank;
        label.cabNumber = 6;
        settings.irProcessingMode = c.processingMode;
        // The format is 2 in every case, so the 3 expected for the DeepRes IR can only be the
        // label's own choice.
        settings.irOutputFormat = 2;
        // The converter, device and dialogs are shared by all cases, so their records are cleared
        // before each one.
        converter.reads = 0;
        converter.converted.reset();
        converter.answer = { 0, c.valid, c.valid ? 0 : 2, c.irSize };
        const bool tooLarge = c.path == huge;
        device.imports.clear();
        dialogs.messageBoxes.clear();

        label.importIrFiles (c.path);

        // Where nullopt is expected this also proves that convert() was not called.
        EXPECT_EQ (converter.converted, c.converted) << c.what;

        // The scripted answer for this file is valid, so the refusal must come from the size
        // alone, before any reading.
        if (tooLarge)
        {
            EXPECT_EQ (converter.reads, 0) << c.what << ": never handed on for reading";
        }

        if (c.message.isEmpty())
        {
            // Success is silent: the label shows no confirmation.
            EXPECT_TRUE (dialogs.messageBoxes.empty()) << c.what;
            // An ASSERT, because the lines below index the first entry.
            ASSERT_EQ (device.imports.size(), 1u) << c.what;
            EXPECT_EQ (device.imports[0].bank, c.bank) << c.what;
            EXPECT_EQ (device.imports[0].number, 6) << c.what;
        }
        else
        {
            ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << c.what;
            EXPECT_EQ (dialogs.messageBoxes[0].text, c.message) << c.what;
            EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit") << c.what;
            EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon) << c.what;
            EXPECT_TRUE (device.imports.empty()) << c.what;
        }
    }
}

// Three stages on one label: no converter, then a device manager that refuses, then a real one.
// The label's configuration is not set here, and the import must still reach the device manager.
TEST_F (CabNameLabelImport, withoutAConverterAnImportSaysItIsNotAvailableAndARefusedImportIsTold)
{
    CabNameLabel label;
    label.deviceManager = &device;
    label.bankKind = userBank;
    label.cabNumber = 3;

    const auto wav = folder.getChildFile ("room.wav");
    // Four bytes are enough, as the scripted converter accepts the file without opening it.
    wav.replaceWithText ("RIFF");
    label.importIrFiles (wav.getFullPathName());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("Unable to import.\n"));
    EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("not available"));
    EXPECT_TRUE (device.imports.empty());

    // The device manager refusing (busy, or the cabinet could not be prepared) is not silent.
    label.irConverter = &converter;
    device.accepts = false;
    dialogs.messageBoxes.clear();
    label.importIrFiles (wav.getFullPathName());
    // The refusal comes from the device manager, so the file had already been read and converted
    // by then.
    ASSERT_EQ (device.imports.size(), 1u);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("Unable to import.\nThe unit cannot take the cabinet now"));

    // The real device manager builds the upload from the converted image and queues the import, silently.
    OstraDeviceManager::Services s;
    s.configuration = &settings;
    OstraDeviceManager plain (s);
    label.deviceManager = &plain;
    dialogs.messageBoxes.clear();
    label.importIrFiles (wav.getFullPathName());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    // The queue is not run here; a queued operation is all this stage checks.
    EXPECT_FALSE (plain.getOperationQueue().isEmpty());
}

// Right clicks open the menu and the recorder answers both the menu and the chooser at once, so
// each click has run its whole import by the time clickOn() returns.
TEST_F (CabNameLabelImport, thePopUpMenuImportsThroughAChooserOfEveryKindADropTakes)
{
    WidgetTestHost host;
    auto label = makeLabel (host);
    label->deviceManager = &device;
    label->configuration = &settings;
    label->irConverter = &converter;
    label->cabNumber = 6;

    const auto start = folder.getChildFile ("irs");
    ASSERT_TRUE (start.createDirectory());
    settings.mruDirImport = start.getFullPathName();
    // Placed in a different folder from the starting one, so the change of the remembered import
    // folder can be seen.
    const auto chosen = folder.getChildFile ("chosen").getChildFile ("hall.wav");
    ASSERT_TRUE (chosen.create());
    chosen.replaceWithText ("RIFF");

    // On a factory bank both items are disabled and choosing does nothing.
    label->bankKind = factoryBank;
    // Answer 1 picks the import item; the export tests answer 2.
    dialogs.popupMenuAnswer = 1;
    host.clickOn (*label, rightButton);
    ASSERT_EQ (dialogs.popupMenus.size(), 1u);

    for (juce::PopupMenu::MenuItemIterator it (dialogs.popupMenus[0].menu); it.next();)
        EXPECT_FALSE (it.getItem().isEnabled) << it.getItem().text;

    EXPECT_TRUE (dialogs.fileChoices.empty());

    // On the user bank: "Import Cab..." opens the chooser at the import folder, for .syx, .ir and .wav.
    label->bankKind = userBank;
    dialogs.fileChoiceAnswer = chosen;
    host.clickOn (*label, rightButton);
    ASSERT_EQ (dialogs.popupMenus.size(), 2u);
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (dialogs.popupMenus[1].menu); it.next();)
    {
        items.add (it.getItem().text);
        EXPECT_TRUE (it.getItem().isEnabled);
    }

    EXPECT_EQ (items, juce::StringArray ({ "Import Cab...", "Export Cab..." }));
    ASSERT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_FALSE (dialogs.fileChoices[0].saving);
    // The chooser starts in the remembered folder, which is then replaced by the folder of the
    // chosen file.
    EXPECT_EQ (dialogs.fileChoices[0].start, start);
    EXPECT_EQ (dialogs.fileChoices[0].patterns, "*.syx;*.ir;*.wav");
    EXPECT_EQ (settings.mruDirImport, chosen.getParentDirectory().getFullPathName());
    ASSERT_EQ (device.imports.size(), 1u);
    EXPECT_EQ (device.imports[0].bank, userBank);
    EXPECT_EQ (device.imports[0].number, 6);

    // A plain click is the page's (its cabinet choice), not the menu's.
    BindingEventRecorder recorder (*label);
    host.clickOn (*label);
    EXPECT_EQ (dialogs.popupMenus.size(), 2u);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));
}

TEST (CabNameLabel, theProposedExportNameIsAPlainFileNameWhateverTheUnitCallsTheCabinet)
{
    // Builds a cabinet data message that carries a name: a two-byte field, then eight 32-bit words
    // holding 32 bytes of text. A word needs five bytes of seven bits, hence a payload of 2 + 5 *
    // 8 = 42 bytes.
    const auto dumpNamed = [] (const char* name)
    {
        std::vector<uint8_t> payload (2 + 5 * 8, 0);
        SysExCodec::encode7BitInt (8, payload.data(), 2);
        uint8_t bytes[32] = {};
        // At most 31 characters are copied, so the last byte stays zero and ends the text.
        std::memcpy (bytes, name, std::min<size_t> (std::strlen (name), 31));

        for (size_t i = 0; i < 8; ++i)
        {
            // The first character goes into the lowest byte: "Brit" becomes 0x74697242.
            const uint32_t word = (uint32_t) bytes[4 * i] | ((uint32_t) bytes[4 * i + 1] << 8) | ((uint32_t) bytes[4 * i + 2] << 16) | ((uint32_t) bytes[4 * i + 3] << 24);
            SysExCodec::encode7BitInt (word, payload.data() + 2 + 5 * i, 5);
        }

        juce::MidiMessage data;
        SysExCodec::buildFrame (data, SysExCodec::functionCabData, payload.data(), (int) payload.size(), 18);
        juce::MemoryBlock dump;
        dump.append (data.getRawData(), (size_t) data.getRawDataSize());
        return dump;
    };

    struct Case
    {
        const char* unitName;
        juce::String expected;
    };

    // The name comes from the unit and must not lead out of the chosen folder. Separators and
    // leading dots disappear, so "../../etc/passwd" becomes "etcpasswd", and a name with nothing
    // left, such as "..", falls back to "Cab".
    for (const auto& c : { Case{ "Brit 4x12", "Brit 4x12.syx" },
                           Case{ "  Padded  ", "Padded.syx" },
                           Case{ "../../etc/passwd", "etcpasswd.syx" },
                           Case{ "..", "Cab.syx" },
                           Case{ "a/b\\c:d", "abcd.syx" },
                           Case{ "", "Cab.syx" } })
        EXPECT_EQ (CabNameLabel::proposedExportName (dumpNamed (c.unitName)), c.expected) << c.unitName;

    // An empty block and a broken message have no readable name and take the same fallback.
    EXPECT_EQ (CabNameLabel::proposedExportName ({}), "Cab.syx");
    const uint8_t garbage[] = { 0xF0, 0x7B, 0x00, 0xF0, 0x01 };
    EXPECT_EQ (CabNameLabel::proposedExportName (juce::MemoryBlock (garbage, sizeof (garbage))), "Cab.syx");
}

namespace
{
    /** Two cabinet name labels in a real window, their device manager talking to the simulated unit. */
    class CabNameLabelExport : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A fatal failure inside the base SetUp() leaves only that function, so it has to be
            // checked before the engine and unit are used.
            if (HasFatalFailure())
                return;

            // The requests are built for the unit the editor found.
            savedModel = SysExCodec::currentModel.load();
            // This value is shared by the whole process, so TearDown() puts the saved one back for
            // later tests.
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.configuration = &settings;
            manager = std::make_unique<OstraWithIdentity> (services);

            host = std::make_unique<WidgetTestHost>();

            // The loop goes over pointers to the members, so that makeLabel()'s results are stored
            // in them.
            for (auto* label : { &first, &second })
            {
                *label = makeLabel (*host);
                (*label)->deviceManager = manager.get();
                (*label)->configuration = &settings;
                (*label)->bankKind = userBank;
            }

            // The first label covers y 20 to 40, so at 60 the second is clear of it and a click at
            // its centre cannot hit the first.
            second->setTopLeftPosition (20, 60);

            // Two cabinets of the unit's user bank that hold an image, and one that is empty.
            for (int slot = 0; slot < 1024; ++slot)
            {
                const auto cabinet = SimulatedCabinets::getCabinet (unit->getState(), userBank, slot);
                // The reference picks which variable this slot may fill, and one already filled is
                // left alone. With slots 0, 2 and 3 holding images and slot 1 empty, firstSlot
                // becomes 0, emptySlot 1 and secondSlot 2, and slot 3 changes nothing.
                auto& found = cabinet->isEmpty() ? emptySlot : (firstSlot < 0 ? firstSlot : secondSlot);

                if (found < 0)
                    found = slot;
            }

            ASSERT_TRUE (firstSlot >= 0 && secondSlot >= 0 && emptySlot >= 0);
            first->cabNumber = firstSlot;
            second->cabNumber = secondSlot;
            settings.mruDirectory = folder.getFolder().getFullPathName();
        }

        void TearDown() override
        {
            // The labels go first because they point to the manager, and the manager goes before
            // the base class takes down the engine it was given.
            first.reset();
            second.reset();
            host.reset();
            manager.reset();
            SysExCodec::currentModel = savedModel;
            SimulatedUnitFixture::TearDown();
        }

        /** What the main window's heartbeat does for the device model. */
        void tick()
        {
            // Replies are taken in before the head operation runs, so it works with what the unit
            // has already answered.
            manager->processReplies();
            manager->deliverPendingEvent();
            manager->runHeadOperation();
            manager->deliverPendingEvent();
        }

        // Ticks once before each look at the condition; false means the time ran out.
        bool tickUntil (const std::function<bool()>& condition)
        {
            return runMessageLoopUntil ([&]
                                        { tick(); return condition(); },
                                        40000);
        }

        TempFolder folder;
        OstraGlobalConfiguration settings{ folder.getChildFile ("export.settings") };
        std::unique_ptr<OstraWithIdentity> manager;
        std::unique_ptr<WidgetTestHost> host;
        std::unique_ptr<CabNameLabel> first, second;
        // -1 means not found yet; SetUp() relies on it both to fill each slot once and to check
        // that all three were found.
        int firstSlot = -1, secondSlot = -1, emptySlot = -1;
        uint8_t savedModel = 0;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
    };
} // namespace

TEST_F (CabNameLabelExport, exportReadsTheCabinetFromTheUnitAndSavesItOnceAsSyx)
{
    // Named without an extension, to see the label add one.
    const auto target = folder.getChildFile ("saved").getChildFile ("my cab");
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    dialogs.fileChoiceAnswer = target;
    dialogs.popupMenuAnswer = 2;

    host->clickOn (*first, rightButton);
    // The click only starts the export. The label keeps this mark until the operation's end
    // reaches it.
    EXPECT_TRUE (first->isWaitingForExport());

    // A second export while the first runs is refused, and told; that label does not wait.
    host->clickOn (*second, rightButton);
    EXPECT_FALSE (second->isWaitingForExport());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("Unable to export.\n"));

    const auto& operation = manager->getOperation (OperationId::exportUserCab);
    // Both conditions are needed: the operation can end before its event has been delivered to the
    // label.
    ASSERT_TRUE (tickUntil ([&]
                            { return operation.active == 0 && ! first->isWaitingForExport(); }));
    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);

    // The unit was asked for that user cabinet (2048 + its slot), once.
    std::vector<uint32_t> dumpRequests;

    // The number occupies bytes 6 and 7, so a message must have at least eight bytes to be
    // decoded.
    for (const auto& message : unit->getReceivedMessages())
        if (message.getRawDataSize() > 7 && message.getRawData()[5] == SysExCodec::functionCabDumpRequest)
            dumpRequests.push_back (SysExCodec::decode7BitInt (message, 6, 2));

    // Comparing the whole list also catches a repeated request or one made for the refused second
    // export.
    EXPECT_EQ (dumpRequests, std::vector<uint32_t> ({ 2048u + (uint32_t) firstSlot }));
    const auto cabinetName = SimulatedCabinets::getCabinet (unit->getState(), userBank, firstSlot)->name.trim();

    // One chooser, proposing the cabinet's name in the last folder; the file gets its extension.
    ASSERT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_TRUE (dialogs.fileChoices[0].saving);
    EXPECT_EQ (dialogs.fileChoices[0].title, "Export Cab");
    EXPECT_EQ (dialogs.fileChoices[0].patterns, "*.syx");
    EXPECT_EQ (dialogs.fileChoices[0].start, folder.getChildFile (cabinetName + ".syx"));

    const auto written = target.withFileExtension ("syx");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (written.getFileName(), "my cab.syx");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (written.loadFileAsData (bytes));
    // The file is the dump exactly as the manager holds it, with no conversion on saving.
    EXPECT_EQ (bytes, manager->getCabDumpData());
    EXPECT_EQ (settings.mruDirectory, target.getParentDirectory().getFullPathName());

    // Packing each four-byte word into five seven-bit bytes makes a full dump larger than the bare
    // words, so a truncated one would fail here.
    EXPECT_GT (bytes.getSize(), (size_t) SimulatedCabinets::standardWords * 4) << "the whole cabinet, as the unit sent it";
    EXPECT_EQ (CabNameLabel::proposedExportName (bytes), cabinetName + ".syx");

    // A later export of the second label is saved once, by that label alone.
    dialogs.fileChoices.clear();
    dialogs.fileChoiceAnswer = folder.getChildFile ("second.SYX");
    host->clickOn (*second, rightButton);
    ASSERT_TRUE (second->isWaitingForExport());
    ASSERT_TRUE (tickUntil ([&]
                            { return operation.active == 0 && ! second->isWaitingForExport(); }));
    EXPECT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_TRUE (folder.getChildFile ("second.SYX").existsAsFile()) << "a name ending in .syx in capitals keeps it";
    // Both labels share one manager; the first is no longer waiting, so the end of this export
    // must not concern it.
    EXPECT_FALSE (first->isWaitingForExport());
}

TEST_F (CabNameLabelExport, anotherBroadcastOrEventSavesNothingAndACancelledChooserWritesNothing)
{
    dialogs.popupMenuAnswer = 2;
    host->clickOn (*first, rightButton);
    ASSERT_TRUE (first->isWaitingForExport());

    // Events of other operations pass by.
    manager->postEvent (24, 1, 0);
    // Delivered by hand without a tick, so the export itself cannot advance and the event posted
    // above is tested on its own.
    manager->deliverPendingEvent();
    EXPECT_TRUE (first->isWaitingForExport());
    EXPECT_TRUE (dialogs.fileChoices.empty());

    // The chooser cancelled: nothing is written.
    const auto& operation = manager->getOperation (OperationId::exportUserCab);
    // No file answer was set, which the recorder passes on as a cancelled chooser.
    ASSERT_TRUE (tickUntil ([&]
                            { return operation.active == 0 && ! first->isWaitingForExport(); }));
    // The chooser did open, so the missing file is due to the cancellation and not to a failed
    // export.
    EXPECT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFiles, "*.syx"), 0);
}

TEST_F (CabNameLabelExport, anExportTheUnitRefusesSavesNothingAndTheLabelStopsWaiting)
{
    // The unit refuses to dump an empty slot: the operation fails, and no later export is taken for this one.
    first->cabNumber = emptySlot;
    dialogs.popupMenuAnswer = 2;
    host->clickOn (*first, rightButton);
    ASSERT_TRUE (first->isWaitingForExport());

    const auto& operation = manager->getOperation (OperationId::exportUserCab);
    // A failure must also end the waiting, otherwise this loop would run into its time limit.
    ASSERT_TRUE (tickUntil ([&]
                            { return operation.active == 0 && ! first->isWaitingForExport(); }));
    EXPECT_NE (operation.status, (uint32_t) KelStateMachine::done);
    EXPECT_TRUE (dialogs.fileChoices.empty());

    dialogs.fileChoiceAnswer = folder.getChildFile ("second.syx");
    host->clickOn (*second, rightButton);
    ASSERT_TRUE (tickUntil ([&]
                            { return operation.active == 0 && ! second->isWaitingForExport(); }));
    // Had the first label gone on waiting, it would have taken this export for its own and opened
    // a second chooser.
    EXPECT_EQ (dialogs.fileChoices.size(), 1u) << "saved once, by the label that asked";
    EXPECT_TRUE (folder.getChildFile ("second.syx").existsAsFile());
}
