#pragma once
// Users without the rights that root always has. Root is never refused, so a test run as root
// does what must be refused as the user nobody (effective ids only, given back at the end of the
// scope).

#include <optional>
#include <string>

// The running user works as nobody while the object lives. Possible only for root (Possible()
// tells).
class ActingAsNobody
{
public:
    ActingAsNobody();
    ~ActingAsNobody();
    ActingAsNobody(const ActingAsNobody&) = delete;
    ActingAsNobody& operator=(const ActingAsNobody&) = delete;

    bool Possible() const { return m_Switched; }

private:
    bool m_Switched = false;
};

// A device that the running user may not open, as the most common serial problem on Linux has it:
// the device belongs to a group the user is not in.
class UserWithoutAccess
{
public:
    // Gives the device to the group and takes every right from others; the running user works
    // as nobody while the object lives.
    UserWithoutAccess(const std::string& devicePath, const std::string& group);

    bool Possible() const { return m_Nobody && m_Nobody->Possible(); }

private:
    std::optional<ActingAsNobody> m_Nobody;
};
