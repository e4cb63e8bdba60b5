#pragma once
// The files of eprom-burner-cli around the dialog's own: a private folder for the raw images that
// the dialog reads and saves when the user's file is not one, standard input and output, and the
// user's file written in another format.

#include <string>
#include <string_view>

// A folder of this run's own below $TMPDIR (or /tmp; on Windows the user's temporary folder),
// removed with its content at the end.
class StagingFolder
{
public:
    StagingFolder() = default;
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // The path of name in the folder, which the first call makes; false with an error text when
    // it cannot be made.
    bool FilePath(const std::string& name, std::string& path, std::string& error);

private:
    std::string m_Path;
};

// The content of path, or of standard input for "-", up to one byte more than limit (so that the
// caller sees a file too large without reading all of it); false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& content);

// Makes path, which must not exist yet, with content (for the files of the staging folder).
bool WriteNewFile(const std::string& path, std::string_view content, std::string& error);

bool WriteStandardOutput(std::string_view content);
