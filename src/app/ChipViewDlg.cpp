/*
 * Shows a chip's bytes beside a file's in a modeless window and lets the user step through the
 * addresses where they differ. Show works out the list of differences once; the summary, the
 * button states, the stepping and the saving all draw on that list and on the stored image. The
 * window is created on the first request and refilled while it stays open, and both ways lead
 * through ShowImage.
 */
#include "app/ChipViewDlg.h"

#include "framework/DesktopFunctions.h"
#include "framework/HexRows.h"
#include "framework/WindowFunctions.h"
#include "images/Checksums.h"
#include "images/ImageComparison.h"
#include "support/FileReplacement.h"
#include "system/c_System.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
constexpr const char* NOTHING_READ_TEXT = "No chip has been read yet.";
constexpr const char* NOTHING_COMPARED_TEXT = "Not compared with a file.";
constexpr const char* EQUAL_TEXT = "The chip and the file are equal.";
constexpr const char* NO_ADDRESS_TEXT = "The address is not on the chip.";
constexpr const char* NOT_SAVED_TEXT = "The differences could not be saved.";
constexpr const char* DIFFERENCES_FILE_NAME = "differences.txt";
} // namespace

BEGIN_MESSAGE_MAP(CChipViewDlg, CDialog)
ON_BN_CLICKED(IDC_BUTTON_PREVIOUS, OnPrevious)
ON_BN_CLICKED(IDC_BUTTON_NEXT, OnNext)
ON_BN_CLICKED(IDC_BUTTON_GOTO, OnGoto)
ON_BN_CLICKED(IDC_BUTTON_COPY, OnCopy)
ON_BN_CLICKED(IDC_BUTTON_SAVE_DIFFERENCES, OnSaveDifferences)
END_MESSAGE_MAP()

CChipViewDlg::CChipViewDlg(CWnd* owner, std::array<CString, 2> programsOwnFiles)
    : CDialog(IDD_CHIP_VIEW, owner), m_ProgramsOwnFiles(std::move(programsOwnFiles))
{
}

// The image and its differences must be complete before Create, because OnInitDialog displays them
// through ShowImage.
void CChipViewDlg::Show(ChipImage image)
{
    m_Image = std::move(image);
    m_Differences.clear();
    // Only addresses present in both images are compared, so without a file the list stays empty.
    // The loop runs upwards, which leaves the list sorted, as the binary searches in OnNext and
    // OnPrevious require.
    const std::size_t compared = std::min(m_Image.Chip.size(), m_Image.File.size());
    for (std::size_t address = 0; address < compared; ++address)
    {
        if (m_Image.Chip[address] != m_Image.File[address])
            m_Differences.push_back(static_cast<int>(address));
    }
    if (!IsOpen())
        Create();
    else
        ShowImage();
}

BOOL CChipViewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowImage();
    ::SetFocus(::GetDlgItem(GetSafeHwnd(), IDC_HEX_VIEW));
    return TRUE;
}

void CChipViewDlg::OnCancel()
{
    // A modeless window ends by going.
    DestroyWindow();
}

// Needs an existing window, since it fills the controls. It runs again for each new image, so it
// sets every control anew, whatever the previous image left there.
void CChipViewDlg::ShowImage()
{
    const HWND dialog = GetSafeHwnd();
    HexViewSetBytes(::GetDlgItem(dialog, IDC_HEX_VIEW), m_Image.Chip, m_Image.File);
    ShowSummary();
    // An empty image gives an empty text, which wipes a checksum line left from an earlier image.
    const std::string chipSum = m_Image.Chip.empty() ? "" : "Chip: " + ChecksumLine(m_Image.Chip);
    const std::string fileSum = m_Image.File.empty() ? "" : "File: " + ChecksumLine(m_Image.File);
    ::SetWindowTextA(::GetDlgItem(dialog, IDC_STATIC_CHIP_SUM), chipSum.c_str());
    ::SetWindowTextA(::GetDlgItem(dialog, IDC_STATIC_FILE_SUM), fileSum.c_str());
    const bool differs = !m_Differences.empty();
    for (const int button : {IDC_BUTTON_PREVIOUS, IDC_BUTTON_NEXT, IDC_BUTTON_SAVE_DIFFERENCES})
        ::EnableWindow(::GetDlgItem(dialog, button), differs);
    // The list has a front element only when something differs; the view then starts at the first
    // difference.
    if (differs)
        Select(m_Differences.front());
}

void CChipViewDlg::ShowSummary()
{
    std::string text;
    // The order of the tests matters: without a chip or a file the list of differences is empty
    // too, and would otherwise be reported as equal.
    if (m_Image.Chip.empty())
        text = NOTHING_READ_TEXT;
    else if (m_Image.File.empty())
        text = NOTHING_COMPARED_TEXT;
    else if (m_Differences.empty())
        text = EQUAL_TEXT;
    else
    {
        const std::size_t count = m_Differences.size();
        text = std::to_string(count) +
               (count == 1 ? " byte differs, first at " : " bytes differ, first at ") +
               AddressText(static_cast<std::size_t>(m_Differences.front()), m_Image.Chip.size());
    }
    ::SetWindowTextA(::GetDlgItem(GetSafeHwnd(), IDC_STATIC_DIFFERENCES), text.c_str());
}

void CChipViewDlg::Select(int address)
{
    HexViewSelect(::GetDlgItem(GetSafeHwnd(), IDC_HEX_VIEW), address);
}

int CChipViewDlg::SelectedAddress() const
{
    // If the view writes no address, -1 remains. It lies below every address, so OnNext then goes
    // to the first difference and OnPrevious does nothing.
    int first = -1;
    HexViewGetSelection(::GetDlgItem(GetSafeHwnd(), IDC_HEX_VIEW), &first, nullptr);
    return first;
}

void CChipViewDlg::OnNext()
{
    // Finds the first difference strictly above the selection: with 0x400, 0x401 and 0x413 listed
    // and 0x401 selected, that is 0x413. After the last one the selection stays, without wrapping
    // round.
    const auto next = std::upper_bound(m_Differences.begin(), m_Differences.end(), SelectedAddress());
    if (next != m_Differences.end())
        Select(*next);
}

void CChipViewDlg::OnPrevious()
{
    // Finds the first difference not below the selection, so the entry before it is strictly
    // below: from 0x401 in the same list it steps to 0x400.
    const auto after = std::lower_bound(m_Differences.begin(), m_Differences.end(), SelectedAddress());
    if (after != m_Differences.begin())
        Select(*std::prev(after));
}

void CChipViewDlg::OnGoto()
{
    const HWND dialog = GetSafeHwnd();
    char text[32] = "";
    ::GetWindowTextA(::GetDlgItem(dialog, IDC_EDIT_ADDRESS), text, sizeof text);
    char* end = nullptr;
    // The address is read as hexadecimal with or without a prefix: 1F and 0x1F both give 31. A
    // number too large becomes the largest unsigned long, which the size test refuses.
    const unsigned long address = std::strtoul(text, &end, 16);
    // An empty field leaves end at the start, and 12G stops at the G; both are refused.
    const bool whole = end != text && *end == '\0';
    if (!whole || address >= m_Image.Chip.size())
    {
        ::MessageBoxA(dialog, NO_ADDRESS_TEXT, "Error", MB_OK | MB_ICONSTOP);
        return;
    }
    Select(static_cast<int>(address));
    ::SetFocus(::GetDlgItem(dialog, IDC_HEX_VIEW));
}

void CChipViewDlg::OnCopy()
{
    int first = 0;
    int count = 0;
    if (!HexViewGetSelection(::GetDlgItem(GetSafeHwnd(), IDC_HEX_VIEW), &first, &count))
        return;
    // The copy takes the chip's bytes, not the file's. The span checks no bounds, so it relies on
    // the view holding the same chip as m_Image, which ShowImage sets up.
    const std::span<const BYTE> selected(m_Image.Chip.data() + first, static_cast<std::size_t>(count));
    SetClipboardText(GetSafeHwnd(), HexRows::HexText(selected).c_str());
}

CString CChipViewDlg::DifferencesText() const
{
    std::string text;
    for (const std::string& line : DifferenceLines(m_Image.File, m_Image.Chip, m_Differences.size()))
        text += line + "\n";
    return CString(text.c_str());
}

void CChipViewDlg::OnSaveDifferences()
{
    std::string path;
    // When no name is obtained, nothing is written and no message appears.
    if (!AskSaveFileName(GetSafeHwnd(), "Save differences", DIFFERENCES_FILE_NAME, &path))
        return;
    // The settings file and the debug file are the program's, whatever the name they are given.
    if (LeadsToAnyOf(path.c_str(), m_ProgramsOwnFiles) ||
        !g_System.WriteTextFile(path.c_str(), DifferencesText()))
        ::MessageBoxA(GetSafeHwnd(), NOT_SAVED_TEXT, "Error", MB_OK | MB_ICONSTOP);
}
