/*
 * Builds the five pages of the preferences dialog and carries their clicks into the settings, the
 * MIDI engine, the device manager and the application's commands. A page's constructor hands
 * buildFromSkin a list of widget names, and those names tie the rest together: refreshFromSettings
 * finds widgets by name to fill them, setControlsEnabled switches a fixed list of names, and the
 * click handlers branch on the component ID. Choices from menus and folder choosers arrive in
 * callbacks, which write straight into the shared settings object. The Cache and Options pages
 * also listen to the device manager and disable their controls while it is busy.
 */
#include "app/PreferencePages.h"

#include "app/PreferencesDialog.h"
#include "comm/MidiProcessing.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DesktopLauncher.h"
#include "core/DialogService.h"
#include "core/IdNameTables.h"
#include "device/CorvaDeviceManager.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"

namespace
{
    // The number of an entry is the value kept in the settings, so renumbering a choice changes
    // the meaning of settings already stored. The tables are passed on as bare pointers without a
    // length, so the endOfTable entry has to stay last and new choices go before it.
    constexpr IdNameEntry knobModes[] = { { 1, "Linear Knob Mode" }, { 2, "Circular Knob Mode" }, { IdNameEntry::endOfTable, "" } };
    constexpr IdNameEntry ringBrightness[] = { { 1, "Low" }, { 2, "Medium" }, { 3, "High" }, { IdNameEntry::endOfTable, "" } };
    constexpr IdNameEntry mouseWheelModes[] = { { 1, "Default mouse wheel/scroll action " },
                                                { 2, "Reverse mouse wheel/scroll action" },
                                                { 3, "Disable mouse wheel/scroll action" },
                                                { IdNameEntry::endOfTable, "" } };
    // Unlike the three tables above, this one has no row in controlOptions: choosing a rate also
    // has to set the polling periods, so buttonClicked handles it in a branch of its own.
    constexpr IdNameEntry refreshRates[] = { { 1, "Fast (Default)" }, { 2, "Medium" }, { 3, "Slow" }, { IdNameEntry::endOfTable, "" } };

    /** A control option of the General page: its button, its choices, its setting and the control change it posts. */
    struct ControlOption
    {
        // Compared with the component ID of the clicked button, so it must match the name given to
        // buildFromSkin.
        const char* button;
        const IdNameEntry* options;
        // A pointer to member, so that one piece of code in buttonClicked can write whichever
        // integer setting the row names.
        int CorvaGlobalConfiguration::*field;
        // Handed to the owner dialog's postControlChange once the new value is stored.
        int change;
    };

    // A row here only serves the click. A new control also needs its name in the constructor's
    // widget list, in refreshFromSettings and in setControlsEnabled, which name their buttons
    // separately.
    const ControlOption controlOptions[] = {
        { "btnKnobControl", knobModes, &CorvaGlobalConfiguration::knobTracking, 1 },
        { "btnKnobRing", ringBrightness, &CorvaGlobalConfiguration::knobContrast, 2 },
        { "btnMouseWheel", mouseWheelModes, &CorvaGlobalConfiguration::mouseScrolling, 3 },
    };

    // Returns null for a button that has no row, which buttonClicked uses as the condition of its
    // branch. The pointer leads into the constant table above and so stays valid for as long as a
    // callback may hold it.
    const ControlOption* findControlOption (const juce::String& button)
    {
        // The loop variable has to be a reference: with a copy, the address returned would be that
        // of a local that ends with the loop.
        for (const auto& option : controlOptions)
            if (button == option.button)
                return &option;

        return nullptr;
    }
    // The choices of the cabinet import page. That page stores the number of the chosen entry
    // without posting a control change.
    constexpr IdNameEntry irProcessingModes[] = { { 1, "None" }, { 2, "Auto Trim" }, { 3, "Min Phase" }, { IdNameEntry::endOfTable, "" } };
    constexpr IdNameEntry irOutputFormats[] = { { 1, "Normal" }, { 2, "ZenRes" }, { IdNameEntry::endOfTable, "" } };
    constexpr IdNameEntry wavImportFormats[] = { { 1, "Left Only" }, { 2, "Right Only" }, { 3, "Both Left and Right (default)" }, { IdNameEntry::endOfTable, "" } };

    // The two MIDI commands are performed after a port name has been stored, by choice or by
    // reset; the tooltip command is performed after the Options page has stored its tooltip flag.
    constexpr int midiOpenInputCommand = 1406, midiOpenOutputCommand = 1407, tooltipStatusCommand = 1408;
    constexpr const char* noPortName = "<< none >>";

    /** Shows the text of the value in the option list as the drop-down's caption; a value outside the list leaves it. */
    void showOption (juce::Button* dropDown, const IdNameEntry* options, int value)
    {
        // An empty text means that there is no caption to show. With ringBrightness, the value 2
        // gives "Medium", while 7 matches no entry and the drop-down keeps the caption it had.
        if (const auto text = lookupTextById (options, value); text.isNotEmpty())
            PreferencesCategory::setCaption (dropDown, text);
    }

    void enable (juce::Component* component, bool enabled)
    {
        // findWidget may give null for a name, so the callers can run through a fixed list of
        // names without testing each one.
        if (component != nullptr)
            component->setEnabled (enabled);
    }
} // namespace

//==============================================================================
PrefsGeneralContent::PrefsGeneralContent (const juce::String& name, PreferencesDialog* ownerDialog, const PageServices& servicesToUse)
    : PreferencesCategory (name, ownerDialog, servicesToUse)
{
    // The names are looked up again by refreshFromSettings, setControlsEnabled and showPortMarks,
    // and compared in the click handlers, so a name changed here must change there too.
    // MidiInCheck and MidiOutCheck are built as image buttons but serve as marks: buttonClicked
    // has no branch for them.
    buildFromSkin ("PreferencesGeneral",
                   { { "labelPorts", WidgetKind::label }, { "labelMidiIn", WidgetKind::label }, { "labelMidiOut", WidgetKind::label },
                     { "btnMidiIn", WidgetKind::imageButton }, { "MidiInCheck", WidgetKind::imageButton },
                     { "btnMidiOut", WidgetKind::imageButton }, { "MidiOutCheck", WidgetKind::imageButton },
                     { "labelPortsNotes", WidgetKind::label }, { "labelControls", WidgetKind::label },
                     { "labelKnobControl", WidgetKind::label }, { "btnKnobControl", WidgetKind::imageButton },
                     { "labelKnobNotes", WidgetKind::label }, { "labelKnobRing", WidgetKind::label },
                     { "btnKnobRing", WidgetKind::imageButton }, { "labelKnobRingNotes", WidgetKind::label },
                     { "labelMouseWheel", WidgetKind::label }, { "btnMouseWheel", WidgetKind::imageButton },
                     { "labelParameterRefresh", WidgetKind::label }, { "btnParameterRefresh", WidgetKind::imageButton },
                     { "labelParameterRefreshNotes", WidgetKind::label }, { "btnResetPort", WidgetKind::pushButton } });
}

// Brings the captions in line with the settings. An empty port name shows a request to select one,
// whereas a port switched off in the menu is stored as the "<< none >>" text, which is not empty
// and therefore appears as it is.
void PrefsGeneralContent::refreshFromSettings()
{
    if (settings == nullptr)
        return;

    setCaption (findWidgetAs<juce::Button> ("btnMidiIn"), settings->midiIn.isNotEmpty() ? settings->midiIn : juce::String ("Select an Input Port"));
    setCaption (findWidgetAs<juce::Button> ("btnMidiOut"), settings->midiOut.isNotEmpty() ? settings->midiOut : juce::String ("Select an Output Port"));
    showOption (findWidgetAs<juce::Button> ("btnKnobControl"), knobModes, settings->knobTracking);
    showOption (findWidgetAs<juce::Button> ("btnKnobRing"), ringBrightness, settings->knobContrast);
    showOption (findWidgetAs<juce::Button> ("btnMouseWheel"), mouseWheelModes, settings->mouseScrolling);
    showOption (findWidgetAs<juce::Button> ("btnParameterRefresh"), refreshRates, settings->globalRefreshRate);
}

// Switches the six drop-downs. The reset button and the two port marks are not in the list and
// keep their state.
void PrefsGeneralContent::setControlsEnabled (bool enabled)
{
    for (const auto* name : { "btnMidiIn", "btnMidiOut", "btnKnobControl", "btnKnobRing", "btnMouseWheel", "btnParameterRefresh" })
        enable (findWidget (name), enabled);
}

// Ports, table-driven control options and the refresh rate take separate routes because their side
// effects differ: a port choice performs a command, a control option posts a change through the
// owner, and a refresh rate sets the polling periods.
void PrefsGeneralContent::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    const auto name = button->getComponentID();

    if (name == "btnMidiIn")
        chooseInputPort();
    else if (name == "btnMidiOut")
        chooseOutputPort();
    else if (const auto* control = findControlOption (name))
    {
        // The row is captured as a pointer, which is sound because the table outlives the menu;
        // the local variable name would not be there any more when a later answer arrives.
        chooseOption (*button, control->options, [this, control] (int value)
                      {
                          // The value is stored before the change is posted, so that whoever
                          // handles the change already finds the new value in the settings.
                          settings->*(control->field) = value;
                          owner->postControlChange (control->change); });
    }
    else if (name == "btnParameterRefresh")
    {
        chooseOption (*button, refreshRates, [this] (int value)
                      {
                          // Both steps belong together: the first keeps the choice for the
                          // caption, the second derives the polling periods from it.
                          settings->globalRefreshRate = value;
                          settings->setPollingPeriodsForRate (value); });
    }
}

void PrefsGeneralContent::chooseInputPort() { choosePort (true); }
void PrefsGeneralContent::chooseOutputPort() { choosePort (false); }

// Serves both directions. It lists the engine's ports in a menu and returns; the rest happens in
// the callback once the user has answered: new caption, stored name, open command, then the marks.
void PrefsGeneralContent::choosePort (bool input)
{
    auto* dropDown = findWidgetAs<juce::Button> (input ? "btnMidiIn" : "btnMidiOut");

    // The order matters: startAsking comes last, so it is not called when there is no drop-down to
    // attach a menu to or no engine to list the ports.
    if (dropDown == nullptr || services.engine == nullptr || ! startAsking())
        return;

    MidiDeviceList ports;

    if (input)
        services.engine->getInputDevices (ports);
    else
        services.engine->getOutputDevices (ports);

    juce::PopupMenu menu;
    // The "none" entry uses -1 because JUCE reserves the result 0 for a menu closed without a
    // choice, and the positive numbers belong to the ports.
    menu.addItem (-1, noPortName);
    menu.addSeparator();

    // Ports are numbered from 1, again to keep clear of 0; the callback takes the 1 off when it
    // looks up the name.
    for (int i = 0; i < ports.size(); ++i)
        menu.addItem (i + 1, ports.getReference (i).name);

    // The names as the menu listed them: the engine's list may change while the menu shows.
    juce::StringArray portNames;

    for (int i = 0; i < ports.size(); ++i)
        portNames.add (ports.getReference (i).name);

    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (dropDown),
                                                whenAnswered ([this, input, portNames] (int chosen)
                                                              {
                                                                  // With two ports listed, 0 (menu dismissed) and 3
                                                                  // (beyond the list) end here, while 1, 2 and -1 go
                                                                  // on.
                                                                  if (chosen == 0 || chosen > portNames.size())
                                                                      return;

                                                                  // For example, the answer 2 reads portNames[1], the
                                                                  // second port listed, and -1 gives the "<< none >>"
                                                                  // text.
                                                                  const juce::String portName = chosen < 0 ? juce::String (noPortName) : portNames[chosen - 1];
                                                                  // The drop-down is looked up afresh instead of being
                                                                  // captured, so the callback holds no widget pointer
                                                                  // from before the menu was shown.
                                                                  setCaption (findWidgetAs<juce::Button> (input ? "btnMidiIn" : "btnMidiOut"), portName);

                                                                  // The name is stored before the command because
                                                                  // performCommand passes on nothing but the command's
                                                                  // number, not the chosen port. The conditional
                                                                  // yields a reference to one of the two strings,
                                                                  // which is what makes the assignment possible.
                                                                  if (settings != nullptr)
                                                                      (input ? settings->midiIn : settings->midiOut) = portName;

                                                                  performCommand (input ? midiOpenInputCommand : midiOpenOutputCommand);
                                                                  // Must follow the command, since the marks are read
                                                                  // from the state the engine is in at that moment.
                                                                  showPortMarks(); }));
}

// Puts both ports back to the default names held in the settings. Both names are written before
// either command is performed, so the first command does not run with one new and one old name.
void PrefsGeneralContent::onPushButtonClicked (juce::Component& button)
{
    if (button.getComponentID() != "btnResetPort" || settings == nullptr)
        return;

    settings->midiIn = settings->defaultInputPortName;
    settings->midiOut = settings->defaultOutputPortName;

    // Each open command is performed only if the page has the drop-down for that direction,
    // although both names are reset regardless.
    if (findWidget ("btnMidiIn") != nullptr)
        performCommand (midiOpenInputCommand);

    if (findWidget ("btnMidiOut") != nullptr)
        performCommand (midiOpenOutputCommand);

    // The marks follow the engine and the captions follow the settings, so both need to be brought
    // up to date after a reset.
    showPortMarks();
    refreshFromSettings();
}

// Calls the target directly instead of queueing through a command manager, so perform has returned
// by the time the caller goes on to read the port state. Without a target nothing is performed,
// but the settings changed by the caller stay changed.
void PrefsGeneralContent::performCommand (int commandId)
{
    if (services.commandTarget != nullptr)
        services.commandTarget->perform (juce::ApplicationCommandTarget::InvocationInfo (commandId));
}

void PrefsGeneralContent::showPortMarks()
{
    // Without an engine both ports count as closed, so both marks are hidden.
    const bool inputOpen = services.engine != nullptr && services.engine->isInputOpen();
    const bool outputOpen = services.engine != nullptr && services.engine->isOutputOpen();

    if (auto* mark = findWidget ("MidiInCheck"))
        mark->setVisible (inputOpen);

    if (auto* mark = findWidget ("MidiOutCheck"))
        mark->setVisible (outputOpen);
}

//==============================================================================
PrefsWorkspaceContent::PrefsWorkspaceContent (const juce::String& name, PreferencesDialog* ownerDialog, const PageServices& servicesToUse)
    : PreferencesCategory (name, ownerDialog, servicesToUse)
{
    // Three of the folders have a button to browse for another one; the fourth, shown in
    // settingsEditBox, only has a button that opens it.
    buildFromSkin ("PreferencesWorkspace",
                   { { "snapshotsLabel", WidgetKind::stringLabel }, { "snapshotsBrowse", WidgetKind::pushButton },
                     { "snapshotEditBox", WidgetKind::pathField }, { "blockLibLabel", WidgetKind::stringLabel },
                     { "blockLibBrowse", WidgetKind::pushButton }, { "blockLibEditBox", WidgetKind::pathField },
                     { "blockLibNotes", WidgetKind::stringLabel }, { "templatesLabel", WidgetKind::stringLabel },
                     { "templatesBrowse", WidgetKind::pushButton }, { "templatesEditBox", WidgetKind::pathField },
                     { "templatesNotes", WidgetKind::stringLabel }, { "settingsLabel", WidgetKind::stringLabel },
                     { "settingsShow", WidgetKind::pushButton }, { "settingsEditBox", WidgetKind::pathField },
                     { "settingsNotes", WidgetKind::stringLabel } });
}

void PrefsWorkspaceContent::refreshFromSettings()
{
    if (settings == nullptr)
        return;

    // Pairs each path field with the setting it shows, by address, so that the loop below reads
    // the current text. The names differ in one place: settingsEditBox shows effectDefsDir.
    const std::pair<const char*, juce::String*> fields[] = {
        { "snapshotEditBox", &settings->snapshotsDir },
        { "blockLibEditBox", &settings->blocksDefsDir },
        { "templatesEditBox", &settings->templatesDir },
        { "settingsEditBox", &settings->effectDefsDir },
    };

    for (const auto& [name, value] : fields)
        if (auto* field = findWidgetAs<juce::TextEditor> (name))
            field->setText (*value, true);
}

void PrefsWorkspaceContent::setControlsEnabled (bool enabled)
{
    for (const auto* name : { "snapshotsBrowse", "blockLibBrowse", "templatesBrowse", "settingsShow" })
        enable (findWidget (name), enabled);
}

// The three browse buttons start a folder choice and return; their callbacks store the folder and
// then refill all the path fields. The show button acts at once and changes no setting.
void PrefsWorkspaceContent::onPushButtonClicked (juce::Component& button)
{
    if (settings == nullptr)
        return;

    const auto name = button.getComponentID();

    if (name == "snapshotsBrowse")
    {
        chooseFolder (47, settings->snapshotsDir, [this] (const juce::String& chosen)
                      {
                          settings->snapshotsDir = chosen;
                          refreshFromSettings(); });
    }
    else if (name == "blockLibBrowse")
    {
        chooseFolder (48, settings->blocksDefsDir, [this] (const juce::String& chosen)
                      {
                          settings->blocksDefsDir = chosen;
                          refreshFromSettings();

                          // Queued after the new folder is in the settings, so the operation
                          // cannot start with the old one. Without a device manager the folder is
                          // still stored.
                          if (auto* deviceManager = services.deviceManager)
                              deviceManager->queueOperation (&deviceManager->getOperation (OperationId::libraryLoad)); });
    }
    else if (name == "templatesBrowse")
    {
        chooseFolder (49, settings->templatesDir, [this] (const juce::String& chosen)
                      {
                          settings->templatesDir = chosen;
                          refreshFromSettings(); });
    }
    else if (name == "settingsShow")
    {
        const juce::File folder (settings->effectDefsDir);

        // A relative path, an empty one or a folder that does not exist makes the click do
        // nothing.
        if (juce::File::isAbsolutePath (settings->effectDefsDir) && folder.isDirectory())
            DesktopLauncher::getInstance().openFolder (folder);
    }
}

// Asks for a folder and passes its full path to onChosen, which runs only for an existing folder
// that can be written to. Cancelling or choosing an unsuitable folder leaves the setting as it
// was. The current path is used only before this method returns, so it may be a reference into the
// settings, while onChosen is moved into the callback because it is needed later.
void PrefsWorkspaceContent::chooseFolder (int promptId, const juce::String& current, std::function<void (const juce::String&)> onChosen)
{
    if (! startAsking())
        return;

    // The built-in prompt stands in when there is no string store or when the store has no text
    // for the number.
    auto prompt = juce::String ("Choose Directory");

    if (services.stringStore != nullptr)
        if (const auto text = getStringText (promptId); text.isNotEmpty())
            prompt = text;

    // A stored path that is not absolute is replaced by an empty File, so that it is not resolved
    // against the working directory.
    const auto start = juce::File::isAbsolutePath (current) ? juce::File (current) : juce::File();
    DialogService::getInstance().chooseFolder (prompt, start,
                                               whenAnswered ([onChosen = std::move (onChosen)] (std::optional<juce::File> folder)
                                                             {
                                                                 // No value means that the chooser was closed without
                                                                 // a choice, which is not an error and so gets no
                                                                 // message.
                                                                 if (! folder.has_value())
                                                                     return;

                                                                 // A folder the editor could not write into would lose every snapshot or library entry saved there.
                                                                 if (! folder->isDirectory() || ! folder->hasWriteAccess())
                                                                 {
                                                                     DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                                                                                       "The folder \"" + folder->getFullPathName()
                                                                                                                           + "\" cannot be written to. Please choose another folder.");
                                                                     return;
                                                                 }

                                                                 onChosen (folder->getFullPathName()); }));
}

//==============================================================================
PrefsCacheContent::PrefsCacheContent (const juce::String& name, PreferencesDialog* ownerDialog, const PageServices& servicesToUse)
    : PreferencesCategory (name, ownerDialog, servicesToUse)
{
    // Paired with the removal in the destructor; if the page stayed registered, the device manager
    // would go on calling a destroyed object.
    if (services.deviceManager != nullptr)
        services.deviceManager->addChangeListener (this);

    // Gives the font a height in case the skin has no snapshotBubble widget; otherwise
    // readBubbleLook replaces it below.
    bubbleFont.setHeight (bubbleFontHeight);

    if (const auto* section = buildFromSkin ("PreferencesCache",
                                             { { "presetNamesLabel", WidgetKind::stringLabel }, { "presetNamesNotes", WidgetKind::stringLabel },
                                               { "presetNamesRefreshBtn", WidgetKind::pushButton }, { "cabNamesLabel", WidgetKind::stringLabel },
                                               { "cabNamesNotes", WidgetKind::stringLabel }, { "cabNamesRefreshBtn", WidgetKind::pushButton },
                                               { "blockDefsLabel", WidgetKind::stringLabel }, { "blockDefsNotes", WidgetKind::stringLabel },
                                               { "blockDefsRefreshBtn", WidgetKind::pushButton } }))
    {
        // The bubble is not in the list given to buildFromSkin. Its skin element is only read for
        // its look, and the member itself is what gets shown.
        for (auto* element : section->getChildWithTagNameIterator ("Widget"))
            if (element->getStringAttribute ("name") == "snapshotBubble")
                readBubbleLook (*element);
    }

    // Added without being made visible, because the bubble should appear only when showBubble
    // places it.
    addChildComponent (bubble);
}

PrefsCacheContent::~PrefsCacheContent()
{
    if (services.deviceManager != nullptr)
        services.deviceManager->removeChangeListener (this);
}

// The order of the steps matters: a font made from a typeface starts with its own height and
// style, so height and bold are applied after it. Colours are replaced only where the skin gives
// one, while a missing pop time becomes 0.
void PrefsCacheContent::readBubbleLook (const juce::XmlElement& element)
{
    if (services.skinManager != nullptr)
        if (auto* typeface = services.skinManager->getFont (element.getStringAttribute ("font")))
            bubbleFont = juce::Font (juce::Typeface::Ptr (typeface));

    // The size as read is kept unscaled for applyScale, and only the font gets the lower limit. A
    // missing size is thus kept as 0, while the font is given the height 1.
    bubbleFontHeight = SkinWidgetAttributes::readFontSize (element, "fontSize", 0.0f);
    bubbleFont.setHeight (juce::jmax (1.0f, bubbleFontHeight));

    if (element.getIntAttribute ("fontBold", 0) != 0)
        bubbleFont.setBold (true);

    if (const auto colour = element.getStringAttribute ("fontColor"); colour.isNotEmpty())
        bubbleTextColour = parseSkinColour (colour);

    if (const auto colour = element.getStringAttribute ("backgroundColor"); colour.isNotEmpty())
        bubbleBackgroundColour = parseSkinColour (colour);

    bubblePopTime = element.getIntAttribute ("bubblePopTime", 0);
}

// Despite its name it reads no setting: the notes are fixed texts of the string store, looked up
// by number.
void PrefsCacheContent::refreshFromSettings()
{
    if (services.stringStore == nullptr)
        return;

    const std::pair<const char*, int> notes[] = { { "presetNamesNotes", 42 }, { "cabNamesNotes", 41 }, { "blockDefsNotes", 43 } };

    for (const auto& [name, stringId] : notes)
        if (auto* label = findWidgetAs<juce::Label> (name))
        {
            label->setText (getStringText (stringId), juce::dontSendNotification);
            label->repaint();
        }
}

void PrefsCacheContent::setControlsEnabled (bool enabled)
{
    for (const auto* name : { "presetNamesRefreshBtn", "cabNamesRefreshBtn", "blockDefsRefreshBtn" })
        enable (findWidget (name), enabled);
}

// Keeps the refresh buttons in step with the device manager: a begin event disables all three and
// the matching end event enables them again. The end of a names or definitions refresh also shows
// a bubble at the button it belongs to. Other events leave the page as it is.
void PrefsCacheContent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* deviceManager = services.deviceManager;

    if (deviceManager == nullptr || source != deviceManager)
        return;

    // A change message carries only its sender, so the event itself has to be fetched. The two
    // null arguments stand for further details that this page does not use.
    switch (deviceManager->getLastEvent (nullptr, nullptr))
    {
        case DeviceEvent::queryDeviceVersionBegin:
        case DeviceEvent::initializationBegin:
        case DeviceEvent::queryAllParamDefinitionsBegin:
        case DeviceEvent::refreshPresetNamesBegin:
        case DeviceEvent::refreshCabinetNamesBegin:
            setControlsEnabled (false);
            break;
        case DeviceEvent::queryDeviceVersionEnd:
        case DeviceEvent::initializationEnd:
            setControlsEnabled (true);
            break;
        case DeviceEvent::queryAllParamDefinitionsEnd:
            showBubble (46, "blockDefsRefreshBtn");
            setControlsEnabled (true);
            break;
        case DeviceEvent::refreshPresetNamesEnd:
            showBubble (45, "presetNamesRefreshBtn");
            setControlsEnabled (true);
            break;
        case DeviceEvent::refreshCabinetNamesEnd:
            showBubble (44, "cabNamesRefreshBtn");
            setControlsEnabled (true);
            break;
        default: break;
    }
}

// Shows a stored text in the bubble, pointing at the named button, or at the page itself if that
// button is missing. The font and colours are those read from the skin.
void PrefsCacheContent::showBubble (int stringId, const char* buttonName)
{
    if (services.stringStore == nullptr)
        return;

    bubbleText = getStringText (stringId);
    juce::AttributedString text;
    text.append (bubbleText, bubbleFont, bubbleTextColour);
    bubble.setColour (juce::BubbleComponent::backgroundColourId, bubbleBackgroundColour);

    auto* target = findWidget (buttonName);
    // The last two arguments let a mouse click dismiss the bubble and stop it from deleting
    // itself, which it must not do because it is a member of this page. A pop time of 0 leaves it
    // up until it is clicked or hidden.
    bubble.showAt (target != nullptr ? static_cast<juce::Component*> (target) : this, text, bubblePopTime, true, false);
}

// The two name refreshes are queued only once the device manager holds a valid version; before
// that the click has no effect. The definitions query does not make that check here.
void PrefsCacheContent::onPushButtonClicked (juce::Component& button)
{
    auto* deviceManager = services.deviceManager;

    if (deviceManager == nullptr)
        return;

    const auto name = button.getComponentID();

    if (name == "presetNamesRefreshBtn" && deviceManager->isVersionValid())
        deviceManager->queueOperation (&deviceManager->getOperation (OperationId::refreshPresetNames));
    else if (name == "cabNamesRefreshBtn" && deviceManager->isVersionValid())
    {
        auto& operation = deviceManager->getOperation (OperationId::refreshCabinetNames);

        if (deviceManager->queueOperation (&operation))
            operation.jobArgument = 0xFFFFFFFFu;
    }
    else if (name == "blockDefsRefreshBtn")
        deviceManager->queueAllDefinitionsQuery();
}

void PrefsCacheContent::applyScale (bool applyTransform)
{
    PreferencesCategory::applyScale (applyTransform);

    // Computed from the unscaled height each time, so repeated scaling does not add up: a height
    // of 14 at a factor of 1.5 gives 21, and at a factor of 1 it is 14 again. The limit of 1 keeps
    // a tiny factor or a height of 0 from giving an empty font.
    if (applyTransform)
        bubbleFont.setHeight (juce::jmax (1.0f, bubbleFontHeight * (float) getScaleFactor()));
}

//==============================================================================
namespace
{
    /** The Options page's check boxes: skin name, string-table text and the setting it shows. */
    struct OptionBox
    {
        const char* name;
        int stringId;
        // A row fills exactly one of this and the next pointer, depending on which of the two
        // configuration classes declares the flag; the other is null.
        bool GlobalConfiguration::*globalFlag;
        bool CorvaGlobalConfiguration::*flag;
    };

    // Drives the texts, the ticks, the enabling and the clicks of the page. A new box needs a row
    // here and an entry in the constructor's widget list under the same name.
    const OptionBox optionBoxes[] = {
        { "checkPromptVMLoad", 73, &GlobalConfiguration::promptManagerLoad, nullptr },
        { "checkShowTooltips", 76, &GlobalConfiguration::showTooltips, nullptr },
        { "checkExportStripGlobals", 77, nullptr, &CorvaGlobalConfiguration::exportStripGlobals },
        { "checkSnapshotStripGlobals", 79, nullptr, &CorvaGlobalConfiguration::snapshotStripGlobals },
        { "checkAllowMoreThanOneInstance", 80, &GlobalConfiguration::allowMoreThanOne, nullptr },
        { "checkSearchNumberAndName", 81, &GlobalConfiguration::searchNumberAndName, nullptr },
        { "checkCheckForUpdate", 82, &GlobalConfiguration::checkForUpdate, nullptr },
        { "checkPromptEdited", 85, nullptr, &CorvaGlobalConfiguration::promptEdited },
        { "checkDefaultAllBanks", 86, nullptr, &CorvaGlobalConfiguration::defaultAllBanks },
        { "checkPromptPxMlm", 87, nullptr, &CorvaGlobalConfiguration::promptPxMlm },
        { "checkDefaultAmpIdeal", 88, nullptr, &CorvaGlobalConfiguration::defaultAmpIdeal },
        { "checkRefreshScratchpads", 89, nullptr, &CorvaGlobalConfiguration::refreshScratchpads },
        { "checkReadPresetsAtStartup", 90, nullptr, &CorvaGlobalConfiguration::readPresetsAtStartup },
        { "checkReadCabsAtStartup", 91, nullptr, &CorvaGlobalConfiguration::readCabsAtStartup },
    };

    // Returns a reference so that the same lookup serves reading in refreshFromSettings and
    // writing in buttonClicked. A row must have one of its pointers set: when flag is null,
    // globalFlag is used without a further test.
    bool& flagOf (CorvaGlobalConfiguration& settings, const OptionBox& box)
    {
        return box.flag != nullptr ? settings.*(box.flag) : static_cast<GlobalConfiguration&> (settings).*(box.globalFlag);
    }
} // namespace

PrefsPromptsContent::PrefsPromptsContent (const juce::String& name, PreferencesDialog* ownerDialog, const PageServices& servicesToUse)
    : PreferencesCategory (name, ownerDialog, servicesToUse)
{
    if (services.deviceManager != nullptr)
        services.deviceManager->addChangeListener (this);

    buildFromSkin ("PreferencesPrompts",
                   { { "generalNotes", WidgetKind::label }, { "checkPromptVMLoad", WidgetKind::checkBox },
                     { "checkShowTooltips", WidgetKind::checkBox }, { "checkExportStripGlobals", WidgetKind::checkBox },
                     { "notesExportStripGlobals", WidgetKind::label }, { "checkSnapshotStripGlobals", WidgetKind::checkBox },
                     { "checkAllowMoreThanOneInstance", WidgetKind::checkBox }, { "checkSearchNumberAndName", WidgetKind::checkBox },
                     { "checkCheckForUpdate", WidgetKind::checkBox }, { "checkPromptEdited", WidgetKind::checkBox },
                     { "checkDefaultAllBanks", WidgetKind::checkBox }, { "checkPromptPxMlm", WidgetKind::checkBox },
                     { "checkDefaultAmpIdeal", WidgetKind::checkBox }, { "checkRefreshScratchpads", WidgetKind::checkBox },
                     { "checkReadPresetsAtStartup", WidgetKind::checkBox }, { "checkReadCabsAtStartup", WidgetKind::checkBox } });
}

PrefsPromptsContent::~PrefsPromptsContent()
{
    if (services.deviceManager != nullptr)
        services.deviceManager->removeChangeListener (this);
}

void PrefsPromptsContent::refreshFromSettings()
{
    if (services.stringStore == nullptr)
        return;

    for (const auto& [name, stringId] : { std::pair<const char*, int> { "generalNotes", 72 }, { "notesExportStripGlobals", 78 } })
        if (auto* label = findWidgetAs<juce::Label> (name))
            label->setText (getStringText (stringId), juce::dontSendNotification);

    for (const auto& option : optionBoxes)
    {
        auto* box = findWidgetAs<KELCheckBox> (option.name);

        if (box == nullptr)
            continue;

        // The box is resized only when its text differs, so a repeated refresh does not touch its
        // layout.
        if (const auto text = getStringText (option.stringId); box->getButtonText() != text)
        {
            // The text is set before measuring because the text area depends on it. The new width
            // reaches from the left edge of the box to the end of the text: an area starting at 24
            // and 200 wide gives 224. The tick bounds are needed only to make the call.
            box->setButtonText (text);
            juce::Rectangle<float> tick;
            juce::Rectangle<int> textArea;
            box->getTickAndTextBounds (tick, textArea);
            box->setSize (textArea.getX() + textArea.getWidth(), box->getHeight());
        }

        // Sent without notification, so that showing a setting is not taken for a click by the
        // user.
        if (settings != nullptr)
            box->setToggleState (flagOf (*settings, option), juce::dontSendNotification);
    }
}

void PrefsPromptsContent::setControlsEnabled (bool enabled)
{
    for (const auto& option : optionBoxes)
        enable (findWidget (option.name), enabled);
}

// Stores the state the button has already switched to in the flag of its row. A button without a
// row changes nothing.
void PrefsPromptsContent::buttonClicked (juce::Button* button)
{
    if (button == nullptr || settings == nullptr)
        return;

    for (const auto& option : optionBoxes)
    {
        if (button->getComponentID() != option.name)
            continue;

        flagOf (*settings, option) = button->getToggleState();

        // The name is wrapped in a juce::String because comparing two plain character pointers
        // would compare addresses, not text. The command comes after the flag is stored, so its
        // target finds the new value.
        if (juce::String (option.name) == "checkShowTooltips" && services.commandTarget != nullptr)
            services.commandTarget->perform (juce::ApplicationCommandTarget::InvocationInfo (tooltipStatusCommand));

        return;
    }
}

// Reacts to fewer events than the Cache page: only the version query and the initialization lock
// the boxes, so they stay usable while names or definitions are being refreshed.
void PrefsPromptsContent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* deviceManager = services.deviceManager;

    if (deviceManager == nullptr || source != deviceManager)
        return;

    const auto code = deviceManager->getLastEvent (nullptr, nullptr);

    if (code == DeviceEvent::queryDeviceVersionBegin || code == DeviceEvent::initializationBegin)
        setControlsEnabled (false);
    else if (code == DeviceEvent::queryDeviceVersionEnd || code == DeviceEvent::initializationEnd)
        setControlsEnabled (true);
}

//==============================================================================
PrefsCabImport::PrefsCabImport (const juce::String& name, PreferencesDialog* ownerDialog, const PageServices& servicesToUse)
    : PreferencesCategory (name, ownerDialog, servicesToUse)
{
    buildFromSkin ("PreferencesCabImport",
                   { { "labelCabImport", WidgetKind::label }, { "labelIrProcessing", WidgetKind::label },
                     { "labelIrOutput", WidgetKind::label }, { "labelWavImport", WidgetKind::label },
                     { "btnIrProcessing", WidgetKind::imageButton }, { "btnIrOutput", WidgetKind::imageButton },
                     { "btnWavImport", WidgetKind::imageButton }, { "notesIrProcessing", WidgetKind::stringLabel },
                     { "notesIrOutput", WidgetKind::stringLabel }, { "notesWavImport", WidgetKind::stringLabel } });
}

// Turns the stored numbers into captions; a wavImportFormat of 3, for example, shows "Both Left
// and Right (default)".
void PrefsCabImport::refreshFromSettings()
{
    if (settings == nullptr)
        return;

    showOption (findWidgetAs<juce::Button> ("btnIrProcessing"), irProcessingModes, settings->irProcessingMode);
    showOption (findWidgetAs<juce::Button> ("btnIrOutput"), irOutputFormats, settings->irOutputFormat);
    showOption (findWidgetAs<juce::Button> ("btnWavImport"), wavImportFormats, settings->wavImportFormat);
}

void PrefsCabImport::setControlsEnabled (bool enabled)
{
    for (const auto* name : { "btnIrProcessing", "btnIrOutput", "btnWavImport" })
        enable (findWidget (name), enabled);
}

// The three choices are only stored; no command is performed and no change is posted from here.
void PrefsCabImport::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    const auto name = button->getComponentID();

    if (name == "btnIrProcessing")
        chooseOption (*button, irProcessingModes, [this] (int value)
                      { settings->irProcessingMode = value; });
    else if (name == "btnIrOutput")
        chooseOption (*button, irOutputFormats, [this] (int value)
                      { settings->irOutputFormat = value; });
    else if (name == "btnWavImport")
        chooseOption (*button, wavImportFormats, [this] (int value)
                      { settings->wavImportFormat = value; });
}
