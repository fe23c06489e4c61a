#pragma once

// Stages 8 to 10 of the player's session (PlayerSessionEndToEndGuiTest.cpp, included there after
// its fixture): Norvane-Bot, opened with F10 from the running editor. Against the misbehaving unit
// each transfer either ends right or says what failed, and nothing is reported done that was not:
// a backup said complete restores whole, a restore said failed leaves the unit as it was or
// whole, a firmware update said failed leaves the old firmware or the whole new one.

/** Opens the utility as the player does, plays the steps in it and waits until it has closed and the editor has the unit again. */
template <bool misbehaving>
void PlayerSessionStages<misbehaving>::inNorvaneBot (std::vector<NorvaneBotSession::Step> steps)
{
    NorvaneBotSession::Script script (*window().getMainContent(), std::move (steps));
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::F10Key)));
    const auto windowState = [&]() -> juce::String
    {
        if (window().getMainContent()->getFirmwareUtility() != nullptr)
            return "is open";

        return script.hasOpened() ? "is gone" : "never opened";
    };
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return script.hasClosed() || script.wentAwayByItself(); },
                                      90000))
        << "the utility never closed (" << (script.failedStep.isEmpty() ? juce::String ("no step timed out") : "not done: " + script.failedStep)
        << "; its window " << windowState()
        << ", " << (juce::Component::getCurrentlyModalComponent() != nullptr ? "a window is modal" : "no window is modal") << ")";
    ASSERT_FALSE (script.wentAwayByItself()) << "the utility's window closed before its steps were done, on: " << script.currentStep();
    EXPECT_TRUE (script.failedStep.isEmpty()) << "not done in the utility: " << script.failedStep;
    tellUnit ("fault clear");
    ASSERT_TRUE (waitForConnection (true)) << "the editor did not take the unit back";
    ASSERT_TRUE (waitUntilSettled());
}

template <bool misbehaving>
bool PlayerSessionStages<misbehaving>::shownContaining (const juce::String& part) const
{
    return std::any_of (dialogs.messageBoxes.begin(), dialogs.messageBoxes.end(), [&] (const auto& box)
                        { return box.text.contains (part); });
}

/** Whether the utility has told the player that a transfer failed, and how. */
template <bool misbehaving>
bool PlayerSessionStages<misbehaving>::saidTransferFailed() const
{
    for (const auto* text : { "No response received", "error status", "did not complete", "Message timeout" })
        if (shownContaining (text))
            return true;

    return false;
}

/** The unit misbehaves from this step on (in the misbehaving session); a step of the utility's script. */
template <bool misbehaving>
NorvaneBotSession::Step PlayerSessionStages<misbehaving>::unitMisbehaves()
{
    return { "the unit misbehaving", [this] (NorvaneBotDialog&)
             {
                 misbehave();
                 return true;
             } };
}

/** The unit answers well again once the transfer has ended. */
template <bool misbehaving>
NorvaneBotSession::Step PlayerSessionStages<misbehaving>::unitBehaves()
{
    return { "the unit behaving", [] (NorvaneBotDialog&)
             {
                 if (misbehaving)
                 {
                     EXPECT_TRUE (tellUnit ("fault clear").startsWith ("ok"));
                 }

                 return true;
             } };
}

/** One run of the settings backup into the folder; whether the utility said it was complete. */
template <bool misbehaving>
bool PlayerSessionStages<misbehaving>::backUpOnce (const juce::File& folder, bool faulty)
{
    using namespace NorvaneBotSession;
    dialogs.messageBoxes.clear();
    const auto picture = juce::String ("EditorEndToEnd-") + (misbehaving ? "Misbehaving" : "Session") + "-8-norvane-bot-";
    juce::StringArray written;

    std::vector<Step> steps{ connected(),
                             { "Receive mode", [&] (NorvaneBotDialog& u)
                               {
                                   u.setTransferFolder (false, folder.getFullPathName());
                                   u.buttonClicked (u.btnTabRecv.get());
                                   return ! u.sendMode && keepWindow (u, picture + "receive");
                               } },
                             { "the backup options", [] (NorvaneBotDialog& u)
                               {
                                   u.buttonClicked (u.btnBegin.get());
                                   return u.backupPanel != nullptr && u.backupPanel->isShowing();
                               } } };

    if (faulty)
        steps.push_back (unitMisbehaves());

    steps.push_back ({ "the backup begun", [&] (NorvaneBotDialog& u)
                       {
                           auto& options = *ostraOf (u)->getBackupDialog();
                           options.selectMode (true, false, false, false);
                           options.changeAllOptions (0);
                           options.SystemToggle->setToggleState (true, juce::dontSendNotification);
                           keepWindow (u, picture + "options");
                           options.buttonClicked (options.getOkayButton());
                           return u.isBusy();
                       } });
    steps.push_back (finished ("the backup"));
    steps.push_back (unitBehaves());
    steps.push_back ({ "the written files", [&] (NorvaneBotDialog& u)
                       {
                           written = u.writtenBackupFiles;
                           return u.btnBegin->isEnabled() && keepWindow (u, picture + (faulty ? "backed-up-under-faults" : "backed-up"));
                       } });

    inNorvaneBot (std::move (steps));

    if (shownContaining ("Backup complete."))
    {
        EXPECT_EQ (written.size(), 1);
        world->backupFiles = written;
        return true;
    }

    // Not complete: the player was told what failed, and no file passes for a whole backup.
    EXPECT_TRUE (faulty) << "a backup from a steady unit failed: " << (dialogs.messageBoxes.empty() ? juce::String() : dialogs.messageBoxes.back().text);
    EXPECT_TRUE (saidTransferFailed()) << "the backup ended without saying what failed";

    for (const auto& path : written)
        EXPECT_TRUE (juce::File (path).getFileNameWithoutExtension().endsWith ("-partial")) << path << " passes for a whole backup";

    return false;
}

// Stage 8: the unit's settings backed up to a file in the session's folder. (Its preset banks are
// left out here: the utility asks for one preset a tick, some 13 s a bank.) Against the
// misbehaving unit a backup that failed is taken again from a steady one, for the restore after it.
template <bool misbehaving>
void PlayerSessionStages<misbehaving>::backUpTheUnit()
{
    const auto folder = world->folders.getRoot().getChildFile ("Backups");
    ASSERT_TRUE (folder.createDirectory());
    world->backupFiles.clear();

    const auto complete = backUpOnce (folder, misbehaving);
    ASSERT_FALSE (HasFatalFailure());

    if (! complete && misbehaving)
    {
        ASSERT_TRUE (backUpOnce (folder, false)) << "the backup from a steady unit";
    }

    ASSERT_EQ (world->backupFiles.size(), 1);

    for (const auto& path : world->backupFiles)
        EXPECT_TRUE (juce::File (path).existsAsFile() && juce::File (path).isAChildOf (folder) && juce::File (path).getSize() > 0) << path;

    keepStage ("8-backed-up");
}

// Stage 9: a fresh unit takes the backup through Norvane-Bot and then holds what the unit held.
template <bool misbehaving>
void PlayerSessionStages<misbehaving>::restoreIntoAFreshUnit()
{
    using namespace NorvaneBotSession;
    ASSERT_EQ (world->backupFiles.size(), 1) << "no backup to restore";

    // The backed-up unit is put aside; a fresh one takes its place.
    quitEditor();
    ASSERT_TRUE (world->unit.stop());
    const auto backedUp = world->folders.getRoot().getChildFile ("unit-state-backed-up.bin");
    ASSERT_TRUE (world->unit.stateFile.moveFileTo (backedUp));
    ASSERT_TRUE (world->unit.start());
    ASSERT_NO_FATAL_FAILURE (startPlaying());
    dialogs.messageBoxes.clear();

    std::vector<Step> steps{ connected() };

    for (const auto& path : world->backupFiles)
    {
        steps.push_back (unitMisbehaves());
        steps.push_back ({ "sent " + path, [path] (NorvaneBotDialog& u)
                           {
                               answerSendPanels (*ostraOf (u));
                               u.selectSendFile (path);
                               u.buttonClicked (u.btnBegin.get());
                               return u.isBusy();
                           } });
        steps.push_back (finished ("the restore of " + path));
        steps.push_back (unitBehaves());
    }

    const auto picture = juce::String ("EditorEndToEnd-") + (misbehaving ? "Misbehaving" : "Session") + "-9-norvane-bot-restored";
    steps.push_back ({ "the picture", [picture] (NorvaneBotDialog& u)
                       { return u.btnBegin->isEnabled() && keepWindow (u, picture); } });
    ASSERT_NO_FATAL_FAILURE (inNorvaneBot (std::move (steps)));
    const auto failed = saidTransferFailed();
    EXPECT_TRUE (failed || shownContaining ("Transfer complete!")) << "the restore ended without a word";

    if (! misbehaving)
    {
        EXPECT_FALSE (failed) << (dialogs.messageBoxes.empty() ? juce::String() : dialogs.messageBoxes.back().text);
    }

    keepStage ("9-restored");

    // Read back, the fresh unit holds what the backup took: the settings and the foot-controller
    // layouts. A restore said failed left it fresh or, when only the unit's last answer was lost,
    // restored whole; never part of the one and part of the other.
    quitEditor();
    ASSERT_TRUE (world->unit.stop());
    SimulatedUnitState restored, original;
    ASSERT_TRUE (world->unit.read (restored));
    ASSERT_TRUE (SimulatedStateFile::load (original, backedUp).wasOk());

    const auto holdsTheBackup = [&] (const SimulatedUnitState& reference)
    {
        bool same = restored.getUnitName() == reference.getUnitName();

        for (int key = ringParam; key < ringParam + 8 * switchesPerLayout; ++key)
            same = same && unitValue (restored, layoutBlock, key) == unitValue (reference, layoutBlock, key);

        return same;
    };

    if (misbehaving && failed)
        EXPECT_TRUE (holdsTheBackup (original) || holdsTheBackup (world->before)) << "a failed restore left the unit half restored";
    else
        EXPECT_TRUE (holdsTheBackup (original)) << "the restored unit differs from the backup";

    // The session goes on with the unit it backed up.
    ASSERT_TRUE (world->unit.stateFile.deleteFile() && backedUp.moveFileTo (world->unit.stateFile));
    ASSERT_TRUE (world->unit.start());
}

// Stage 10: a firmware file sent through Norvane-Bot; the unit reports the new version and the
// editor finds it again. Against the misbehaving unit an update said failed leaves the old version
// (or, when only the unit's last answer was lost, the whole new one), and the editor reads it.
template <bool misbehaving>
void PlayerSessionStages<misbehaving>::updateTheFirmware()
{
    using namespace NorvaneBotSession;
    auto& identity = *application->getSingletons()->getDeviceManager();
    const auto installed = identity.getFirmwareVersion();
    const int oldMajor = (int) installed.major & ~0x40, oldMinor = (int) installed.minor;
    const int major = oldMajor, minor = oldMinor + 1;
    const auto image = world->folders.getRoot().getChildFile ("ostra-update.syx");
    const auto data = firmwareImage (major, minor);
    ASSERT_TRUE (image.replaceWithData (data.getData(), data.getSize()));
    dialogs.messageBoxes.clear();
    const auto picture = juce::String ("EditorEndToEnd-") + (misbehaving ? "Misbehaving" : "Session") + "-10-norvane-bot-firmware-sent";
    const juce::String programming ("may need time to process and program the new firmware");

    ASSERT_NO_FATAL_FAILURE (inNorvaneBot ({ connected(),
                                             { "the firmware file chosen", [&] (NorvaneBotDialog& u)
                                               {
                                                   u.selectSendFile (image.getFullPathName());
                                                   return u.sendFileKind == (uint32_t) nbFileKind::firmware;
                                               } },
                                             unitMisbehaves(),
                                             { "the firmware file sent", [] (NorvaneBotDialog& u)
                                               {
                                                   u.buttonClicked (u.btnBegin.get());
                                                   return u.isBusy();
                                               } },
                                             finished ("the firmware update"),
                                             unitBehaves(),
                                             { "the programming notice or what failed", [&] (NorvaneBotDialog& u)
                                               {
                                                   return (shownContaining (programming) || (misbehaving && saidTransferFailed())) && u.btnBegin->isEnabled() && keepWindow (u, picture);
                                               } } }));

    const auto updated = shownContaining (programming);
    EXPECT_TRUE (updated || misbehaving) << (dialogs.messageBoxes.empty() ? juce::String() : dialogs.messageBoxes.back().text);
    EXPECT_FALSE (updated && saidTransferFailed()) << "the update said done and failed at once";
    const auto status = tellUnit ("status");
    const auto holdsNew = status.contains (juce::String::formatted (" firmware %d.%02d", major, minor));
    const auto holdsOld = status.contains (juce::String::formatted (" firmware %d.%02d", oldMajor, oldMinor));

    if (updated)
        ASSERT_TRUE (holdsNew) << "the update was said done: " << status;
    else
        ASSERT_TRUE (holdsNew || holdsOld) << status;

    const int expectedMinor = holdsNew ? minor : oldMinor;

    // The unit restarts with its firmware; the editor finds it again and reads its version.
    ASSERT_TRUE (tellUnit ("fault replug").startsWith ("ok"));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return window().isConnectedToUnit() && identity.isVersionValid() && (int) (identity.getFirmwareVersion().major & ~0x40u) == major && (int) identity.getFirmwareVersion().minor == expectedMinor; },
                                      20000))
        << "the editor reads " << (int) identity.getFirmwareVersion().major << "." << (int) identity.getFirmwareVersion().minor;
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return gridShowsTheUnit(); },
                                      30000));
    keepStage ("10-firmware-updated");
}
