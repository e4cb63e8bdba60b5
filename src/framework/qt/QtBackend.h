#pragma once
// Backend framework/qt/ (target eprom_qt): the framework, the platform's public headers and Qt 6
// Widgets. Only the window program and its suites link it.
//
// The window backend on Qt 6 Widgets. Made on the GUI thread after the QApplication; it must
// outlive every dialog it creates and every call into it.
//
// Threads: widgets are touched on the GUI thread only. Called from another thread, setting a
// text and enabling a window are queued to the GUI thread and return at once (in order, like
// posted messages); every other call, a message box above all, waits until the GUI thread has
// carried it out. Work handed over while no dialog runs is refused quietly, and ending a dialog's
// modal loop releases every thread still waiting, so that a thread never stays blocked on a
// window that is going or gone.

#include "framework/WindowBackend.h"
#include "framework/qt/GuiThread.h"

#include <QIcon>
#include <QPointer>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QFileSystemWatcher;
class QtDialogWindow;
class QWidget;

class QtBackend : public WindowBackend
{
public:
    QtBackend();
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    // GUI thread only: the widget behind a handle (null when there is none), and the handle of
    // a widget of a live dialog (null when it has none), for tests and screenshots.
    QWidget* WidgetOf(HWND window) const;
    HWND HandleOf(const QWidget* widget) const;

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
    struct Window
    {
        QPointer<QWidget> widget;
        HWND dialog; // the dialog that holds it; its own handle for a dialog
        int id;      // 0 for a dialog
        bool enabled;
    };
    struct PaintContext;

    // Runs work on the GUI thread (at once when called there) and returns its result, or
    // `refused` when the hand-off refuses it.
    template <typename Result, typename Work> Result OnGui(Result refused, Work work);
    // The widget of a live window as the given class; null otherwise. GUI thread only.
    template <typename Widget> Widget* Find(HWND window) const;
    QtDialogWindow* FindDialog(HWND window) const;

    HWND AddWindow(QWidget* widget, HWND dialog, int id, bool enabled);
    // A dialog is live from its creation until its modal loop ends or it is destroyed; work from
    // other threads is taken while one is.
    void DialogStarted(QtDialogWindow& window);
    void DialogEnded(QtDialogWindow& window);
    // While a dialog is live, a device that arrives or goes is reported to every live dialog.
    void WatchDevices();
    std::vector<QtDialogWindow*> LiveDialogs() const;

    mutable std::mutex m_Mutex; // guards the window table
    std::map<HWND, Window> m_Windows;
    std::uintptr_t m_NextHandle = 1;

    GuiThread m_Gui;
    int m_LiveDialogs = 0;                               // GUI thread only
    std::deque<std::pair<std::string, QIcon>> m_Icons;   // GUI thread only; HICON points at the QIcon
    std::set<PaintContext*> m_PaintContexts;             // GUI thread only
    std::unique_ptr<QFileSystemWatcher> m_DeviceWatcher; // GUI thread only
};
