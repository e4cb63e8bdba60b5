#include "support/OtherHolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

OtherHolder::OtherHolder(const std::string& devicePath, const char* command)
{
    int ready[2];
    if (pipe(ready) != 0 || pipe(m_Release) != 0)
        return;
    m_Child = fork();
    if (m_Child == 0)
    {
        // Only calls that are safe in the child of a process with threads; only the parent's end
        // may keep the release pipe open.
        close(m_Release[1]);
        close(ready[0]);
        prctl(PR_SET_NAME, command);
        const int device = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool held =
            device >= 0 && ioctl(device, TIOCEXCL) == 0 && flock(device, LOCK_EX | LOCK_NB) == 0;
        const char answer = held ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        char ignored;
        (void)!read(m_Release[0], &ignored, 1);
        _exit(0);
    }
    char answer = 'n';
    m_Holding = m_Child > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    close(ready[1]);
}

OtherHolder::~OtherHolder()
{
    close(m_Release[1]);
    close(m_Release[0]);
    if (m_Child > 0)
        waitpid(m_Child, nullptr, 0);
}
