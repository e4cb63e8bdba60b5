#pragma once
// The files of eprom-burner-cli around the dialog's own: standard input and output, and the user's
// file written in another format.

#include "programs/WaitStop.h"

#include <string>
#include <string_view>

// The content of path, or of standard input for "-", up to one byte more than limit (so that the
// caller sees a file too large without reading all of it); false when it cannot be read, and when
// stop is set while standard input keeps the program waiting.
bool ReadWholeFile(const std::string& path, std::size_t limit, const WaitStop& stop, std::string& content);

// Makes path, which must not exist yet, with content (for the files of the staging folder).
bool WriteNewFile(const std::string& path, std::string_view content, std::string& error);

bool WriteStandardOutput(std::string_view content);
