#include "librarian/VarnManageDialog.h"

#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "skin/SkinAttributeValues.h"
#include "skin/StringTable.h"

#include <new>
#include <utility>

VarnManageDialog::VarnManageDialog (const PageServices& services)
    : MoxComponentComm (services.comm()),
      commandTarget (services.commandTarget),
      deviceManager (services.deviceManager),
      imageDepot (services.imageDepot),
      stringStore (services.stringStore),
      engine (services.engine),
      skinManager (services.skinManager),
      presetTranslator (services.presetTranslator)
{
    menuBarModel.commandManager = services.commandManager;

    designRectangle = { 0, 0, 1280, 932 };
    setBounds (designRectangle);
    juce::Component::setName ("VarnManageDialog");

    panelRectangle = getPanelArea();
    innerRectangle = getInnerArea();

    makeBlankImage (listStates[1], factoryCabBlankSize);
    makeBlankImage (listStates[2], userCabBlankSize);

    buildFromSkin();
    menuBarModel.rebuildMenu (0);

    menuBar = std::make_unique<juce::MenuBarComponent> (&menuBarModel);
    menuBar->setBounds (menuBarBounds);
    addAndMakeVisible (*menuBar);

    // Until the librarian's window brings its own controls, the panel closes with this button or
    // with Escape: a window that cannot be closed would keep the editor from quitting.
    closeButton = std::make_unique<juce::TextButton> ("Close");
    closeButton->setComponentID ("closeManager");
    closeButton->setBounds (panelRectangle.getRight() - 90, panelRectangle.getY() + 12, 76, 28);
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);
}

VarnManageDialog::~VarnManageDialog()
{
    stopTimer();
    closeButton.reset();
    menuBar.reset();
}

void VarnManageDialog::showTab (int tab, Listener* listenerToUse)
{
    listener = listenerToUse;
    currentTab = juce::jlimit (0, numTabs - 1, tab);
    rebuildTab (currentTab);
    setVisible (true);
    setWantsKeyboardFocus (true);
    toFront (true);
}

void VarnManageDialog::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == closeButton.get())
        closeManager();
}

bool VarnManageDialog::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    closeManager();
    return true;
}

bool VarnManageDialog::closeManager()
{
    setWantsKeyboardFocus (false);
    setVisible (false);

    if (auto* closedFor = std::exchange (listener, nullptr))
        closedFor->managerWindowClosed();

    return true;
}

void VarnManageDialog::makeBlankImage (VarnManageListState& state, size_t size)
{
    // Without the memory for it the list only loses its blank image: the rest of the editor still builds.
    try
    {
        state.blankEntryImage.setSize (size, false);
        state.blankEntryImage.fillWith (0xFF);
        irProcessor.describeIr (&state.blankEntryImage, "<EMPTY>");
    }
    catch (const std::bad_alloc&)
    {
        state.blankEntryImage.reset();
    }
}

void VarnManageDialog::buildFromSkin()
{
    if (skinManager == nullptr || skinManager->getComponentTree() == nullptr)
        return;

    for (auto* section : skinManager->getComponentTree()->getChildIterator())
    {
        if (! section->getTagName().equalsIgnoreCase ("Varn-Manage-Dialog"))
            continue;

        for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
            if (widget->getStringAttribute ("name") == "menuBar")
                menuBarBounds = parseSkinRectangle (widget->getStringAttribute ("bounds"));

        return;
    }
}

void VarnManageDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x7F000000));
    g.setColour (juce::Colour (0xFFCCCCCC));
    g.fillRect (panelRectangle);
    g.setColour (juce::Colour (0xFFEDEDED));
    g.fillRect (innerRectangle);
}
