/*
 * Builds the scene manager's panel from the skin and keeps its rows and block columns in step with
 * the current preset. A refresh copies the preset's block list while the panel is showing, refills
 * the block drop-downs when the list's cells have changed, lets the first column follow the grid,
 * and then gives the rows their polling step. A block choice goes from a drop-down through the
 * change callback to the rows, which do the asking and sending for their own scenes. The
 * drop-downs' selected items are the record of what the columns show, and listValid and
 * listChanged carry the list's state from one refresh to the next. prepareToShow has to run before
 * requests are sent, because it hands the model byte to the panel and its rows.
 */
#include "pages/performance/SceneManagerPanel.h"

#include "controls/CorvaControlManager.h"
#include "core/BlockIdFunctions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/CorvaDeviceManager.h"
#include "layout/ParamEvent.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/PageHost.h"
#include "pages/performance/SceneControl.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/KELControlField.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

#include <algorithm>
#include <vector>

namespace
{
    // Longest request queue at which the rows still get their refresh: with 19 waiting they run,
    // with 20 they sit the step out.
    constexpr int maxQueueForRows = 19;

    const juce::XmlElement* findSection (const SkinManager* skin, const char* name)
    {
        return skin != nullptr ? skin->findSection (name) : nullptr;
    }

    /** The scene name at its place in the list: Latin-1 text up to its first zero when its first byte is printable, trimmed. */
    juce::String sceneNameOf (const PresetBlockList& list, int scene)
    {
        // Names start at byte 48 and lie 32 bytes apart, so scene 2 begins at 112 and scene 7 ends
        // just before 304. The index is not checked here; the caller must pass a scene from 0 to
        // 7.
        const auto* bytes = list.getBytes().data() + 48 + 32 * scene;

        if (bytes[0] < 32 || bytes[0] > 126)
            return {};

        juce::String text;

        // The limit of 32 matters for a name that fills its place without a zero: the loop would
        // otherwise run on into the next scene's name.
        for (int i = 0; i < 32 && bytes[i] != 0; ++i)
            text += juce::String::charToString ((juce::juce_wchar) bytes[i]);

        return text.trim();
    }

    // Compares from byte 304 on, which leaves out the scene names stored before it. Renaming a
    // scene therefore does not count as a change and does not rebuild the drop-downs.
    bool sameCells (const PresetBlockList& a, const PresetBlockList& b)
    {
        return std::equal (a.getBytes().begin() + 304, a.getBytes().end(), b.getBytes().begin() + 304);
    }
} // namespace

SceneManagerPanel::SceneManagerPanel (MainWindowServices* ownerWindow, const PageServices& services)
    : MoxComponentComm (services.comm()),
      mainWindow (ownerWindow),
      pageServices (services),
      deviceManager (services.deviceManager),
      commandTarget (services.commandTarget),
      skinManager (services.skinManager),
      controlManager (services.controlManager)
{
    // Has to come after the initialisers above, since building reads the skin, the control manager
    // and the page services from the members.
    buildFromLayout();

    designRectangle = getDesignArea();
    setBounds (designRectangle);
}

SceneManagerPanel::~SceneManagerPanel()
{
    if (btnClose != nullptr)
        btnClose->removeListener (this);
}

//==============================================================================
void SceneManagerPanel::buildFromLayout()
{
    // Either way of building below ends with rows, so rows being present means the work is done; a
    // second call must not add the widgets twice.
    if (! rows.isEmpty())
        return;

    const auto* section = findSection (skinManager, "SceneManagerPanel");
    const juce::XmlElement* rowTemplate = nullptr;
    const juce::XmlElement* placement = nullptr;

    if (section != nullptr)
    {
        // Header widgets are built as they are met, while the row template and the placement are
        // only remembered. They may therefore stand anywhere in the section, and the field shape,
        // which the rows' origin needs, is known before the rows are made.
        for (auto* widget : section->getChildIterator())
        {
            if (widget->getTagName() == "SceneControl")
                rowTemplate = widget;
            else if (widget->getStringAttribute ("name") == "sceneControls")
                placement = widget;
            else
                buildHeaderWidget (*widget);
        }
    }

    if (placement != nullptr)
    {
        buildRows (*placement, rowTemplate);
        return;
    }

    // Without a skin the rows still exist, numbered, with their name fields.
    for (int scene = 0; scene < numScenes; ++scene)
    {
        auto* row = rows.add (std::make_unique<SceneControl> (pageServices));
        row->setSceneIndex (scene);
        // Added without being made visible, because a row without a placement has no position of
        // its own.
        addChildComponent (*row);
    }
}

// Makes one widget, chosen by its name attribute; an unknown name is passed over. The exact test
// for "ddBlock_props" has to stay ahead of the test for the "ddBlock" prefix, which would
// otherwise catch it and make no drop-downs.
void SceneManagerPanel::buildHeaderWidget (const juce::XmlElement& widget)
{
    const auto name = widget.getStringAttribute ("name");
    const juce::Point<int> at (SkinWidgetAttributes::readInt (widget, "x", 0), SkinWidgetAttributes::readInt (widget, "y", 0));

    if (name == "fieldGrid")
    {
        // Kept for two uses: paint draws the field from it, and buildRows takes the rows' origin
        // from its position.
        parseSkinShape (&widget, fieldShape);
    }
    else if (name == "labelSceneNum" || name == "labelSceneName")
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skinManager, &widget, desc);
        auto& label = name == "labelSceneNum" ? labelSceneNum : labelSceneName;
        label = KELLabelComponent::create (desc);
        addAndMakeVisible (*label);
    }
    else if (name == "btnTracking" || name == "btnReset")
    {
        PaintedButtonDesc desc;
        KELPaintedButton::createFromLayout (skinManager, &widget, desc);
        auto& button = name == "btnTracking" ? btnTracking : btnReset;
        button = KELPaintedButton::create (desc);

        if (button == nullptr)
            return;

        if (name == "btnTracking")
        {
            // Tracking starts switched on. The button's state is set silently, so no callback will
            // update the flag, and both have to be set here to agree.
            button->setClickingTogglesState (true);
            button->setToggleState (true, juce::dontSendNotification);
            tracking = true;
        }

        button->addChangeListener (this);
        addAndMakeVisible (*button);
    }
    else if (name == "btnClose")
    {
        DrawableButtonDesc desc;
        KELDrawableButton::createFromLayout (skinManager, &widget, desc);
        btnClose = KELDrawableButton::create (desc);

        if (btnClose == nullptr)
            return;

        btnClose->addListener (this);
        btnClose->setWantsKeyboardFocus (false);
        // The rows are added after this button; without this they would be placed in front of it.
        btnClose->setAlwaysOnTop (true);
        addAndMakeVisible (*btnClose);
    }
    else if (name == "ddBlock_props")
    {
        DropDownStyle style;
        DropDownCtrl::parseProps (skinManager, &widget, style);

        // One style element makes all the drop-downs, and the later "ddBlock1" and so on only
        // position and show them. The style must come first in the skin, or those elements find no
        // drop-down and are skipped. Each one stays disabled until refillBlockDropDowns has given
        // it items.
        for (auto& dropDown : ddBlock)
        {
            dropDown = MoxDropDownCtrl::create (style);
            dropDown->setSize (style.bounds.getWidth(), style.bounds.getHeight());
            dropDown->setEnabled (false);
            dropDown->addChangeListener (this);
        }
    }
    else if (name.startsWith ("ddBlock"))
    {
        // Skin names count from 1, so "ddBlock3" is column 2. A name without a trailing number
        // yields 0, hence column -1, which the range check rejects.
        const int column = name.getTrailingIntValue() - 1;

        if (column >= 0 && column < numColumns && ddBlock[(size_t) column] != nullptr)
        {
            ddBlock[(size_t) column]->setTopLeftPosition (at);
            addAndMakeVisible (*ddBlock[(size_t) column]);
        }
    }
    else if ((name.startsWith ("labelArrow") || name == "labelSceneNameArrow") && controlManager != nullptr)
    {
        auto arrow = controlManager->createArrowLabel (nullptr);
        arrow->setTopLeftPosition (at);
        arrow->addChangeListener (this);
        addAndMakeVisible (*arrow);

        if (name == "labelSceneNameArrow")
        {
            labelSceneNameArrow = std::move (arrow);
            return;
        }

        const int column = name.getTrailingIntValue() - 1;

        if (column >= 0 && column < numColumns)
            labelArrow[(size_t) column] = std::move (arrow);
    }
}

// Stacks the rows downwards from the field's corner. With the field at y 10, a placement y of 40
// and a y_offset of 30, scene 3 lands at 10 + 40 + 90 = 140.
void SceneManagerPanel::buildRows (const juce::XmlElement& placement, const juce::XmlElement* rowTemplate)
{
    const auto origin = fieldShape.bounds.getPosition().toInt();
    const int x = SkinWidgetAttributes::readInt (placement, "x", 0), y = SkinWidgetAttributes::readInt (placement, "y", 0);
    const int yOffset = SkinWidgetAttributes::readInt (placement, "y_offset", 0);

    for (int scene = 0; scene < numScenes; ++scene)
    {
        auto* row = rows.add (std::make_unique<SceneControl> (pageServices));
        row->buildFromTemplate (skinManager, rowTemplate, controlManager);
        row->setTopLeftPosition (origin.x + x, origin.y + y + scene * yOffset);
        // Numbering follows the template because it also labels the scene button, which the
        // template makes.
        row->setSceneIndex (scene);
        addAndMakeVisible (*row);
    }
}

// Gives null both for a column out of range and for one the skin gave no drop-down, so callers
// need a single test.
MoxDropDownCtrl* SceneManagerPanel::getBlockDropDown (int column) const noexcept
{
    return column >= 0 && column < numColumns ? ddBlock[(size_t) column].get() : nullptr;
}

//==============================================================================
void SceneManagerPanel::prepareToShow()
{
    // The panel and each row send through a device mixin of their own, so the model byte has to be
    // given to all of them. The copy kept in modelByte also decides whether the column menu offers
    // bypass.
    if (deviceManager == nullptr)
        return;

    deviceInfo = deviceManager->getDeviceInformation();
    modelByte = deviceManager->getModelByte();
    setModelByte (modelByte);

    for (auto* row : rows)
        row->setModelByte (modelByte);
}

// The order matters: the list is copied first, the drop-downs are refilled from it, and only then
// is the grid followed, since following can select only a block that is already an item. While the
// panel is not showing these steps are skipped, yet the rows still run with the last known
// listValid.
void SceneManagerPanel::refreshFromDevice (int queueLength, uint32_t periodMs, uint32_t nowMs)
{
    if (isShowing())
    {
        copyBlockList();

        // The flag is cleared only together with a refill. A change noticed while no list is
        // available therefore waits for the first valid one.
        if (listValid && listChanged)
        {
            listChanged = false;
            refillBlockDropDowns();
        }

        if (tracking)
            followGridSelection();
    }

    if (queueLength <= maxQueueForRows)
        for (auto* row : rows)
            row->refresh (listValid, periodMs, nowMs);

    processPending();
}

void SceneManagerPanel::copyBlockList()
{
    // Read into a local first, so that blockList still holds the previous list for the comparison
    // below.
    PresetBlockList list;

    if (deviceManager == nullptr || ! deviceManager->copyPresetBlockList (list))
    {
        // Marking the list as changed makes the next good copy refill the drop-downs even if its
        // cells turn out as before. Until then they keep their old items.
        listValid = false;
        listChanged = true;
        blockList = PresetBlockList();
        return;
    }

    // Only ever raises the flag; lowering it here could lose a change that has not been shown yet.
    if (! sameCells (list, blockList))
        listChanged = true;

    listValid = true;
    blockList = list;

    for (auto* row : rows)
    {
        row->isCurrentScene = (uint32_t) row->sceneIndex == blockList.getScene();

        // Set silently, so that showing the unit's scene is not taken for a click on the button.
        if (row->btnScene != nullptr)
            row->btnScene->setToggleState (row->isCurrentScene, juce::dontSendNotification);

        // The range check keeps sceneNameOf inside the names: a row still unnumbered has index
        // 255. A name being edited is left alone, or each refresh would overwrite the typing. The
        // silent setText keeps the unit's text from reaching label listeners as an edit.
        if (row->sceneIndex >= 0 && row->sceneIndex < numScenes && ! row->labelName->isBeingEdited())
            row->labelName->setText (sceneNameOf (blockList, row->sceneIndex), juce::dontSendNotification);
    }
}

// Returns 0 when there is no drop-down or nothing is selected, so 0 stands for "no block" wherever
// this is used. The column must be in range, as it indexes the array directly.
uint32_t SceneManagerPanel::selectedBlockOf (int column) const
{
    // The block the column shows: a drop-down's chosen value is the player's last choice, which
    // may be of an earlier list.
    auto* dropDown = ddBlock[(size_t) column].get();
    const auto* item = dropDown != nullptr ? dropDown->getItem (dropDown->getSelectedIndex()) : nullptr;
    return item != nullptr ? (uint32_t) item->value : 0u;
}

// Rebuilds the items from the current list, then restores the columns in two passes: first those
// that can keep their block, then the rest through updateColumn.
void SceneManagerPanel::refillBlockDropDowns()
{
    struct Entry
    {
        juce::String name;
        uint32_t blockId;
    };

    std::vector<Entry> entries;

    for (int cell = 0; cell < PresetBlockList::numCells; ++cell)
    {
        const uint32_t blockId = blockList.getCell (cell).blockId;

        // Empty cells and shunts are not blocks a column can show.
        if (blockId == 0 || isShuntBlockId (blockId))
            continue;

        juce::String name;
        getBlockIdShortName (blockId, name);
        entries.push_back ({ name, blockId });
    }

    juce::String controllers;
    getEffectTypeName ((int) effectTypeOfBlockId (2), controllers);
    // Id 2 is added whatever the cells hold, so the drop-downs have at least one item even for an
    // empty grid.
    entries.push_back ({ controllers, 2 });

    // By name, but by id between two entries of which either is an input or output (37 to 45).
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
    {
        const auto inOut = [] (uint32_t id) { return id >= 37 && id <= 45; };

        if (inOut (a.blockId) || inOut (b.blockId))
            return a.blockId < b.blockId;

        return a.name.compareNatural (b.name) < 0;
    });

    std::array<uint32_t, numColumns> remembered {};

    for (int column = 0; column < numColumns; ++column)
    {
        // Has to be read before the items are cleared, since selectedBlockOf looks the block up in
        // them.
        remembered[(size_t) column] = selectedBlockOf (column);

        if (auto* dropDown = ddBlock[(size_t) column].get())
        {
            dropDown->clearItems();
            dropDown->selectItem (-1, false);
            dropDown->setDisplayText ({});

            // The item's value is the block id, which is what selectByValue searches for; the
            // running number from 1 is only its text.
            for (size_t i = 0; i < entries.size(); ++i)
                dropDown->addItem (juce::String ((int) i + 1), entries[i].name, (int32_t) entries[i].blockId);

            dropDown->setEnabled (true);
        }
    }

    // First each column keeps its block while the preset still holds it, the first column that showed
    // a block keeping it; only then do the others choose, so that no column takes a block another
    // column is about to keep and no two columns end showing one block.
    std::array<bool, numColumns> kept {};

    for (int column = 0; column < numColumns; ++column)
    {
        const auto blockId = remembered[(size_t) column];
        // Two columns can show one block after a choice by hand or by following the grid, as
        // neither looks at the other columns. With 66, 66, 0 and 70 remembered and both blocks
        // still present, columns 0 and 3 keep theirs, while columns 1 and 2 go on to updateColumn.
        const bool keptBefore = std::any_of (remembered.begin(), remembered.begin() + column,
                                             [blockId] (uint32_t other) { return other == blockId; });
        auto* dropDown = ddBlock[(size_t) column].get();

        kept[(size_t) column] = blockId != 0 && ! keptBefore && dropDown != nullptr && dropDown->selectByValue ((int32_t) blockId, false);
    }

    for (int column = 0; column < numColumns; ++column)
        if (! kept[(size_t) column])
            updateColumn (column, 0, defaultBlocks[column]);
}

// Tries in turn the given block, the default and the first item no other column shows, and leaves
// the column empty if all fail. Callers that want a fresh choice pass 0 as the block, which skips
// the first attempt.
void SceneManagerPanel::updateColumn (int column, uint32_t blockId, uint32_t defaultBlockId)
{
    auto* dropDown = getBlockDropDown (column);

    if (dropDown == nullptr)
        return;

    // A block still in the preset stays: the rows keep showing it and ask nothing again.
    if (blockId != 0 && dropDown->selectByValue ((int32_t) blockId, false))
        return;

    // Reads the other columns' selections as they are now, so columns that were kept or filled
    // earlier in the same pass count as taken, and cleared ones do not.
    const auto takenElsewhere = [this, column] (uint32_t id)
    {
        for (int other = 0; other < numColumns; ++other)
            if (other != column && selectedBlockOf (other) == id)
                return true;

        return false;
    };

    // Selecting with notification lets the choice reach the rows through changeListenerCallback,
    // just as a choice by hand does.
    if (! takenElsewhere (defaultBlockId) && dropDown->selectByValue ((int32_t) defaultBlockId, true))
        return;

    for (int i = 0; i < dropDown->getNumItems(); ++i)
        if (! takenElsewhere ((uint32_t) dropDown->getItem (i)->value))
        {
            dropDown->selectItem (i, true);
            return;
        }

    // Reached when other columns show every item: if the list holds only block 2 and column 0 has
    // it, the others end here. The deselection is silent, so the rows have to be told directly.
    dropDown->selectItem (-1, false);
    dropDown->setDisplayText ({});
    setColumnBlock (column, 0);
}

void SceneManagerPanel::setColumnBlock (int column, uint32_t blockId)
{
    for (auto* row : rows)
        row->setColumnBlock (column, blockId);
}

// All columns are cleared before the first one is filled. Otherwise a default still shown by a
// later column would count as taken, and the earlier column would get some other block.
void SceneManagerPanel::resetColumns()
{
    for (auto& dropDown : ddBlock)
        if (dropDown != nullptr)
        {
            dropDown->selectItem (-1, false);
            dropDown->setDisplayText ({});
        }

    for (int column = 0; column < numColumns; ++column)
        updateColumn (column, 0, defaultBlocks[column]);

    cancelPending();
}

// Moves column 0 to the block selected in the grid; the other columns never follow. It runs on
// each refresh while tracking is on, so a different choice made by hand in column 0 gives way to
// the grid's block if the list has it.
void SceneManagerPanel::followGridSelection()
{
    auto* host = findParentComponentOfClass<PageHost>();
    auto* grid = host != nullptr ? dynamic_cast<GridUnitContent*> (host->getPage (PageHost::blockGrid)) : nullptr;

    if (grid == nullptr || ddBlock[0] == nullptr)
        return;

    const auto selected = (uint32_t) grid->getSelectedBlockId();

    // Comparing with the block already shown keeps an unchanged selection from notifying the rows
    // again on each refresh.
    if (selected != 0 && ! isShuntBlockId (selected) && selected != selectedBlockOf (0))
        ddBlock[0]->selectByValue ((int32_t) selected, true);
}

//==============================================================================
void SceneManagerPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    // This also protects the comparisons below: a null binding would equal the pointer of a widget
    // the skin did not supply.
    if (binding == nullptr)
        return;

    const auto code = binding->getEventCode();

    for (int column = 0; column < numColumns; ++column)
    {
        if (binding == ddBlock[(size_t) column].get())
        {
            if (code == ParamEvent::valueChanged)
            {
                const auto value = (uint32_t) ddBlock[(size_t) column]->getSelectedValue();
                // Brings the selected item in line with the chosen value, because selectedBlockOf
                // goes by the item. It is silent, so that it does not set off this callback again.
                ddBlock[(size_t) column]->selectByValue ((int32_t) value, false);
                setColumnBlock (column, value);
            }

            return;
        }

        if (binding == labelArrow[(size_t) column].get())
        {
            if (code == ParamEvent::select)
                showColumnMenu (column);

            return;
        }
    }

    if (binding == btnTracking.get() && code == ParamEvent::clicked)
        tracking = btnTracking->getToggleState();
    else if (binding == btnReset.get() && code == ParamEvent::clicked)
        resetColumns();
    else if (binding == labelSceneNameArrow.get() && code == ParamEvent::select)
        showNamesMenu();
}

void SceneManagerPanel::buttonClicked (juce::Button* button)
{
    // The panel does not hide itself: it performs the scene manager command and leaves the closing
    // to the command's target.
    if (button == btnClose.get() && commandTarget != nullptr)
        commandTarget->perform (juce::ApplicationCommandTarget::InvocationInfo (sceneManagerCommand));
}

// Opens the menu whose ids performColumnChoice decodes, so the two must change together: 1 and 2
// for bypass, 3 to 6 for channels A to D, 7 and 8 for the patterns.
void SceneManagerPanel::showColumnMenu (int column)
{
    auto* arrow = labelArrow[(size_t) juce::jlimit (0, numColumns - 1, column)].get();

    if (arrow == nullptr || getBlockDropDown (column) == nullptr)
        return;

    const auto block = selectedBlockOf (column);
    // The bypass items need model byte 18 as well as a block that can be bypassed per scene; the
    // channel items need only a block.
    const bool bypassable = modelByte == 18 && SceneControl::isBypassable (block);
    juce::PopupMenu menu;
    menu.addItem (1, "Bypass in All Scenes", bypassable);
    menu.addItem (2, "Engage in All Scenes", bypassable);
    menu.addSeparator();

    for (int channel = 0; channel < 4; ++channel)
        menu.addItem (3 + channel, juce::String ("Channel ") + juce::String::charToString ((juce::juce_wchar) ('A' + channel)) + " in All Scenes", block != 0);

    menu.addSeparator();
    menu.addItem (7, "A-B-C-D-A-B-C-D", block != 0);
    menu.addItem (8, "A-A-B-B-C-C-D-D", block != 0);

    // The answer may arrive after the panel is gone, hence the safe pointer. Only the column is
    // carried along; the block is looked up again when the choice is made.
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (arrow),
                                                [safeThis = juce::Component::SafePointer<SceneManagerPanel> (this), column] (int id)
                                                {
                                                    if (safeThis != nullptr)
                                                        safeThis->performColumnChoice (column, id);
                                                });
}

void SceneManagerPanel::performColumnChoice (int column, int id)
{
    const auto block = selectedBlockOf (column);

    // Besides a column without a block, this turns away id 0, which a JUCE menu reports when it is
    // dismissed without a choice.
    if (block == 0 || id < 1 || id > 8)
        return;

    for (auto* row : rows)
    {
        // Each row sends for its own scene, so one choice results in up to one request per row.
        const auto scene = row->sceneIndex;

        if (id <= 2)
            row->setBypass (scene, block, id == 1 ? 1u : 0u);
        else if (id <= 6)
            row->setChannel (scene, block, (uint32_t) (id - 3));
        else
            row->setChannel (scene, block, (uint32_t) (id == 7 ? scene % 4 : scene / 2));
    }
}

void SceneManagerPanel::showNamesMenu()
{
    if (labelSceneNameArrow == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "Clear All Names");

    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (labelSceneNameArrow.get()),
                                                [safeThis = juce::Component::SafePointer<SceneManagerPanel> (this)] (int chosen)
                                                {
                                                    if (safeThis != nullptr && chosen == 1)
                                                        safeThis->confirmClearAllNames();
                                                });
}

void SceneManagerPanel::confirmClearAllNames()
{
    // Allows one question at a time; choosing the menu item again while it is open does nothing.
    if (clearNamesQuestionOpen)
        return;

    // The names cannot be brought back: the player confirms first.
    clearNamesQuestionOpen = true;
    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Scene Manager",
                                                  "Clear the names of all eight scenes of this preset?",
                                                  [safeThis = juce::Component::SafePointer<SceneManagerPanel> (this)] (bool ok)
                                                  {
                                                      if (safeThis == nullptr)
                                                          return;

                                                      // Cleared for either answer, since a cancelled
                                                      // question would otherwise block all later ones. The
                                                      // null test has to come first, as the flag belongs
                                                      // to the panel.
                                                      safeThis->clearNamesQuestionOpen = false;

                                                      if (ok)
                                                          safeThis->clearAllNames();
                                                  });
}

// Sends an empty name for each scene, one message apiece. The name labels are not touched here;
// copyBlockList rewrites them from the next list it gets.
void SceneManagerPanel::clearAllNames()
{
    auto& sceneCodec = getCodec();

    for (uint32_t scene = 0; scene < (uint32_t) numScenes; ++scene)
    {
        juce::MidiMessage message;
        sceneCodec.buildSceneName (message, scene, {});
        sendRequest (message);
    }
}

void SceneManagerPanel::paint (juce::Graphics& g)
{
    // The fill comes first because the field is drawn over it; the rows and header widgets are
    // child components and paint on top of both.
    g.fillAll (juce::Colour (0xff2a2a2a));
    KELControlField::paintField (g, fieldShape);
}
