#pragma once
// A folder of eprom-burner-cli's run for the raw images that the dialog reads and saves when the
// user's file is not one: below $TMPDIR (or /tmp; on Windows the user's temporary folder), removed
// with its content at the end. It is locked while the run lives, so that a later run can tell it
// from one that a killed run left behind, and removes that one.

#include <memory>
#include <string>

class StagingFolder
{
public:
    StagingFolder();
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // The path of name in the folder, which the first call makes; false with an error text when
    // it cannot be made.
    bool FilePath(const std::string& name, std::string& path, std::string& error);

private:
    class Lock;

    std::string m_Path;
    std::unique_ptr<Lock> m_Lock;
};
