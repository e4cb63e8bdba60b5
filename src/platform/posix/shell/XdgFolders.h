#pragma once
// The user's folders as the XDG base directory and user directory rules name them.

#include <string>

// $HOME, else the user database's home folder, without a trailing separator; "" when there is
// none or it is the file-system root.
std::string HomeFolder();
// The absolute folder in the environment variable, else belowHome in the home folder; "" when
// neither is there.
std::string XdgFolder(const char* variable, const char* belowHome);
// XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else the home folder, as xdg-user-dir answers.
std::string DocumentsFolder();
