/*
 * Switches the effective user to nobody and back, and restricts a device to its owner and one
 * group.
 */
#include "support/UserWithoutAccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

ActingAsNobody::ActingAsNobody()
{
    const struct passwd* nobody = ::getpwnam("nobody");
    // The group changes first, because after the switch to nobody the process may no longer set
    // it.
    if (::geteuid() != 0 || nobody == nullptr || ::setegid(nobody->pw_gid) != 0)
        return;
    if (::seteuid(nobody->pw_uid) != 0)
    {
        [[maybe_unused]] const int restored = ::setegid(0);
        return;
    }
    m_Switched = true;
}

ActingAsNobody::~ActingAsNobody()
{
    if (!m_Switched)
        return;
    // The user comes back first, since setting the group needs root's rights again.
    [[maybe_unused]] const int user = ::seteuid(0);
    [[maybe_unused]] const int group = ::setegid(0);
}

UserWithoutAccess::UserWithoutAccess(const std::string& devicePath, const std::string& group)
{
    const struct group* owner = ::getgrnam(group.c_str());
    if (::geteuid() != 0 || owner == nullptr)
        return;
    // An owner of -1 leaves the device's user unchanged.
    if (::chown(devicePath.c_str(), static_cast<uid_t>(-1), owner->gr_gid) != 0 ||
        ::chmod(devicePath.c_str(), 0660) != 0)
        return;
    m_Nobody.emplace();
}
