#include "comm/DeviceLock.h"

#include "core/DialogService.h"
#include "core/UserFolders.h"
#include "comm/MidiProcessing.h"

#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr const char* programName = "Ostra-Edit";

    // Bytes of one escaped port name, well inside a file name's 255 bytes for both halves.
    constexpr int maxPortPartLength = 100;
    constexpr int hashDigits = 16;

    bool isSafeInFileName (juce::juce_wchar c) noexcept
    {
        if (c >= 0x80)
            return false; // escaped as UTF-8 bytes, so the name stays plain ASCII

        return juce::CharacterFunctions::isLetterOrDigit (c) || juce::String ("-_.+,()[]@#=~!").containsChar (c);
    }

    juce::String escapeForFileName (const juce::String& text)
    {
        juce::String result;
        result.preallocateBytes (text.getNumBytesAsUTF8());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (isSafeInFileName (c))
            {
                result += juce::String::charToString (c);
                continue;
            }

            const auto asText = juce::String::charToString (c);

            for (auto* byte = asText.toRawUTF8(); *byte != 0; ++byte)
                result << "%" << juce::String::toHexString (static_cast<uint8_t> (*byte)).paddedLeft ('0', 2).toUpperCase();
        }

        return result;
    }

    juce::String makePortPart (const juce::String& portName)
    {
        const auto escaped = escapeForFileName (portName.trim().replaceCharacter (' ', '-'));

        if (escaped.length() <= maxPortPartLength)
            return escaped;

        // Two long names that share their start must still give two locks.
        const auto hash = juce::String::toHexString (static_cast<juce::int64> (escaped.hashCode64())).paddedLeft ('0', hashDigits);
        return escaped.substring (0, maxPortPartLength - hashDigits - 1) + "~" + hash.toUpperCase();
    }
    /** The locks this process holds: one open, locked file per name, and how many handles share it. */
    struct HeldLock
    {
        int file = -1;
        int handles = 0;
    };

    std::map<juce::String, HeldLock>& getHeldLocks()
    {
        static std::map<juce::String, HeldLock> held;
        return held;
    }

    juce::CriticalSection& getHeldLocksLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    /** Whether the folder exists (or was made) as a real folder of this user that nobody else may enter. */
    bool isPrivateFolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toStdString();
        ::mkdir (path.c_str(), 0700);

        struct stat info = {};

        if (::lstat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
            return false;

        return (info.st_mode & 0077) == 0;
    }

    juce::File getLockFolder()
    {
        // With the per-user folders moved below another root (the tests' temporary folders), the
        // locks go with them: two such programs never share a unit's ports, so they must not share
        // its lock either.
        if (const auto root = UserFolders::getRootOverride(); root != juce::File())
        {
            root.createDirectory();
            const auto folder = root.getChildFile ("norvane-locks");
            return isPrivateFolder (folder) ? folder : juce::File();
        }

        const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

        if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime))
        {
            const auto folder = juce::File (runtime).getChildFile ("norvane-locks");

            if (isPrivateFolder (folder))
                return folder;
        }

        const auto folder = juce::File ("/tmp").getChildFile ("norvane-locks-" + juce::String ((int) ::getuid()));
        return isPrivateFolder (folder) ? folder : juce::File();
    }
} // namespace

juce::File DeviceLock::getLockFile (const juce::String& lockName)
{
    const auto folder = getLockFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (lockName);
}

std::unique_ptr<DeviceLockHandle> DeviceLockHandle::tryEnter (const juce::String& lockName)
{
    const juce::ScopedLock sl (getHeldLocksLock());
    auto& held = getHeldLocks();

    // This process holds it already (another slot): share that hold.
    if (const auto found = held.find (lockName); found != held.end())
    {
        ++found->second.handles;
        return std::unique_ptr<DeviceLockHandle> (new DeviceLockHandle (lockName));
    }

    const auto file = DeviceLock::getLockFile (lockName);

    // Without a private folder there is no file another program could share: nothing to guard.
    if (file == juce::File())
        return std::unique_ptr<DeviceLockHandle> (new DeviceLockHandle (lockName));

    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (descriptor < 0)
        return nullptr;

    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;

    if (::fcntl (descriptor, F_SETLK, &lock) != 0)
    {
        ::close (descriptor);
        return nullptr;
    }

    held[lockName] = { descriptor, 1 };
    return std::unique_ptr<DeviceLockHandle> (new DeviceLockHandle (lockName));
}

DeviceLockHandle::~DeviceLockHandle()
{
    const juce::ScopedLock sl (getHeldLocksLock());
    auto& held = getHeldLocks();
    const auto found = held.find (name);

    if (found == held.end() || --found->second.handles > 0)
        return;

    // The last hold of this process goes: closing the file lets the record lock go.
    if (found->second.file >= 0)
        ::close (found->second.file);

    held.erase (found);
}

const char* const DeviceLock::warningTitle = programName;

juce::String DeviceLock::getWarningText()
{
    return juce::String ("The device you selected is in use by another Norvane application.\n\n") + "Please quit that application before continuing with " + programName + ".";
}

juce::String DeviceLock::makeLockName (uint32_t modelByte, const juce::String& inputName, const juce::String& outputName)
{
    return "KEL." + juce::String::toHexString (static_cast<int> (modelByte & 0xFFFFu)).toUpperCase() + "." + makePortPart (inputName) + "." + makePortPart (outputName);
}

bool DeviceLock::acquire (DeviceLockSlot& slot, uint32_t modelByte,
                          const juce::String& inputName, const juce::String& outputName, bool showWarning)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The new hold is taken before the old one goes: for the same ports the count simply passes
    // from one to the other, and the file is never let go in between.
    auto lock = DeviceLockHandle::tryEnter (makeLockName (modelByte, inputName, outputName));
    slot.reset();

    if (lock != nullptr)
    {
        slot = std::move (lock);
        return true;
    }

    if (showWarning)
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, warningTitle, getWarningText());

    return false;
}

//==============================================================================
bool MidiProcessing::acquireDeviceLock (DeviceLockSlot& slot, uint32_t modelByte,
                                        const juce::String& inputName, const juce::String& outputName, bool showWarning)
{
    return DeviceLock::acquire (slot, modelByte, inputName, outputName, showWarning);
}
