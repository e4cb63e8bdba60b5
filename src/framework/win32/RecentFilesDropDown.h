#pragma once
// The files used last beside a file path edit on Windows: a drop-down button at the edit's right
// end, inside it (the edit keeps its text clear of it), that opens a menu of the files below the
// edit; the file chosen becomes the edit's text as if typed. Alt+Down in the edit opens the menu
// too, as in a combo box.

#include <windows.h>

#include <string>
#include <vector>

// Makes the button on the first call for the edit; it shows while there are files.
void OfferRecentFilesDropDown(HWND edit, const std::vector<std::string>& files);
// The drop-down button of the edit; null before the first offer.
HWND RecentFilesButtonOf(HWND edit);
