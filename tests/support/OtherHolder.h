#pragma once
// Another program holding a device: a child process opens it exclusively, as the platform does,
// under a command name of its own, and keeps it until the holder goes.

#include <string>
#include <sys/types.h>

class OtherHolder
{
public:
    OtherHolder(const std::string& devicePath, const char* command);
    ~OtherHolder();
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    bool IsHolding() const { return m_Holding; }
    pid_t ProcessId() const { return m_Child; }

private:
    int m_Release[2] = {-1, -1};
    pid_t m_Child = -1;
    bool m_Holding = false;
};
