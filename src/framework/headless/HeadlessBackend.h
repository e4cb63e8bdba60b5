#pragma once
// Backend framework/headless/: the framework and the C++ standard library only.
//
// In-memory window backend for the command-line program and the tests. Its controls hold their
// state in memory; a program or a test drives them as a user would and reads what they show.
//
// The driving functions act on the current dialog: the one created last. Its state stays
// readable after it was destroyed, until the next dialog is created. Called on the dialog's GUI
// thread they act at once; called from another thread while the dialog's modal loop runs, they
// are carried out inside the loop and return when done, so that handlers always run on the GUI
// thread.

#include "framework/WindowBackend.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedMessageBox
{
    HWND owner;
    std::string caption;
    std::string text;
    UINT type;
};

struct RecordedNotification
{
    HWND dialog;
    std::string title;
    std::string text;
};

struct DrawnIcon
{
    int x;
    int y;
    HICON icon;
};

class HeadlessBackend : public WindowBackend
{
public:
    // Dialog base units of the headless dialog font, and the system icon size, in pixels.
    static constexpr int kBaseUnitX = 6;
    static constexpr int kBaseUnitY = 13;
    static constexpr int kIconSize = 32;

    HeadlessBackend();
    ~HeadlessBackend() override;

    // Driving, as a user would. False when the current dialog lacks the control, when it is
    // disabled or not of the right kind, or when there is no such item.
    // Chooses the combo box item with exactly this text (CBN_SELCHANGE).
    bool SelectItem(int comboId, const std::string& text);
    bool SelectIndex(int comboId, int index);
    // Clicks a radio button: checks it, unchecks the others of its group, BN_CLICKED.
    bool CheckRadio(int radioId);
    // Replaces the text of an edit (EN_CHANGE) or of an editable combo box's edit, which then has
    // no item selected (CBN_EDITCHANGE).
    bool TypeText(int editId, const std::string& text);
    // Opens a combo box's list (CBN_DROPDOWN); it closes again at once.
    bool OpenList(int comboId);
    // A device of the machine arrived or went.
    void DeviceChanged();
    // Clicks a push button (BN_CLICKED), a check box (its check turns over, BN_CLICKED) or a radio
    // button (as CheckRadio); it takes the focus.
    bool Click(int buttonId);
    // VK_RETURN or VK_ESCAPE, as the dialog manager handles them.
    void PressKey(int key);
    // The close box of the caption.
    void CloseWindow();
    // Minimises or restores the dialog, then paints it.
    void SetIconic(bool iconic);
    void Paint();

    // Reading the current dialog. Unknown controls read as empty, disabled and unchecked; a combo
    // box's text is its selected item's, or what its edit holds.
    bool HasDialog() const;
    HWND CurrentDialog() const;
    bool IsOpen() const; // created and not yet destroyed
    // Its modal loop runs: from now on driving calls from other threads go through the loop.
    bool InModalLoop() const;
    std::string Caption() const;
    std::string Text(int id) const;
    // Every text the control was given after it was built, by the program or the user, in order.
    std::vector<std::string> TextHistory(int id) const;
    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;
    std::vector<std::string> Items(int id) const;
    int Selection(int id) const;
    std::string SelectedText(int id) const;
    // 0 when no control has the focus.
    int FocusedControlId() const;
    HICON Icon(bool big) const;
    std::vector<DrawnIcon> DrawnIcons() const;

    // Waits until the condition holds, checking it at once and after every change of any
    // control, dialog or message box; false when the time ran out first. The condition is
    // called without the backend's lock, so it may read the backend. On the GUI thread of a
    // running modal loop (in its start handler) it carries out what other threads hand to the
    // loop meanwhile.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    // Runs the function on the GUI thread of the current dialog (inside its modal loop when it
    // runs on another thread) and returns when it has run.
    void Invoke(const std::function<void()>& function);

    // Runs on the GUI thread when a modal loop begins, after OnInitDialog; the loop ends when
    // the handler has returned and the dialog was ended. Null removes it.
    void SetModalLoopStartHandler(std::function<void()> handler);
    // Called on the calling thread for every text a control is given, after it is set; it must
    // be safe to call from several threads.
    void SetTextChangeHandler(std::function<void(int id, const std::string& text)> handler);

    // Message boxes are always recorded. The answer is the next queued one, else the handler's
    // (which runs on the calling thread and may block it), else the box is written to standard
    // error as "caption: text" and answered IDOK.
    void QueueMessageBoxAnswer(int answer);
    void SetMessageBoxHandler(std::function<int(const RecordedMessageBox&)> handler);
    std::vector<RecordedMessageBox> MessageBoxes() const;
    void ClearMessageBoxes();

    // File dialogs are recorded; each takes the next queued answer (a path; an empty one cancels)
    // or is cancelled.
    void QueueFileDialogAnswer(const std::string& path);
    std::vector<FileDialogRequest> FileDialogs() const;
    // What the dialog showed beyond the dialog manager's controls, of the current dialog: every
    // position of a progress bar, every caption and task bar percentage (-1: none) in order.
    std::vector<int> ProgressHistory(int id) const;
    std::vector<std::string> CaptionHistory() const;
    std::vector<int> TaskbarHistory() const;
    // Whether the user works in the window (at first: yes), and the notifications sent.
    void SetActive(bool active);
    std::vector<RecordedNotification> Notifications() const;
    // A hex view's bytes and its selected address (-1: none).
    std::vector<BYTE> HexViewBytes(int id) const;
    int HexViewSelection(int id) const;
    std::string ClipboardText() const;
    // The files a file path edit offers as the ones used last.
    std::vector<std::string> RecentFiles(int id) const;

    // WindowBackend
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

private:
    struct Control;
    struct Dialog;
    class State;

    // A user's action on a control of the current dialog that the user can reach, on its GUI
    // thread: act changes it under the lock and returns the notification to send, or -1 to
    // refuse. False when refused.
    bool DriveControl(int id, ControlKind kind, const std::function<int(Dialog&, Control&)>& act);
    // Hands an event to the current open dialog on its GUI thread.
    void SendToDialog(const std::function<void(DialogEvents&)>& send);

    std::unique_ptr<State> m_State;
};
