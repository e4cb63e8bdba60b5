#pragma once
// The framework's backend for the real window on Windows: the dialog is built by the dialog
// manager from the layout as an in-memory DLGTEMPLATE, with real BUTTON, COMBOBOX, EDIT and
// STATIC controls, and runs in a modal loop with IsDialogMessage, so that Tab, the arrow keys in
// a radio group, Enter and Escape behave as in any Windows dialog.
//
// Threads: window functions from another thread (the scheduler's texts, enable, message boxes)
// go to user32 itself, which carries them to the window's thread; the backend needs no hand-off.

#include "framework/WindowBackend.h"
#include "framework/win32/HexListBox.h"

#include <atomic>
#include <map>
#include <mutex>

class Win32Backend : public WindowBackend
{
public:
    Win32Backend();
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    HWND CreateDialogWindow(const DialogTemplate& layout, HWND owner, DialogEvents& events) override;
    void ShowDialogWindow(HWND dialog) override;
    void DestroyDialogWindow(HWND dialog) override;
    int RunModalLoop(HWND dialog) override;
    void EndModalLoop(HWND dialog, int result) override;
    bool PostCloseRequest(HWND dialog) override;
    bool IsWindow(HWND window) override;
    HWND GetControl(HWND dialog, int id) override;
    int GetControlId(HWND window) override;
    HWND GetDialogOf(HWND window) override;
    bool SetText(HWND window, const char* text) override;
    std::string GetText(HWND window) override;
    bool Enable(HWND window, bool enable) override;
    bool IsEnabled(HWND window) override;
    void SetCheck(HWND button, int state) override;
    int GetCheck(HWND button) override;
    int ComboAddString(HWND combo, const char* text) override;
    void ComboResetContent(HWND combo) override;
    int ComboGetCount(HWND combo) override;
    bool ComboGetItemText(HWND combo, int index, std::string& text) override;
    int ComboSetCurSel(HWND combo, int index) override;
    int ComboGetCurSel(HWND combo) override;
    HWND SetFocus(HWND window) override;
    HWND GetFocus(HWND dialog) override;
    HICON LoadIcon(const IconResource& icon) override;
    HICON SetIcon(HWND dialog, HICON icon, bool big) override;
    bool IsIconic(HWND dialog) override;
    RECT GetClientRect(HWND window) override;
    HDC BeginPaint(HWND window) override;
    void EndPaint(HWND window, HDC dc) override;
    void EraseIconBackground(HWND window, HDC dc) override;
    bool DrawIcon(HDC dc, int x, int y, HICON icon) override;
    int GetSystemMetrics(int index) override;
    int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    bool AssistFilePathEdit(HWND edit) override;
    bool ShowFileDialog(HWND owner, const FileDialogRequest& request, std::string& chosen) override;
    void OfferRecentFiles(HWND edit, const std::vector<std::string>& files) override;
    bool SetProgressPos(HWND bar, int position) override;
    void SetTaskbarProgress(HWND dialog, int percent) override;
    bool IsActiveWindow(HWND dialog) override;
    void NotifyUser(HWND dialog, const char* title, const char* text) override;
    bool HexViewSetBytes(HWND view, std::span<const BYTE> chip, std::span<const BYTE> file) override;
    bool HexViewSelect(HWND view, int address) override;
    bool HexViewGetSelection(HWND view, int& first, int& count) override;
    bool SetClipboardText(HWND owner, const char* text) override;

    // One dialog window's state, reached from its dialog procedure.
    struct Dialog
    {
        DialogEvents* events = nullptr;
        const DialogTemplate* layout = nullptr;
        // EndModalLoop may come from another thread: the result is published before the end.
        std::atomic<bool> ended{false};
        int result = 0;
        std::map<HWND, HexListBox> hexViews; // GUI thread only
        // The control that had the focus when it was disabled; the dialog holds the focus
        // meanwhile. GUI thread only.
        HWND disabledFocus = nullptr;
    };

private:
    std::mutex m_Mutex;
    std::map<HWND, Dialog*> m_Dialogs;   // the dialogs made here, by handle
    std::map<HWND, PAINTSTRUCT> m_Paint; // GUI thread only: between BeginPaint and EndPaint
    bool m_ComInitialized = false;       // the shell's path completion is a COM object

    Dialog* Find(HWND dialog);
    // The hex view's state; null for any other window. GUI thread only.
    HexListBox* FindHexView(HWND view);
};
