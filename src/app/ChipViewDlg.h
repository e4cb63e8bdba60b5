#pragma once
// The chip view: a modeless window owned by the main dialog that shows the image the last
// action read from the chip, byte by byte, with the bytes that differ from the file marked, the
// differences to step through, the checksums, and the differences to save as text.

#include "app/Resource.h"
#include "framework/Framework.h"

#include <array>
#include <vector>

// The image of the last action that read the chip and, for a compare, the file's image.
struct ChipImage
{
    std::vector<BYTE> Chip;
    std::vector<BYTE> File; // empty when nothing was compared
};

class CChipViewDlg : public CDialog
{
public:
    // programsOwnFiles: files the differences may not replace.
    CChipViewDlg(CWnd* owner, std::array<CString, 2> programsOwnFiles);

    // Opens the window, or brings the open one up to date; GUI thread.
    void Show(ChipImage image);
    bool IsOpen() const { return GetSafeHwnd() != nullptr; }
    // The addresses where the chip differs from the file, in order.
    const std::vector<int>& Differences() const { return m_Differences; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnPrevious();
    void OnNext();
    void OnGoto();
    void OnCopy();
    void OnSaveDifferences();
    DECLARE_MESSAGE_MAP()

private:
    void ShowImage();
    void ShowSummary();
    void Select(int address);
    int SelectedAddress() const;
    CString DifferencesText() const;

    std::array<CString, 2> m_ProgramsOwnFiles;
    ChipImage m_Image;
    std::vector<int> m_Differences;
};
