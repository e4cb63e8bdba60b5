#pragma once
// A device that the running user may not open, as the most common serial problem on Linux has it:
// the device belongs to a group the user is not in. Root is never refused, so a test run as root
// does its open as the user nobody (effective ids only, given back at the end of the scope).

#include <string>

class UserWithoutAccess
{
public:
    // Gives the device to the group and takes every right from others; the running user works
    // as nobody while the object lives. Possible only for root (Possible() tells).
    UserWithoutAccess(const std::string& devicePath, const std::string& group);
    ~UserWithoutAccess();
    UserWithoutAccess(const UserWithoutAccess&) = delete;
    UserWithoutAccess& operator=(const UserWithoutAccess&) = delete;

    bool Possible() const { return m_Switched; }

private:
    bool m_Switched = false;
};
