/*
 * Tests the main menu bar's model inside a started application. Menus are flattened to lines of
 * text, which lets their contents be compared with the command tables and with literal lists.
 * Other tests hand item ids straight to menuItemSelected and watch what reaches a recording
 * command target, the recent presets or the operation queue. An item id holds an argument in its
 * upper 16 bits and a base number in its lower 16. Tests that use command items must start the
 * application first and then register the commands, as the main window would.
 */
#include "ApplicationTestSupport.h"

#include "app/OstraMenuBarModel.h"
#include "core/CommandMenuTables.h"
#include "core/PopupMenuTables.h"
#include "device/DeviceOperationTable.h"
#include "layout/OstraEffectManager.h"
#include "pages/controlbar/OstraControlUnitContent.h"

namespace
{
    juce::MemoryBlock editorSkin()
    {
        const auto archive = EmbeddedSkins::getEditorSkinArchive();
        // The block is constructed from pointer and size and so holds its own copy of the embedded
        // archive.
        return { archive.data, archive.size };
    }

    /** The items of a menu, one per line: text (or "-"), then "->" and the submenu's lines indented. */
    juce::StringArray describe (const juce::PopupMenu& menu, const juce::String& indent = {})
    {
        juce::StringArray lines;

        // The iterator stays on one level, and the function calls itself for submenus so that each
        // level can be indented by two more spaces.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
            {
                lines.add (indent + "-");
                continue;
            }

            // An entry that opens a submenu is written without its id; a plain one ends with it.
            // The placeholder of an empty recent list thus becomes "  <Empty> 2546".
            lines.add (indent + item.text + (item.subMenu != nullptr ? " ->" : " " + juce::String (item.itemID)));

            if (item.subMenu != nullptr)
                lines.addArray (describe (*item.subMenu, indent + "  "));
        }

        return lines;
    }

    const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        // Searches submenus too and returns the first match. The pointer leads into the menu
        // passed in, so it may be used only as long as that menu lives; with a temporary that is
        // the end of the same statement.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();

        return nullptr;
    }

    /** Records what the menu bar asks the command target to perform. */
    class RecordingTarget : public CorvaCommandTarget
    {
    public:
        RecordingTarget()
            : CorvaCommandTarget (Services{}) {}

        // Notes the command id and whether it came from a menu, and returns true without carrying
        // out the command, so a row's expectation is exactly the list of calls made.
        bool perform (const InvocationInfo& info) override
        {
            performed.push_back ({ info.commandID, info.invocationMethod == InvocationInfo::fromMenu });
            return true;
        }

        std::vector<std::pair<int, bool>> performed;
    };

    OstraMenuBarModel* menuBarModelOf (MainContentComponent& content)
    {
        // The main content lifts the control bar's menu bar above its pages.
        auto* controlBar = dynamic_cast<OstraControlUnitContent*> (content.getPage (MainContentComponent::controlBar));
        // Each step may fail, and null is passed on to the end, so a test needs only one check of
        // the result.
        auto* bar = controlBar != nullptr ? controlBar->getMenuBar() : nullptr;
        return bar != nullptr ? dynamic_cast<OstraMenuBarModel*> (bar->getModel()) : nullptr;
    }

    /** What the main window does when it is built: the command target becomes the first target and its commands are registered. */
    void registerCommands (CorvaApplication& application, OstraSingletonContainer& services)
    {
        auto& commands = application.getCommandManager();
        // Registration comes first because the default key mappings are rebuilt from the commands
        // the manager knows at that moment.
        commands.registerAllCommandsForTarget (services.getCommandTarget());
        commands.setFirstCommandTarget (services.getCommandTarget());
        commands.getKeyMappings()->resetToDefaultMappings();
    }
} // namespace

TEST_F (ApplicationFixture, theMenuBarHasItsFiveMenusBuiltFromTheTablesWithTheirKeys)
{
    start (editorSkin());
    registerCommands (*application, services());
    auto* model = menuBarModelOf (content());
    ASSERT_NE (model, nullptr);

    EXPECT_EQ (model->getMenuBarNames(), juce::StringArray ({ "Preset", "Block", "Tools", "Settings", "Help" }));
    EXPECT_EQ (model->getMenuBarBounds(), juce::Rectangle<int> (290, 5, 400, 25));

    // Each menu holds its table's rows as the command manager's items; Preset then ends with the
    // recent presets, and Block with the blocks to insert and the library.
    const auto names = model->getMenuBarNames();
    std::vector<juce::StringArray> menus;

    for (int index = 0; index < names.size(); ++index)
    {
        juce::PopupMenu fromTable;
        // Builds a reference menu from the table with the same command manager, so that texts and
        // ids on both sides come from the same source and only the model's additions can differ.
        PopupMenuTables::buildPopupMenu (&fromTable, CommandMenuTables::allMenuTables()[(size_t) index], &application->getCommandManager());
        const auto tableLines = describe (fromTable);
        const auto lines = describe (model->getMenuForIndex (index, names[index]));
        // An empty table would make the comparison of the heads trivially true, so it is ruled out
        // first.
        ASSERT_GT (tableLines.size(), 0) << index;
        ASSERT_GE (lines.size(), tableLines.size()) << index;

        // Only as many lines as the table yields are compared, since two of the menus go on after
        // their table's rows.
        juce::StringArray head;
        head.addArray (lines, 0, tableLines.size());
        EXPECT_EQ (head, tableLines) << index;
        menus.push_back (lines);

        if (index != OstraMenuBarModel::presetMenuIndex && index != OstraMenuBarModel::blockMenuIndex)
            EXPECT_EQ (lines.size(), tableLines.size()) << index;
    }

    const auto& preset = menus[OstraMenuBarModel::presetMenuIndex];
    // With no recent presets yet, the last three lines are the separator, the submenu and its
    // placeholder.
    EXPECT_EQ (preset[preset.size() - 3], "-");
    EXPECT_EQ (preset[preset.size() - 2], "Recent Presets ->");
    EXPECT_EQ (preset[preset.size() - 1], "  <Empty> 2546");

    const auto& block = menus[OstraMenuBarModel::blockMenuIndex];
    // The search matches whole lines, so the unindented "Insert ->" is found at the top level and
    // not inside a submenu.
    const int insert = block.indexOf ("Insert ->");
    const int library = block.indexOf ("Library ->");
    ASSERT_GT (insert, 0);
    ASSERT_GT (library, insert);
    EXPECT_EQ (block[insert - 1], "-");
    // The id 0x040007D0 is 1024 * 65536 + 2000: block 1024, the first shunt, in the upper half and
    // the insert base 2000 in the lower.
    EXPECT_EQ (block[insert + 1], "  Shunt " + juce::String (0x040007D0));
    EXPECT_TRUE (block.contains ("  Save... 1700"));
    EXPECT_TRUE (block.contains ("  Recall ->"));

    // The command items carry the command manager, through which the menu shows each command's Linux key.
    const auto presetMenu = model->getMenuForIndex (0, "Preset");
    // Looks up the first key assigned to the item's command. A command without keys gives a
    // default KeyPress, which is not valid; the check on "New from Template..." relies on that.
    const auto keyOf = [this, &presetMenu] (const juce::String& text)
    {
        const auto* item = findItem (presetMenu, text);
        EXPECT_EQ (item->commandManager, &application->getCommandManager()) << text;
        const auto keys = application->getCommandManager().getKeyMappings()->getKeyPressesAssignedToCommand (item->itemID);
        return keys.isEmpty() ? juce::KeyPress() : keys[0];
    };

    const auto ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier;
    EXPECT_EQ (keyOf ("Save Preset"), juce::KeyPress ('S', ctrl, 0));
    EXPECT_EQ (keyOf ("Save a Copy..."), juce::KeyPress ('S', ctrl | shift, 0));
    EXPECT_EQ (keyOf ("Clear Preset"), juce::KeyPress (juce::KeyPress::backspaceKey, ctrl | shift, 0));
    EXPECT_FALSE (keyOf ("New from Template...").isValid());

    // An empty name or an index beyond the five gives the empty menu.
    EXPECT_EQ (model->getMenuForIndex (0, {}).getNumItems(), 0);
    EXPECT_EQ (model->getMenuForIndex (5, "Window").getNumItems(), 0);
    EXPECT_EQ (model->getMenuForIndex (-1, "Preset").getNumItems(), 0);
}

TEST_F (ApplicationFixture, theControlBarSwitchingItsControlsLeavesTheMenusToBeBuiltWhenOpened)
{
    start();
    registerCommands (*application, services());
    auto* controlBar = dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar));
    auto* model = menuBarModelOf (content());
    ASSERT_TRUE (controlBar != nullptr && model != nullptr);
    // The menus exist before any is opened. This stored copy is what the test watches, because
    // getBuiltMenu is used here to look at it without opening the menu.
    ASSERT_NE (model->getBuiltMenu (0), nullptr);
    ASSERT_EQ (findItem (*model->getBuiltMenu (0), "Clear"), nullptr) << "no recent presets yet";

    // Every operation's start and end switches the bar's controls (hundreds of times at start-up):
    // none of them builds the menus, which would then hold the preset added meanwhile.
    services().getDeviceManager()->getRecentPresets().add (0);

    // Runs from 0 to 20, switching on and off in turn, and ends with the controls enabled.
    for (int i = 0; i < 21; ++i)
        controlBar->setControlsEnabled (i % 2 == 0);

    // Preset 0 has been added by now, so a menu built during the loop would contain "Clear". Its
    // absence shows that the stored menu is still the old one.
    EXPECT_EQ (findItem (*model->getBuiltMenu (0), "Clear"), nullptr) << "the menus were built again";

    // Opening a menu builds it from the state of that moment.
    EXPECT_NE (findItem (model->getMenuForIndex (0, "Preset"), "Clear"), nullptr);
}

TEST_F (ApplicationFixture, recentPresetsShowAtTheNextOpeningAndClearEmptiesThem)
{
    start();
    registerCommands (*application, services());
    auto* model = menuBarModelOf (content());
    ASSERT_NE (model, nullptr);
    auto* devices = services().getDeviceManager();
    // The names are added in order, so "Zero" belongs to preset 0 and "Lead" to preset 1.
    services().getEffectManager()->addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, "Zero");
    services().getEffectManager()->addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, "Lead");

    devices->getRecentPresets().add (1);
    devices->getRecentPresets().add (-4);    // from a damaged settings file
    // As the upper half of an item id, 40000 * 65536 is 2621440000, which is more than a 32-bit
    // int can hold.
    devices->getRecentPresets().add (40000); // no 16-bit argument
    devices->getRecentPresets().add (0);

    // Opens the menu afresh at each call and returns the lines behind the submenu's heading. This
    // works because the submenu is the last thing in the Preset menu. If the heading were missing,
    // indexOf would give -1 and the whole menu would be returned, failing the comparison.
    const auto recentLines = [model]
    {
        const auto menu = model->getMenuForIndex (0, "Preset");
        const auto lines = describe (menu);
        return std::vector<juce::String> (lines.begin() + lines.indexOf ("Recent Presets ->") + 1, lines.end());
    };

    // Four numbers were added but only two appear, as -4 and 40000 are left out of the menu.
    // Preset 1 has the id 65536 + 2545 = 68081.
    EXPECT_EQ (recentLines(), (std::vector<juce::String>{ "  000: Zero " + juce::String (2545), "  001: Lead " + juce::String (65536 + 2545),
                                                          "  -", "  Clear 2546" }));

    model->menuItemSelected (2546, 0);
    // Clearing empties the list itself, including the two entries that the menu never showed.
    EXPECT_EQ (devices->getRecentPresets().size(), 0);
    EXPECT_EQ (recentLines(), (std::vector<juce::String>{ "  <Empty> 2546" }));
    // The placeholder has the same id as "Clear", 2546, and is disabled so that it cannot be
    // chosen.
    EXPECT_FALSE (findItem (model->getMenuForIndex (0, "Preset"), "<Empty>")->isEnabled);
}

TEST_F (ApplicationFixture, menuItemSelectedDecodesTheLiveItemsOfEachMenu)
{
    start();
    RecordingTarget target;
    target.setMainContent (&content());
    auto* devices = services().getDeviceManager();
    // A separate model is used, joined to the recording target but to the application's own device
    // manager, so commands are only recorded while the recent presets and operations are real.
    OstraMenuBarModel model (&target, devices);

    struct Case
    {
        const char* what;
        int itemId;
        int menuIndex;
        std::vector<std::pair<int, bool>> performed;
    };

    // The menu index counts as much as the id: the same insert id 58 * 65536 + 2000 = 3803088 is
    // performed from menu 1 and ignored from menu 0. Shunt 1030 is replaced by 1024, the first one
    // free. Command item 1206 yields nothing here because the command manager has already run it.
    const Case cases[] = {
        { "insert Amp 1", 58 * 65536 + 2000, 1, { { 58 * 65536 + 2000, true } } },
        { "insert a shunt: the first free one", 1030 * 65536 + 2000, 1, { { 1024 * 65536 + 2000, true } } },
        { "insert a block the grid cannot take", 3 * 65536 + 2000, 1, {} },
        { "recall library entry 7", 7 * 65536 + 2002, 1, { { 7 * 65536 + 2002, true } } },
        { "a command item was performed already", 1206, 1, {} },
        { "an insert item outside the Block menu", 58 * 65536 + 2000, 0, {} },
        { "a library item outside the Block menu", 7 * 65536 + 2002, 2, {} },
        { "a recent-preset item outside the Preset menu", 9 * 65536 + 2545, 1, {} },
    };

    for (const auto& row : cases)
    {
        target.performed.clear();
        model.menuItemSelected (row.itemId, row.menuIndex);
        EXPECT_EQ (target.performed, row.performed) << row.what;
    }

    // Preset menu: a recent preset queues Change Preset with its number; Clear empties the list.
    devices->getRecentPresets().add (9);
    // The id for Clear sent from the Block menu must leave the one recent preset in place.
    model.menuItemSelected (2546, 1);
    EXPECT_EQ (devices->getRecentPresets().size(), 1) << "Clear belongs to the Preset menu";

    model.menuItemSelected (9 * 65536 + 2545, 0);
    const auto& changePreset = devices->getOperation (OperationId::changePreset);
    // The cast only matches the pointer type that the queue holds; the operation is looked for,
    // not changed.
    EXPECT_TRUE (devices->getOperationQueue().contains (const_cast<PresetStateMachine*> (&changePreset)));
    // The 9 is the upper half of the chosen id, 9 * 65536 + 2545.
    EXPECT_EQ (changePreset.number, 9u);

    model.menuItemSelected (2546, 0);
    EXPECT_EQ (devices->getRecentPresets().size(), 0);

    // Without a command target or device manager the choices are ignored.
    OstraMenuBarModel bare (nullptr, nullptr);
    // There is nothing to compare here: the test passes if both calls return without touching the
    // null pointers.
    bare.menuItemSelected (58 * 65536 + 2000, 1);
    bare.menuItemSelected (2546, 0);
}

TEST_F (ApplicationFixture, theMenuBarWithTheBlockMenuOpen)
{
    start (editorSkin());
    registerCommands (*application, services());
    auto* window = application->getMainWindow();
    ASSERT_NE (window, nullptr);

    auto* controlBar = dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar));
    juce::MenuBarComponent* menuBar = controlBar != nullptr ? controlBar->getMenuBar() : nullptr;

    ASSERT_NE (menuBar, nullptr);
    menuBar->showMenu (1);
    // The menu opens asynchronously. The first wait is for a modal component to exist, the second
    // for it to be on screen with a native window, as a snapshot taken earlier might find nothing
    // to draw.
    ASSERT_TRUE (runMessageLoopUntil ([]
                                      { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; },
                                      30000));
    ASSERT_TRUE (runMessageLoopUntil ([]
                                      {
                                          auto* modal = juce::Component::getCurrentlyModalComponent();
                                          return modal != nullptr && modal->isShowing() && modal->getPeer() != nullptr; },
                                      30000));
    // Pending window events are delivered before the message queue is drained, so that messages
    // they cause are handled before the picture is taken.
    ASSERT_TRUE (deliverWindowSystemEvents());
    ASSERT_TRUE (drainMessageQueue());

    // The menu is a window of its own: take the screen's picture of the main window's area and below.
    auto* menuWindow = juce::Component::getCurrentlyModalComponent();
    const auto area = window->getScreenBounds();
    juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

    {
        juce::Graphics g (picture);
        // The main window is drawn first, since whatever is drawn later covers it; the menu has to
        // end up on top.
        g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds()), 0, 0);

        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        {
            auto* top = juce::Desktop::getInstance().getComponent (i);

            // Skips the main window, which is already drawn, and anything hidden or lying wholly
            // outside its area.
            if (top != window && top->isVisible() && top->getScreenBounds().intersects (area))
            {
                // Turns screen coordinates into picture coordinates: with the window at (20, 30),
                // a menu at (310, 60) is drawn at (290, 30).
                const auto place = top->getScreenPosition() - area.getPosition();
                g.drawImageAt (top->createComponentSnapshot (top->getLocalBounds()), place.x, place.y);
            }
        }
    }

    keepScreenshot (picture, "MainMenuBarBlockMenu");
    EXPECT_NE (menuWindow, nullptr);

    // The menu is closed and its end awaited, so that no modal component is left when the fixture
    // takes the application down.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (runMessageLoopUntil ([]
                                      { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                                      30000));
}
