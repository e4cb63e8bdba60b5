#pragma once
// The freedesktop.org trash.

#include <string>

// Moves the file (or folder) at the absolute path into the trash of its file system, with a
// record from which it can be restored; false when it cannot go there.
bool MoveToTrash(const std::string& path);
