/*
 * Checks how a unit's device lock is named, taken, refused and let go, also against a second
 * process. A model number and two port names go through makeLockName, and getLockFile turns the
 * result into a file. Locks are taken through a DeviceLockSlot, which owns what it holds until it
 * is reset, refused or destroyed. LockHoldingProcess plays the other program for as long as it is
 * in scope. Tests that take locks swap in a RecordingDialogService first, so that a warning box is
 * recorded and can be counted.
 */
#include <gtest/gtest.h>

#include "comm/DeviceLock.h"
#include "comm/MidiProcessing.h"
#include "support/LockHoldingProcess.h"
#include "support/RecordingDialogService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // Where the device lock keeps the file of a lock.
    juce::File lockFileFor (const juce::String& lockName)
    {
        return DeviceLock::getLockFile (lockName);
    }

    // Port names of our own, so that no other test or program shares these locks.
    juce::String uniquePortName (const juce::String& base)
    {
        // Each call draws a new 64-bit suffix, so a test has to keep the result in a variable to
        // name the same port twice.
        return base + " " + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    }

    /** Removes the lock files a test made. */
    struct LockFileCleanup
    {
        // Runs also when an ASSERT leaves the test early. Tests declare the cleanup before their
        // slots, so the slots are destroyed first and a file is deleted only after its lock has
        // been let go.
        ~LockFileCleanup()
        {
            for (const auto& name : names)
                lockFileFor (name).deleteFile();
        }

        // Lock names as makeLockName gives them, not paths. A test may add more while it runs.
        juce::StringArray names;
    };
} // namespace

TEST (DeviceLock, lockNamesJoinTheModelByteInHexadecimalAndBothPortNames)
{
    struct Case
    {
        // Wider than the 16 bits that reach the name: 0x12ABCD is written as ABCD, and 18 as 12.
        uint32_t model;
        const char* input;
        const char* output;
        const char* expected;
    };

    const Case cases[] = {
        { 18, "Unit In", "Unit Out", "KEL.12.Unit-In.Unit-Out" },
        { 16, "Unit In", "Unit Out", "KEL.10.Unit-In.Unit-Out" },
        { 21, "Unit In", "Unit Out", "KEL.15.Unit-In.Unit-Out" },
        { 0x7F, "A", "B", "KEL.7F.A.B" },
        { 0x12ABCD, "A", "B", "KEL.ABCD.A.B" },                           // only the low 16 bits
        { 18, "  Unit In  ", "\tUnit Out\n", "KEL.12.Unit-In.Unit-Out" }, // white space at the ends is dropped
        { 18, "Unit  In", "", "KEL.12.Unit--In." },                       // every blank becomes a hyphen
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceLock::makeLockName (c.model, c.input, c.output), juce::String (c.expected)) << c.input << " / " << c.output;
}

TEST (DeviceLock, portNamesThatAreUnsafeInAFileNameStayOneFileInTheTemporaryFolder)
{
    // Each entry serves as input and output name alike, so both places in the lock name are tried.
    const juce::String hostile[] = { "../../etc/passwd", "..", "/", "a\\b", "x/../../y", "Unit\x01In", "~root", "*?:<>|\"" };

    juce::StringArray names;

    for (const auto& port : hostile)
    {
        const auto name = DeviceLock::makeLockName (18, port, port);
        EXPECT_TRUE (name.startsWith ("KEL.12."));
        EXPECT_FALSE (name.containsAnyOf ("/\\\x01*?:<>|\"")) << name;
        // A separator or a ".." that survived would resolve to another folder, which comparing the
        // parent with that of the plain name "x" brings to light.
        EXPECT_EQ (lockFileFor (name).getParentDirectory(), lockFileFor ("x").getParentDirectory()) << name;
        names.add (name);
    }

    // Escaping keeps different ports apart.
    EXPECT_NE (DeviceLock::makeLockName (18, "a/b", "c"), DeviceLock::makeLockName (18, "a_b", "c"));
    // The percent sign has to be escaped as well. If it passed through unchanged, a port really
    // called a%2Fb could end up with the name that a/b gets by escaping.
    EXPECT_NE (DeviceLock::makeLockName (18, "a/b", "c"), DeviceLock::makeLockName (18, "a%2Fb", "c"));
    // Escaping works on UTF-8 bytes, not characters: the one letter here is the two bytes C3 9C
    // and becomes two escapes.
    EXPECT_EQ (DeviceLock::makeLockName (18, juce::String::fromUTF8 ("\xc3\x9cnit"), "B"), juce::String ("KEL.12.%C3%9Cnit.B"));
}

TEST (DeviceLock, veryLongPortNamesGiveANameThatFitsAFileAndStillTellPortsApart)
{
    // 100 times six characters gives 600 for each port, far beyond one file name. The two pairs
    // differ only in their last character, so merely cutting the name off would make them equal.
    const auto longStart = juce::String::repeatedString ("Ostra ", 100);
    const auto first = DeviceLock::makeLockName (18, longStart + "1", longStart + "1");
    const auto second = DeviceLock::makeLockName (18, longStart + "2", longStart + "2");

    // Counted in UTF-8 bytes, because common file systems limit a file name to 255 bytes, not
    // characters.
    EXPECT_LE (first.getNumBytesAsUTF8(), static_cast<size_t> (255));
    EXPECT_NE (first, second);
    // The shortened name must depend on the ports alone. Anything random in it would stop two
    // programs from meeting on the same lock.
    EXPECT_EQ (first, DeviceLock::makeLockName (18, longStart + "1", longStart + "1"));
}

TEST (DeviceLock, acquiringTwiceThroughTheSameSlotSucceedsBothTimes)
{
    const auto input = uniquePortName ("Unit In"), output = uniquePortName ("Unit Out");
    LockFileCleanup cleanup{ { DeviceLock::makeLockName (18, input, output) } };
    RecordingDialogService dialogs;
    const DialogService::ScopedReplacement replacement (dialogs);

    DeviceLockSlot slot;

    // The engine's entry point is the one callers use.
    EXPECT_TRUE (MidiProcessing::acquireDeviceLock (slot, 18, input, output, true));
    EXPECT_NE (slot, nullptr);
    // The slot already holds this very lock. The attempt must not count the process's own hold as
    // another program's, and the slot must not end up empty.
    EXPECT_TRUE (MidiProcessing::acquireDeviceLock (slot, 18, input, output, true));
    EXPECT_NE (slot, nullptr);
    // Both calls ask for the warning, so a refusal on the way would have left a box here.
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST (DeviceLock, aLockHeldByAnotherProcessIsRefusedAtOnceWithTheWarningBox)
{
    // The blanks at the ends are dropped when the lock name is made. The helper process gets the
    // finished name and acquire the raw port names, yet both must arrive at one lock.
    const auto input = uniquePortName (" Unit In"), output = uniquePortName ("Unit Out ");
    const auto lockName = DeviceLock::makeLockName (18, input, output);
    LockFileCleanup cleanup{ { lockName } };
    RecordingDialogService dialogs;
    const DialogService::ScopedReplacement replacement (dialogs);

    // The slot starts with a lock of its own, which the failed attempt must let go of.
    DeviceLockSlot slot;
    const auto otherOutput = uniquePortName ("Other Out");
    // Registered before the lock is taken, so that the file is removed even if the ASSERT below
    // ends the test.
    cleanup.names.add (DeviceLock::makeLockName (18, input, otherOutput));
    ASSERT_TRUE (DeviceLock::acquire (slot, 18, input, otherOutput, false));

    {
        const LockHoldingProcess other (lockName);
        ASSERT_TRUE (other.isHolding());

        // Refused while the other holds it (it lets go only when this scope ends, so an attempt
        // that waited for it would never return).
        EXPECT_FALSE (DeviceLock::acquire (slot, 18, input, output, true));
        EXPECT_EQ (slot, nullptr);

        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
        EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (dialogs.messageBoxes[0].title, juce::String ("Ostra-Edit"));
        EXPECT_EQ (dialogs.messageBoxes[0].text,
                   juce::String ("The device you selected is in use by another Norvane application.\n\n"
                                 "Please quit that application before continuing with Ostra-Edit."));

        // Without the flag the refusal is silent.
        EXPECT_FALSE (DeviceLock::acquire (slot, 18, input, output, false));
        // Still the one box from the attempt before; the count would be 2 if this refusal had
        // shown its own.
        EXPECT_EQ (dialogs.messageBoxes.size(), 1u);
    }

    // Once the other program has gone, the ports are ours.
    EXPECT_TRUE (DeviceLock::acquire (slot, 18, input, output, true));
    EXPECT_NE (slot, nullptr);
    EXPECT_EQ (dialogs.messageBoxes.size(), 1u);
}

TEST (DeviceLock, oneSlotLettingGoKeepsTheLockThatAnotherSlotOfTheProcessHolds)
{
    const auto input = uniquePortName ("Unit In"), output = uniquePortName ("Unit Out");
    const auto lockName = DeviceLock::makeLockName (18, input, output);
    LockFileCleanup cleanup{ { lockName } };
    RecordingDialogService dialogs;
    const DialogService::ScopedReplacement replacement (dialogs);

    DeviceLockSlot first, second;
    ASSERT_TRUE (DeviceLock::acquire (first, 18, input, output, false));
    // Two slots of one process may hold the same lock at once, so letting go of one must not free
    // the file for other programs while the second still counts on it.
    ASSERT_TRUE (DeviceLock::acquire (second, 18, input, output, false));

    first.reset();

    {
        // The inner scope ends this helper before the last slot is reset, so that it cannot get in
        // the way of the final attempt.
        const LockHoldingProcess other (lockName);
        EXPECT_FALSE (other.isHolding()); // the second slot still holds the unit
    }

    second.reset();

    // With both slots empty the helper succeeds. This also shows that its failure above came from
    // the held lock and not from a helper that can never lock.
    const LockHoldingProcess other (lockName);
    EXPECT_TRUE (other.isHolding());
}

TEST (DeviceLock, theLockFileLiesInAFolderOnlyThisUserMayEnter)
{
    const auto file = DeviceLock::getLockFile (DeviceLock::makeLockName (18, "In", "Out"));
    ASSERT_NE (file, juce::File());

    struct stat info = {};
    // lstat does not follow a symbolic link, so a link standing in for the folder would fail the
    // directory check below.
    ASSERT_EQ (::lstat (file.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    EXPECT_EQ (info.st_uid, ::getuid());
    // The mask picks the permission bits of group and others: mode 0700 leaves 0, while 0750 would
    // leave 0050 and fail.
    EXPECT_EQ (info.st_mode & 0077, 0u);
}
