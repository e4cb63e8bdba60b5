#pragma once
// A rename that never replaces an existing target.

// Renames existing to target; -1 with errno EEXIST when target exists, else 0 or -1 with errno.
// Where the file system cannot refuse an existing target in the rename itself (NFS and CIFS answer
// EINVAL), the target is looked for first and a plain rename follows.
int RenameNoReplace(const char* existing, const char* target);
