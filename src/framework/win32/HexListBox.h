#pragma once
// The hex view on Windows: an owner-drawn list box without data (LBS_NODATA), one item a row,
// so the list box asks for the rows in sight only. Bytes that differ from the file's are drawn
// bold and red, and the file's bytes of that row follow its text. One row selected stands for
// its chosen byte (drawn in the window's colours within the row); several rows, as the user
// extends the selection with Shift or Ctrl, for all their bytes.

#include <windows.h>

#include <span>
#include <vector>

struct HexListBox
{
    std::vector<BYTE> chip;
    std::vector<BYTE> file;
    int selected = -1; // the selected byte's address

    void SetBytes(HWND list, std::span<const BYTE> chipBytes, std::span<const BYTE> fileBytes);
    // Selects the byte's row alone and brings it to the middle of the list.
    void Select(HWND list, int address);
    // After the user chose a row: the byte in the same column of that row.
    void FollowSelection(HWND list);
    // The first selected byte and the count up to the last one; false when none is selected.
    bool Selection(HWND list, int& first, int& count) const;
    void Draw(const DRAWITEMSTRUCT& item) const;
};
