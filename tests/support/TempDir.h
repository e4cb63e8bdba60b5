#pragma once
// A fresh temporary folder for the life of a test, removed with everything in it at the end.

#include <string>

class TempDir
{
public:
    // The folder is made below $TMPDIR (or /tmp); prefix names it for whoever looks at leftovers.
    explicit TempDir(const std::string& prefix = "eprom-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's absolute path, without a trailing "/".
    const std::string& Path() const { return m_Path; }
    // The absolute path of name inside the folder (name may hold sub-folders).
    std::string File(const std::string& name) const;

    // Writes bytes as the whole content of name (sub-folders are made); false when that fails.
    bool Write(const std::string& name, const std::string& bytes) const;
    // The whole content of name; empty when it cannot be read.
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Makes the sub-folder name and its parents.
    bool MakeFolder(const std::string& name) const;

private:
    std::string m_Path;
};
