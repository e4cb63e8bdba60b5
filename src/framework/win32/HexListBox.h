#pragma once
// The hex view on Windows: an owner-drawn list box without data (LBS_NODATA), one item a row,
// so the list box asks for the rows in sight only. Bytes that differ from the file's are drawn
// bold and red, and the file's bytes of that row follow its text.

#include <windows.h>

#include <span>
#include <vector>

struct HexListBox
{
    std::vector<BYTE> chip;
    std::vector<BYTE> file;
    int selected = -1; // the selected byte's address

    void SetBytes(HWND list, std::span<const BYTE> chipBytes, std::span<const BYTE> fileBytes);
    void Select(HWND list, int address);
    // After the user chose a row: the byte in the same column of that row.
    void FollowSelection(HWND list);
    void Draw(const DRAWITEMSTRUCT& item) const;
};
