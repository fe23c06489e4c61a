#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/**
    The inter-process lock that keeps two of the maker's programs from talking to one unit at
    the same time.

    The lock's name is made from the unit's model byte and the names of the two open ports,
    e.g. "KEL.12.Unit-In.Unit-Out"; another program that opened the same ports holds a lock of
    the same name, and this program then gives way. A lock slot is an owning pointer held by
    its caller (the main window, the device manager, the firmware utility each have their own);
    it is either empty or holds the lock its last successful acquisition entered.

    Message thread only. MidiProcessing::acquireDeviceLock forwards here.
*/
/**
    One slot's hold on a unit's lock. Every slot of this process that holds the lock of one name
    shares a single lock on its file, counted: the file's lock (a record lock, which the system
    keeps per process) is let go only when the last handle of the name is destroyed, so one slot
    letting go can never drop another slot's hold behind its back. Made by DeviceLock::acquire;
    message thread.
*/
class DeviceLockHandle
{
public:
    ~DeviceLockHandle();

    /** The lock's name (DeviceLock::makeLockName). */
    const juce::String& getName() const noexcept { return name; }

    /** Takes a hold on the named lock without waiting; nullptr when another program holds it. */
    static std::unique_ptr<DeviceLockHandle> tryEnter (const juce::String& lockName);

private:
    explicit DeviceLockHandle (const juce::String& lockName) : name (lockName) {}

    const juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceLockHandle)
};

/** A caller's lock slot: empty, or the hold its last successful acquisition took. */
using DeviceLockSlot = std::unique_ptr<DeviceLockHandle>;

namespace DeviceLock
{
    /**
        The file that carries the lock of this name: in the user's private runtime folder
        ($XDG_RUNTIME_DIR/norvane-locks, else /tmp/norvane-locks-<uid>, made with mode 0700 and
        used only while it is the user's own and private), so that no other local user can create
        it first and block the unit. While the per-user folders lie below another root
        (UserFolders::setRootOverride, OSTRA_USER_ROOT) the folder is "norvane-locks" below that
        root. Any thread.
    */
    juce::File getLockFile (const juce::String& lockName);

    /**
        The lock name for a model byte (low 16 bits, upper-case hexadecimal) and two port names.
        Each port name has the white space at its ends dropped and every blank turned into a
        hyphen. Since the name becomes a file name in the lock folder, any
        other character that is not plainly safe in a file name ("/" above all) is written as
        %XX per UTF-8 byte, and a very long port name is cut and followed by a hash of the whole,
        so that the name always stays one file in that folder. Ordinary names are unchanged.
    */
    juce::String makeLockName (uint32_t modelByte, const juce::String& inputName, const juce::String& outputName);

    /**
        Lets go of the slot's lock, then tries, without waiting, to take the lock for these ports.
        On success the slot holds the entered lock and true is returned. Otherwise the slot is
        left empty and, when showWarning is set, the user is told (through the dialog service)
        that another of the maker's programs is using the unit. Message thread.
    */
    bool acquire (DeviceLockSlot& slot, uint32_t modelByte,
                  const juce::String& inputName, const juce::String& outputName, bool showWarning);

    /** The title of the warning box. */
    extern const char* const warningTitle;

    /** The text of the warning box. */
    juce::String getWarningText();
} // namespace DeviceLock
