#pragma once

#include "device/MoxComponentComm.h"
#include "widgets/readouts/CabNameLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BlockLibraryManager;
class CorvaControlManager;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class EffectLayoutManager;
class EffectManager;
class ImageDepot;
class MidiProcessing;
class PresetTranslator;
class SkinManager;
class SnapshotList;
class StringTable;

/**
    Every service a page or dialog of the main content may work with. The application fills one
    from its services when it builds the main content and hands it to the pages it creates; a page
    never reaches for the application or its singleton container itself. Any service may be missing
    (tests, a program without them): what needs it then does nothing.

    A plain record of non-owning pointers; the services outlive every page. Message thread.
*/
struct PageServices
{
    MidiProcessing* engine = nullptr;
    EffectManager* effectManager = nullptr;
    CorvaGlobalConfiguration* configuration = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;
    juce::ApplicationCommandTarget* commandTarget = nullptr;
    /** The application's command manager: menus show its commands with their keys. */
    juce::ApplicationCommandManager* commandManager = nullptr;
    CorvaControlManager* controlManager = nullptr;
    EffectLayoutManager* layoutManager = nullptr;
    ImageDepot* imageDepot = nullptr;
    BlockLibraryManager* blockLibrary = nullptr;
    StringTable* stringStore = nullptr;
    SkinManager* skinManager = nullptr;
    SnapshotList* snapshotList = nullptr;
    PresetTranslator* presetTranslator = nullptr;
    /** What the cabinet name labels read and convert impulse-response files with. */
    CabNameLabel::IrConverter* cabIrConverter = nullptr;

    /** What a page's parameter mixin sends and reads through, with the block channel read from the device model. */
    MoxComponentComm::Services comm() const;

    /** The block channel as the device model knows it (what comm() hands a page); empty without a device model. */
    static std::function<bool (uint16_t, int&)> blockChannelOf (CorvaDeviceManager* deviceManager);
};
