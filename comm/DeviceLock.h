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
namespace DeviceLock
{
    /**
        The lock name for a model byte (low 16 bits, upper-case hexadecimal) and two port names.
        Each port name has the white space at its ends dropped and every blank turned into a
        hyphen. Since the name becomes a file name below the shared temporary folder, any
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
    bool acquire (std::unique_ptr<juce::InterProcessLock>& slot, uint32_t modelByte,
                  const juce::String& inputName, const juce::String& outputName, bool showWarning);

    /** The title of the warning box. */
    extern const char* const warningTitle;

    /** The text of the warning box. */
    juce::String getWarningText();
} // namespace DeviceLock
