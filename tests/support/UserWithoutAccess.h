#pragma once
// A device that the running user may not open, as the most common serial problem on Linux has it:
// the device belongs to a group the user is not in. Root is never refused, so a test run as root
// does its open as the user nobody (effective ids only, given back at the end of the scope).

#include <string>
#include <sys/types.h>

class UserWithoutAccess
{
public:
    // Gives the device to the group with the mode (by default the group may read and write it,
    // others nothing); the running user works as nobody while the object lives. Possible only for
    // root (Possible() tells).
    UserWithoutAccess(const std::string& devicePath, const std::string& group, mode_t mode = 0660);
    ~UserWithoutAccess();
    UserWithoutAccess(const UserWithoutAccess&) = delete;
    UserWithoutAccess& operator=(const UserWithoutAccess&) = delete;

    bool Possible() const { return m_Switched; }

private:
    bool m_Switched = false;
};
