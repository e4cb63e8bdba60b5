#pragma once
// What a window system must do for the framework. One backend is active at a time.
//
// Threads: the thread that creates a dialog window is its GUI thread; it runs the modal loop and
// receives every DialogEvents call. The functions on raw handles (texts, enable, check, combo
// operations, focus, message box) may be called from any thread; a backend carries them out on
// its GUI thread or serialises them itself, and a handle of a window that is gone (or never was)
// is refused quietly: false, -1 (CB_ERR) or an empty text. A message box blocks the calling
// thread until it is closed.

#include "framework/DialogTemplate.h"
#include "framework/WindowTypes.h"

#include <span>
#include <string>
#include <vector>

// What a file dialog asks for: an existing file to open or a name to save to, starting at a path,
// with its filters in the order offered (the first one chosen).
struct FileDialogRequest
{
    struct Filter
    {
        std::string Title;                 // "EPROM images (*.bin;*.hex)"
        std::vector<std::string> Patterns; // "*.bin", "*.hex"; "*.*" for every file
    };
    bool Save = false;
    // A save dialog asks before the chosen file replaces one; without, the program asks itself.
    bool ConfirmReplace = false;
    std::string Title; // empty: the window system's own
    std::string InitialPath;
    std::vector<Filter> Filters;
};

// How a backend reports what the user did; implemented by the framework's dialog. Called on the
// dialog's GUI thread only.
class DialogEvents
{
public:
    virtual ~DialogEvents() = default;
    // A control notification: BN_CLICKED (push button, check box, or a radio button the user
    // checked), CBN_SELCHANGE (the user chose a combo box item), CBN_EDITCHANGE (the user changed
    // the text of a combo box's edit), CBN_DROPDOWN (its list is about to open), EN_CHANGE (an
    // edit's text changed, by the user or the program, as Windows reports it).
    virtual void OnControlNotify(int controlId, UINT code) = 0;
    // A dialog key the backend does not handle itself: VK_RETURN presses the focused push
    // button or else the default one, VK_ESCAPE cancels, VK_F1 asks for help (IDHELP).
    virtual void OnDialogKey(int key) = 0;
    // The close box of the caption: cancels, like Escape.
    virtual void OnCloseRequest() = 0;
    // The dialog must paint itself (between BeginPaint and EndPaint of the handler).
    virtual void OnPaintRequest() = 0;
    // A device of the machine arrived or went (a serial adapter plugged in, a pseudo-terminal made).
    virtual void OnDeviceChange() = 0;
};

class WindowBackend
{
public:
    virtual ~WindowBackend() = default;

    // Builds the dialog window and all its controls from the layout, hidden from the user until
    // the modal loop runs (or at once for a modeless dialog); every control gets its own handle.
    // Combo box items are added afterwards by the framework. Null when it cannot be built.
    virtual HWND CreateDialogWindow(const DialogTemplate& layout, HWND owner, DialogEvents& events) = 0;
    // Shows a dialog created for modeless use.
    virtual void ShowDialogWindow(HWND dialog) = 0;
    // Destroys the window and its controls; their handles become invalid. No events after it.
    virtual void DestroyDialogWindow(HWND dialog) = 0;
    // Runs the modal loop of the dialog on the calling (GUI) thread, showing it, until
    // EndModalLoop; returns the result passed there.
    virtual int RunModalLoop(HWND dialog) = 0;
    // Ends the modal loop (the loop returns once the current event is handled).
    virtual void EndModalLoop(HWND dialog, int result) = 0;
    // From any thread, the GUI thread's own too: queues a close request (OnCloseRequest) for the
    // dialog's modal loop and returns at once. False when the dialog is gone.
    virtual bool PostCloseRequest(HWND dialog) = 0;

    virtual bool IsWindow(HWND window) = 0;
    // The control with the id in the dialog; null when there is none.
    virtual HWND GetControl(HWND dialog, int id) = 0;
    // The control's id; 0 for a dialog or an unknown handle.
    virtual int GetControlId(HWND window) = 0;
    // The dialog that holds the control, or the dialog itself; null for an unknown handle.
    virtual HWND GetDialogOf(HWND window) = 0;

    // The text of a control or the caption of a dialog.
    virtual bool SetText(HWND window, const char* text) = 0;
    virtual std::string GetText(HWND window) = 0;
    // Returns whether the window was disabled before, as EnableWindow does.
    virtual bool Enable(HWND window, bool enable) = 0;
    virtual bool IsEnabled(HWND window) = 0;

    // Radio buttons: BST_CHECKED or BST_UNCHECKED; setting a check never touches the others.
    virtual void SetCheck(HWND button, int state) = 0;
    virtual int GetCheck(HWND button) = 0;

    // Combo boxes. AddString puts the item in sorted place for a sorted combo box (see
    // ComboBoxRules.h), at the end otherwise, and returns its index; CB_ERR on failure.
    virtual int ComboAddString(HWND combo, const char* text) = 0;
    virtual void ComboResetContent(HWND combo) = 0;
    virtual int ComboGetCount(HWND combo) = 0;
    // The item's text; false for an index outside the list.
    virtual bool ComboGetItemText(HWND combo, int index, std::string& text) = 0;
    // Selects the item (-1: none) without notifying; returns the index, CB_ERR when out of range
    // (then the selection is cleared, as Windows does).
    virtual int ComboSetCurSel(HWND combo, int index) = 0;
    virtual int ComboGetCurSel(HWND combo) = 0;

    // Keyboard focus: SetFocus returns the control that had it (null when none).
    virtual HWND SetFocus(HWND window) = 0;
    virtual HWND GetFocus(HWND dialog) = 0;

    virtual HICON LoadIcon(const IconResource& icon) = 0;
    // big: the caption and task bar icon (ICON_BIG), else the small one; returns the previous.
    virtual HICON SetIcon(HWND dialog, HICON icon, bool big) = 0;

    // Painting, inside OnPaintRequest.
    virtual bool IsIconic(HWND dialog) = 0;
    virtual RECT GetClientRect(HWND window) = 0;
    virtual HDC BeginPaint(HWND window) = 0;
    virtual void EndPaint(HWND window, HDC dc) = 0;
    virtual void EraseIconBackground(HWND window, HDC dc) = 0;
    virtual bool DrawIcon(HDC dc, int x, int y, HICON icon) = 0;
    virtual int GetSystemMetrics(int index) = 0;

    // Blocks the calling thread until the box is closed; returns the button (IDOK ...).
    virtual int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) = 0;

    // An edit control for a file path: it completes paths as the user types, and where the
    // window system has one, offers its file dialog. False for a handle that is no edit control.
    virtual bool AssistFilePathEdit(HWND edit) = 0;

    // Runs the window system's file dialog modally over the owner's dialog, on the calling (GUI)
    // thread; true with the chosen file's path, false when the user cancelled.
    virtual bool ShowFileDialog(HWND owner, const FileDialogRequest& request, std::string& chosen) = 0;
    // The files used last, newest first, offered by the file path edit besides its completion.
    virtual void OfferRecentFiles(HWND edit, const std::vector<std::string>& files) = 0;

    // A progress bar's position, 0 to 100.
    virtual bool SetProgressPos(HWND bar, int position) = 0;
    // The percentage on the dialog's task bar entry, where the desktop shows one; a negative
    // percentage takes it away.
    virtual void SetTaskbarProgress(HWND dialog, int percent) = 0;
    // Whether the user works in the dialog or in a window it owns.
    virtual bool IsActiveWindow(HWND dialog) = 0;
    // Tells the user who works elsewhere: a desktop notification with the title and text, and
    // the dialog's task bar entry asking for attention.
    virtual void NotifyUser(HWND dialog, const char* title, const char* text) = 0;

    // A hex view shows chip, 16 bytes a row (address, hex, text); where file holds bytes, those
    // of chip that differ from it are marked, each with the file's byte beside it. Only the rows
    // in sight are drawn.
    virtual bool HexViewSetBytes(HWND view, std::span<const BYTE> chip, std::span<const BYTE> file) = 0;
    // Brings the byte at the address into sight and selects it alone.
    virtual bool HexViewSelect(HWND view, int address) = 0;
    // The first selected address and the count of selected bytes; false when none is selected.
    virtual bool HexViewGetSelection(HWND view, int& first, int& count) = 0;
    // Puts the text on the clipboard.
    virtual bool SetClipboardText(HWND owner, const char* text) = 0;
};

// The active backend; the headless one until a program installs another.
WindowBackend& ActiveBackend();
// Installs a backend (not owned); null restores the headless one.
void SetActiveBackend(WindowBackend* backend);
