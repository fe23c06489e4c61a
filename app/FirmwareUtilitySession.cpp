#include "app/FirmwareUtilitySession.h"

#include "app/UtilityFirmwareCheck.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/NorvaneBotLookAndFeel.h"
#include "utility/OstraDevice.h"

FirmwareUtilitySession::FirmwareUtilitySession (MidiProcessing* engineToUse)
    : engine (engineToUse),
      device (std::make_unique<OstraDevice>()),
      skin (std::make_unique<SkinManager>())
{
    const auto archive = EmbeddedSkins::getUtilitySkinArchive();

    if (skin->loadSkinArchive (archive.data, archive.size).failed())
        return;

    lookAndFeel = std::make_unique<NorvaneBotLookAndFeel> (skin.get());
    device->createPanel (*skin);

    panel = std::make_unique<NorvaneBotDialog> (engine, skin.get());
    panel->makeFirmwareCheck = UtilityFirmwareCheck::makeFactory();
    panel->setLookAndFeel (lookAndFeel.get());
    panel->addDevice (*device);
}

FirmwareUtilitySession::~FirmwareUtilitySession()
{
    // A confirmation panel open over the utility goes first, unanswered: its answer would start a
    // send from a panel about to go.
    device->dismissPanel();
    window.reset();

    if (panel != nullptr)
        panel->setLookAndFeel (nullptr);

    panel.reset();
    lookAndFeel.reset();
    skin.reset();
    device.reset();
}

void FirmwareUtilitySession::open (std::function<void (int)> closed)
{
    if (panel == nullptr || window != nullptr)
        return;

    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (panel.get());
    options.dialogTitle = "Norvane-Bot";
    options.dialogBackgroundColour = juce::Colours::lightgrey;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = nullptr;
    window.reset (options.create());

    // The framework tells the end of the modal state from its own queue, after the window has
    // closed; a window the session deleted first is not reported.
    juce::Component::SafePointer<juce::Component> shown (window.get());
    window->enterModalState (true, juce::ModalCallbackFunction::create ([shown, closed = std::move (closed)] (int result)
                                                                        {
                                                                            if (shown != nullptr && closed != nullptr)
                                                                                closed (result); }),
                             false);
}
