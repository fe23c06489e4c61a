#pragma once

#include "comm/DeviceLock.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/**
    A second process that holds the lock of a name, as another of the maker's programs would.
    The child does nothing after fork() but system calls: open the lock file, take the same
    kind of record lock the device lock takes, say so through a pipe, and hold it
    until the pipe from the parent closes.
*/
class LockHoldingProcess
{
public:
    explicit LockHoldingProcess (const juce::String& lockName)
        : path (DeviceLock::getLockFile (lockName).getFullPathName().toStdString())
    {
        int ready[2] = { -1, -1 };
        int release[2] = { -1, -1 };

        if (pipe (ready) != 0 || pipe (release) != 0)
            return;

        child = fork();

        if (child == 0)
        {
            close (ready[0]);
            close (release[1]);

            const int file = open (path.c_str(), O_RDWR | O_CREAT, 0644);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;

            const char answer = (file >= 0 && fcntl (file, F_SETLK, &lock) == 0) ? 'y' : 'n';
            [[maybe_unused]] const auto written = write (ready[1], &answer, 1);

            char ignored = 0;
            while (read (release[0], &ignored, 1) > 0)
            {
            }

            _exit (0);
        }

        close (ready[1]);
        close (release[0]);
        releasePipe = release[1];

        char answer = 'n';
        holding = child > 0 && read (ready[0], &answer, 1) == 1 && answer == 'y';
        close (ready[0]);
    }

    ~LockHoldingProcess()
    {
        if (releasePipe >= 0)
            close (releasePipe);

        if (child > 0)
        {
            int status = 0;
            waitpid (child, &status, 0);
        }

        unlink (path.c_str());
    }

    bool isHolding() const noexcept { return holding; }

private:
    std::string path;
    pid_t child = -1;
    int releasePipe = -1;
    bool holding = false;
};
