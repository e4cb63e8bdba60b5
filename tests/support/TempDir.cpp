/*
 * Makes a uniquely named folder, keeps its canonical path and builds the paths of its files from
 * that. Writing, reading and existence checks go through File, so names count from the folder.
 * Destruction gives the owner's rights back before it removes the tree, and ignores errors.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Tests make files and folders read-only; the owner's bits come back so that removal succeeds.
void GrantOwnerAccess(const fs::path& folder)
{
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The iterator enters a folder on the increment, after the body has restored that folder's
    // rights, so locked sub-folders are reached too.
    for (auto it = fs::recursive_directory_iterator(folder, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
    {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}
} // namespace

TempDir::TempDir(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable copy with its own terminator.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    m_Path = fs::canonical(name.data()).string();
}

TempDir::~TempDir()
{
    GrantOwnerAccess(m_Path);
    std::error_code ignored;
    fs::remove_all(m_Path, ignored);
}

std::string TempDir::File(const std::string& name) const
{
    // The system's separator, the one the path functions split at.
    return m_Path + static_cast<char>(fs::path::preferred_separator) + name;
}

bool TempDir::Write(const std::string& name, const std::string& bytes) const
{
    const fs::path path = File(name);
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings buffered write errors to light; a file that did not open gives false as
    // well.
    return static_cast<bool>(file.flush());
}

std::string TempDir::Read(const std::string& name) const
{
    std::ifstream file(File(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool TempDir::Exists(const std::string& name) const
{
    std::error_code ignored;
    // The link itself is looked at, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(File(name), ignored));
}

bool TempDir::MakeFolder(const std::string& name) const
{
    std::error_code error;
    fs::create_directories(File(name), error);
    return !error;
}
