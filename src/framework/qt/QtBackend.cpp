/*
 * Carries out the framework's window calls on Qt widgets. A handle is a plain number that
 * m_Windows maps to a widget, its dialog, its id and its enabled flag; m_Mutex guards that table,
 * so questions about handles alone are answered on the calling thread. Work on widgets goes
 * through m_Gui: Post where the caller needs no answer, OnGui where it waits for one.
 * CreateDialogWindow fills the table and opens the hand-off for the first live dialog; when the
 * last one leaves its modal loop or is destroyed, the hand-off closes again.
 */
#include "framework/qt/QtBackend.h"

#include "framework/ComboBoxRules.h"
#include "framework/WindowFunctions.h"
#include "framework/qt/DesktopBus.h"
#include "framework/qt/DialogFont.h"
#include "framework/qt/DialogUnits.h"
#include "framework/qt/FilePathAssist.h"
#include "framework/qt/QtControls.h"
#include "framework/qt/QtDialogWindow.h"
#include "framework/qt/QtFileDialog.h"
#include "framework/qt/QtHexView.h"
#include "framework/qt/QtMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QSignalBlocker>

#include <vector>

namespace
{
// DrawIcon paints at this size and GetSystemMetrics reports it, so positions worked out from the
// metrics fit what is drawn.
constexpr int kIconSize = 32;

// Reads the text as UTF-8; null becomes an empty string.
QString FromText(const char* text)
{
    return QString::fromUtf8(text != nullptr ? text : "");
}

std::vector<std::string> ItemsOf(const QComboBox& combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i)
        items.push_back(combo.itemText(i).toStdString());
    return items;
}
} // namespace

// What an HDC points at. BeginPaint makes it and lists it in m_PaintContexts; EndPaint takes it
// off the list and deletes it together with its painter, which ends the painting.
struct QtBackend::PaintContext
{
    QtDialogWindow* window;
    std::unique_ptr<QPainter> painter;
};

QtBackend::QtBackend()
{
    // The framework ends the program when its dialog ends, not Qt when a window closes: a
    // message box that closes last would otherwise end every event loop, the modal one too.
    QApplication::setQuitOnLastWindowClosed(false);
    // A new GuiThread is open, but no dialog is live yet: other threads are refused until
    // DialogStarted opens it.
    m_Gui.Close();
}

QtBackend::~QtBackend()
{
    // Waiting threads are released before any widget goes.
    m_Gui.Close();
    // An owned dialog is a Qt child of its owner and is deleted with it. Its QPointer then turns
    // null, and the delete below does nothing for it instead of deleting it twice.
    std::vector<QPointer<QWidget>> dialogs;
    {
        std::lock_guard lock(m_Mutex);
        for (auto& [handle, window] : m_Windows)
        {
            if (window.dialog == handle)
                dialogs.push_back(window.widget);
        }
        m_Windows.clear();
    }
    // Runs after the mutex is released, since it is not recursive and destroying a widget may lead
    // back to a method that locks it.
    for (const QPointer<QWidget>& dialog : dialogs)
        delete dialog.data();
}

// The result starts as `refused` and is overwritten only when the work runs. The work may capture
// the caller's locals by reference, because the caller waits here.
template <typename Result, typename Work> Result QtBackend::OnGui(Result refused, Work work)
{
    Result result = refused;
    m_Gui.Call([&] { result = work(); });
    return result;
}

// One null covers three cases: a handle that is not in the table, a widget Qt has already deleted,
// and a widget of another class. It locks m_Mutex, so it must not be called with that lock held.
template <typename Widget> Widget* QtBackend::Find(HWND window) const
{
    AssertGuiThread("QtBackend: a widget");
    std::lock_guard lock(m_Mutex);
    const auto found = m_Windows.find(window);
    return found != m_Windows.end() ? qobject_cast<Widget*>(found->second.widget.data()) : nullptr;
}

// Null for a control's handle as well as for an unknown one. A null handle is not in the table
// either, as the first handle is 16, so a missing owner needs no check of its own.
QtDialogWindow* QtBackend::FindDialog(HWND window) const
{
    return dynamic_cast<QtDialogWindow*>(Find<QWidget>(window));
}

QWidget* QtBackend::WidgetOf(HWND window) const
{
    AssertGuiThread("QtBackend::WidgetOf");
    return Find<QWidget>(window);
}

HWND QtBackend::HandleOf(const QWidget* widget) const
{
    std::lock_guard lock(m_Mutex);
    for (const auto& [handle, window] : m_Windows)
    {
        // An entry whose widget has been deleted holds a null pointer; without the first test a
        // null widget would match it.
        if (widget != nullptr && window.widget == widget)
            return handle;
    }
    return nullptr;
}

HWND QtBackend::AddWindow(QWidget* widget, HWND dialog, int id, bool enabled)
{
    std::lock_guard lock(m_Mutex);
    // The counter only rises: the first handles are 16, 32 and 48, none is null, and the handle of
    // a destroyed window does not come to mean a newer one.
    HWND handle = reinterpret_cast<HWND>(m_NextHandle++ * 16);
    // A dialog is entered with its own handle as its dialog. That equality is how the destructor
    // and LiveDialogs tell dialogs from controls.
    m_Windows[handle] = {widget, dialog != nullptr ? dialog : handle, id, enabled};
    return handle;
}

void QtBackend::DialogStarted(QtDialogWindow& window)
{
    window.SetLive(true);
    // Only the step from 0 to 1 opens the hand-off and starts the watcher; a second dialog over
    // the first just raises the count to 2.
    if (m_LiveDialogs++ > 0)
        return;
    m_Gui.Open();
    WatchDevices();
}

void QtBackend::DialogEnded(QtDialogWindow& window)
{
    // Reached from RunModalLoop and again from DestroyDialogWindow. The flag lets the first call
    // count and makes the second do nothing, so that m_LiveDialogs does not drop twice for one
    // dialog.
    if (!window.IsLive())
        return;
    window.SetLive(false);
    if (--m_LiveDialogs > 0)
        return;
    m_Gui.Close();
    m_DeviceWatcher.reset();
}

void QtBackend::WatchDevices()
{
    // Serial adapters come and go in /dev, pseudo-terminals in /dev/pts; the kernel reports each
    // entry made or removed there (inotify), so that nothing is polled.
    m_DeviceWatcher = std::make_unique<QFileSystemWatcher>(QStringList{"/dev", "/dev/pts"});
    QObject::connect(m_DeviceWatcher.get(), &QFileSystemWatcher::directoryChanged, m_DeviceWatcher.get(),
                     [this]
                     {
                         for (QtDialogWindow* dialog : LiveDialogs())
                             dialog->DeviceChanged();
                     });
}

// Copies the pointers under the lock and questions the widgets after it, so the mutex is held for
// the table alone.
std::vector<QtDialogWindow*> QtBackend::LiveDialogs() const
{
    std::vector<QPointer<QWidget>> dialogs;
    {
        std::lock_guard lock(m_Mutex);
        for (const auto& [handle, window] : m_Windows)
        {
            if (window.dialog == handle)
                dialogs.push_back(window.widget);
        }
    }
    std::vector<QtDialogWindow*> live;
    for (const QPointer<QWidget>& widget : dialogs)
    {
        if (auto* dialog = dynamic_cast<QtDialogWindow*>(widget.data());
            dialog != nullptr && dialog->IsLive())
            live.push_back(dialog);
    }
    return live;
}

// Builds the widgets first and enters them in the table afterwards, the dialog ahead of its
// controls because each control's entry names the dialog's handle.
HWND QtBackend::CreateDialogWindow(const DialogTemplate& layout, HWND owner, DialogEvents& events)
{
    AssertGuiThread("CreateDialogWindow");
    auto* dialog = new QtDialogWindow(layout, events);
    // An owned window stays above its owner and goes to the task bar as one with it.
    if (QtDialogWindow* ownerWindow = FindDialog(owner))
        dialog->setParent(ownerWindow, Qt::Window);
    // The font has to be set before the base units are taken, since the size of the dialog and of
    // its controls is worked out from them.
    dialog->setFont(DialogFont(layout));
    dialog->setWindowTitle(FromText(layout.caption));
    const DialogBaseUnits base = BaseUnitsOf(dialog->font());
    // The rectangle starts at 0,0, so its right and bottom edges are the width and height in
    // pixels. The size is fixed: the user cannot resize the dialog.
    const RECT client = DialogRectToPixels({0, 0, layout.rect.cx, layout.rect.cy}, base.x, base.y);
    dialog->setFixedSize(client.right, client.bottom);
    BuildControls(*dialog, base);

    const HWND handle = AddWindow(dialog, nullptr, 0, true);
    // ControlAt(i) is paired with template entry i, which supplies the id and the initial enabled
    // flag. Handles are given out in template order.
    for (std::size_t i = 0; i < layout.controls.size(); ++i)
    {
        const ControlTemplate& control = layout.controls[i];
        AddWindow(dialog->ControlAt(static_cast<int>(i)), handle, control.id, !control.IsDisabled());
    }
    // Comes last, so that when the first dialog opens the hand-off, its handles are already in the
    // table.
    DialogStarted(*dialog);
    return handle;
}

void QtBackend::ShowDialogWindow(HWND dialog)
{
    AssertGuiThread("ShowDialogWindow");
    if (QtDialogWindow* window = FindDialog(dialog))
        window->show();
}

void QtBackend::DestroyDialogWindow(HWND dialog)
{
    AssertGuiThread("DestroyDialogWindow");
    QtDialogWindow* window = FindDialog(dialog);
    if (window == nullptr)
        return;
    {
        std::lock_guard lock(m_Mutex);
        // Each control's entry carries the dialog's handle, and so does the dialog's own, so this
        // removes them all. From here on the handles are unknown, and work still queued for them
        // finds no widget.
        std::erase_if(m_Windows, [dialog](const auto& entry) { return entry.second.dialog == dialog; });
    }
    DialogEnded(*window);
    window->Detach();
    window->hide();
    // While a call into the framework is still under way, its frames on the stack belong to this
    // window, so deletion is left to the event loop.
    if (window->InFrameworkCall())
        window->deleteLater();
    else
        delete window;
}

int QtBackend::RunModalLoop(HWND dialog)
{
    AssertGuiThread("RunModalLoop");
    QtDialogWindow* window = FindDialog(dialog);
    // An unknown handle gives -1 without running a loop.
    if (window == nullptr)
        return -1;
    const int result = window->RunModalLoop();
    // The dialog is on its way out, and its end may wait for other threads: those still waiting
    // for the window are released now.
    DialogEnded(*window);
    return result;
}

void QtBackend::EndModalLoop(HWND dialog, int result)
{
    // Captures the handle, not the window: from another thread this runs later, when the dialog
    // may be gone, and the lookup then gives null. On the GUI thread it runs at once.
    m_Gui.Post(
        [this, dialog, result]
        {
            if (QtDialogWindow* window = FindDialog(dialog))
                window->EndModalLoop(result);
        });
}

// True means that the handle was known and the request queued, not that the dialog will close.
// GuiThread::Post would not do here, because on the GUI thread it runs the work at once, inside
// the handler.
bool QtBackend::PostCloseRequest(HWND dialog)
{
    if (!IsWindow(dialog))
        return false;
    // Queued on the GUI thread too, as a posted message: it runs once the handler under way has
    // returned. A dialog whose modal loop has ended takes none.
    QMetaObject::invokeMethod(
        &m_Gui,
        [this, dialog]
        {
            if (QtDialogWindow* window = FindDialog(dialog); window != nullptr && window->IsLive())
                window->RequestClose();
        },
        Qt::QueuedConnection);
    return true;
}

// Asks the table alone, so any thread gets an answer without waiting for the GUI thread.
bool QtBackend::IsWindow(HWND window)
{
    std::lock_guard lock(m_Mutex);
    return m_Windows.contains(window);
}

HWND QtBackend::GetControl(HWND dialog, int id)
{
    std::lock_guard lock(m_Mutex);
    for (const auto& [handle, window] : m_Windows)
    {
        // The dialog's own entry has id 0 and would answer a search for control 0, so it is left
        // out.
        if (window.dialog == dialog && handle != dialog && window.id == id)
            return handle;
    }
    return nullptr;
}

int QtBackend::GetControlId(HWND window)
{
    std::lock_guard lock(m_Mutex);
    const auto found = m_Windows.find(window);
    // 0 stands both for an unknown handle and for a dialog.
    return found != m_Windows.end() ? found->second.id : 0;
}

// A dialog's handle gives itself and a control's gives its dialog, so callers may pass either as
// an owner. An unknown handle gives null.
HWND QtBackend::GetDialogOf(HWND window)
{
    std::lock_guard lock(m_Mutex);
    const auto found = m_Windows.find(window);
    return found != m_Windows.end() ? found->second.dialog : nullptr;
}

// The result says whether the handle was known, as the text may be set later. It is converted to a
// QString before the hand-over, so the caller's buffer need not outlive the call. A combo box that
// is not editable ignores the text.
bool QtBackend::SetText(HWND window, const char* text)
{
    if (!IsWindow(window))
        return false;
    m_Gui.Post(
        [this, window, text = FromText(text)]
        {
            QWidget* widget = Find<QWidget>(window);
            if (auto* label = qobject_cast<QLabel*>(widget))
                label->setText(text);
            else if (auto* edit = qobject_cast<QLineEdit*>(widget))
                edit->setText(text);
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setText(text);
            else if (auto* box = qobject_cast<QGroupBox*>(widget))
                box->setTitle(text);
            else if (auto* combo = qobject_cast<QComboBox*>(widget); combo != nullptr && combo->isEditable())
            {
                combo->setEditText(text);
                ShowSelectionAsToolTip(*combo);
            }
            else if (auto* dialog = dynamic_cast<QtDialogWindow*>(widget))
                dialog->setWindowTitle(text);
        });
    return true;
}

// Unlike SetText, this also serves a combo box that is not editable: its text is that of the
// selected item. An unknown handle or a refused call gives an empty string.
std::string QtBackend::GetText(HWND window)
{
    return OnGui(std::string(),
                 [&]
                 {
                     QWidget* widget = Find<QWidget>(window);
                     QString text;
                     if (auto* label = qobject_cast<QLabel*>(widget))
                         text = label->text();
                     else if (auto* edit = qobject_cast<QLineEdit*>(widget))
                         text = edit->text();
                     else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                         text = button->text();
                     else if (auto* box = qobject_cast<QGroupBox*>(widget))
                         text = box->title();
                     else if (auto* combo = qobject_cast<QComboBox*>(widget))
                         text = combo->currentText();
                     else if (auto* dialog = dynamic_cast<QtDialogWindow*>(widget))
                         text = dialog->windowTitle();
                     return text.toStdString();
                 });
}

// Returns whether the window was disabled before, not whether the call succeeded; an unknown
// handle gives false as well. The flag in the table changes at once and the widget follows through
// the queue, so IsEnabled reports the new state even before the widget shows it.
bool QtBackend::Enable(HWND window, bool enable)
{
    bool wasDisabled = false;
    {
        std::lock_guard lock(m_Mutex);
        const auto found = m_Windows.find(window);
        if (found == m_Windows.end())
            return false;
        wasDisabled = !found->second.enabled;
        found->second.enabled = enable;
    }
    m_Gui.Post(
        [this, window, enable]
        {
            QWidget* widget = Find<QWidget>(window);
            if (widget == nullptr)
                return;
            QtDialogWindow* dialog = FindDialog(GetDialogOf(window));
            // Must come before setEnabled, because Qt takes the focus away from a widget as it is
            // disabled. The counterpart comes after it, since a disabled widget cannot take the
            // focus. The dialog itself is left out of both.
            if (!enable && dialog != nullptr && dialog != widget)
                dialog->KeepFocusWhileDisabled(*widget);
            widget->setEnabled(enable);
            if (enable && dialog != nullptr && dialog != widget)
                dialog->ReturnFocusWhenEnabled(*widget);
        });
    return wasDisabled;
}

bool QtBackend::IsEnabled(HWND window)
{
    std::lock_guard lock(m_Mutex);
    const auto found = m_Windows.find(window);
    return found != m_Windows.end() && found->second.enabled;
}

void QtBackend::SetCheck(HWND button, int state)
{
    OnGui(0,
          [&]
          {
              // Any state other than BST_CHECKED counts as unchecked. The 0 returned below only
              // gives OnGui a result to carry.
              if (auto* radio = Find<QAbstractButton>(button))
                  radio->setChecked(state == BST_CHECKED);
              return 0;
          });
}

int QtBackend::GetCheck(HWND button)
{
    return OnGui(BST_UNCHECKED,
                 [&]
                 {
                     auto* radio = Find<QAbstractButton>(button);
                     return radio != nullptr && radio->isChecked() ? BST_CHECKED : BST_UNCHECKED;
                 });
}

// Returns the index the item ended up at, or CB_ERR for a wrong handle or a refused call.
int QtBackend::ComboAddString(HWND combo, const char* text)
{
    return OnGui(CB_ERR,
                 [&]
                 {
                     auto* box = Find<QComboBox>(combo);
                     QtDialogWindow* dialog = FindDialog(GetDialogOf(combo));
                     if (box == nullptr || dialog == nullptr)
                         return CB_ERR;
                     // Whether the list is sorted is recorded in the dialog template, which is
                     // searched by control id. A control not found there has its item appended.
                     const ControlTemplate* control = dialog->Layout().Find(GetControlId(combo));
                     const std::string item = text != nullptr ? text : "";
                     const int position = control != nullptr && control->IsSorted()
                                              ? SortedInsertPosition(ItemsOf(*box), item)
                                              : box->count();
                     // Qt selects the first item put into an empty box by itself. With the signals
                     // blocked, neither that nor the correction below looks like a choice by the
                     // user.
                     const QSignalBlocker quiet(box);
                     // Noted before the insertion so the same item can be selected afterwards.
                     // With A and C listed and C selected (1), B goes in at 1, and 1 >= 1 moves
                     // the selection to 2, still C. With A selected (0) it stays 0, and no
                     // selection stays -1.
                     const int selected = box->currentIndex();
                     const QString typed = box->currentText();
                     box->insertItem(position, QString::fromStdString(item));
                     // A new item is never selected by being added, and it moves the selection; a
                     // text typed into the box stays.
                     box->setCurrentIndex(selected < 0 ? -1
                                                       : (selected >= position ? selected + 1 : selected));
                     // Taking the selection back to -1 can empty the edit field, so the typed text
                     // is put back.
                     if (selected < 0 && box->isEditable())
                         box->setEditText(typed);
                     FitListToItems(*box);
                     return position;
                 });
}

void QtBackend::ComboResetContent(HWND combo)
{
    OnGui(0,
          [&]
          {
              if (auto* box = Find<QComboBox>(combo))
              {
                  // Keeps the emptying of the list from being signalled as a change of selection.
                  const QSignalBlocker quiet(box);
                  box->clear();
                  FitListToItems(*box);
                  ShowSelectionAsToolTip(*box);
              }
              return 0;
          });
}

int QtBackend::ComboGetCount(HWND combo)
{
    return OnGui(CB_ERR,
                 [&]
                 {
                     auto* box = Find<QComboBox>(combo);
                     return box != nullptr ? box->count() : CB_ERR;
                 });
}

// The text is written only on success. With three items the valid indexes are 0 to 2; for any
// other the caller's string stays as it was.
bool QtBackend::ComboGetItemText(HWND combo, int index, std::string& text)
{
    return OnGui(false,
                 [&]
                 {
                     auto* box = Find<QComboBox>(combo);
                     if (box == nullptr || index < 0 || index >= box->count())
                         return false;
                     text = box->itemText(index).toStdString();
                     return true;
                 });
}

int QtBackend::ComboSetCurSel(HWND combo, int index)
{
    return OnGui(CB_ERR,
                 [&]
                 {
                     auto* box = Find<QComboBox>(combo);
                     if (box == nullptr)
                         return CB_ERR;
                     const QSignalBlocker quiet(box);
                     // An index out of range, -1 included, clears the selection and returns
                     // CB_ERR. A caller who clears it on purpose therefore gets CB_ERR too.
                     const bool inRange = index >= 0 && index < box->count();
                     box->setCurrentIndex(inRange ? index : -1);
                     ShowSelectionAsToolTip(*box);
                     return inRange ? index : CB_ERR;
                 });
}

int QtBackend::ComboGetCurSel(HWND combo)
{
    return OnGui(CB_ERR,
                 [&]
                 {
                     auto* box = Find<QComboBox>(combo);
                     // Qt's index is -1 when nothing is selected.
                     return box != nullptr ? box->currentIndex() : CB_ERR;
                 });
}

HWND QtBackend::SetFocus(HWND window)
{
    return OnGui<HWND>(nullptr,
                       [&]() -> HWND
                       {
                           QWidget* widget = Find<QWidget>(window);
                           if (widget == nullptr)
                               return nullptr;
                           // Has to be read before the focus moves. GetFocus goes through OnGui
                           // again, which is harmless: on the GUI thread the inner call runs
                           // directly instead of waiting for itself.
                           const HWND previous = GetFocus(GetDialogOf(window));
                           widget->setFocus(Qt::OtherFocusReason);
                           return previous;
                       });
}

HWND QtBackend::GetFocus(HWND dialog)
{
    return OnGui<HWND>(nullptr,
                       [&]() -> HWND
                       {
                           QtDialogWindow* window = FindDialog(dialog);
                           return window != nullptr ? HandleOf(window->FocusedControl()) : nullptr;
                       });
}

// An icon is loaded once per name, and asking again gives the same HICON. The handle is the
// address of the QIcon inside m_Icons; a deque does not move its elements when it grows at the
// end, so earlier handles stay valid.
HICON QtBackend::LoadIcon(const IconResource& icon)
{
    return OnGui<HICON>(nullptr,
                        [&]() -> HICON
                        {
                            const std::string name = icon.name != nullptr ? icon.name : "";
                            for (auto& [loaded, image] : m_Icons)
                            {
                                if (loaded == name)
                                    return &image;
                            }
                            QIcon image(QStringLiteral(":/icons/%1.png").arg(QString::fromStdString(name)));
                            // The program's own resources come first, then the desktop's icon
                            // theme under the same name.
                            if (image.isNull())
                                image = QIcon::fromTheme(QString::fromStdString(name));
                            // A failure is not remembered, so the next call for that name tries
                            // again.
                            if (image.isNull())
                                return nullptr;
                            m_Icons.emplace_back(name, image);
                            return &m_Icons.back().second;
                        });
}

HICON QtBackend::SetIcon(HWND dialog, HICON icon, bool big)
{
    return OnGui<HICON>(nullptr,
                        [&]() -> HICON
                        {
                            QtDialogWindow* window = FindDialog(dialog);
                            if (window == nullptr)
                                return nullptr;
                            // The big and the small icon have a slot each, and the one replaced is
                            // returned. A null icon empties its slot but leaves the window's icon
                            // as it is.
                            const HICON previous = window->Icon(big);
                            window->Icon(big) = icon;
                            // Qt keeps one icon of several sizes for the caption, the task bar
                            // and the minimised window alike.
                            if (icon != nullptr)
                                window->setWindowIcon(*static_cast<QIcon*>(icon));
                            return previous;
                        });
}

bool QtBackend::IsIconic(HWND dialog)
{
    return OnGui(false,
                 [&]
                 {
                     QtDialogWindow* window = FindDialog(dialog);
                     return window != nullptr && window->isMinimized();
                 });
}

// The origin is 0,0, so right and bottom equal the width and height, without the window's frame.
// An unknown handle gives an empty rectangle.
RECT QtBackend::GetClientRect(HWND window)
{
    return OnGui(
        RECT{0, 0, 0, 0},
        [&]
        {
            QWidget* widget = Find<QWidget>(window);
            return widget != nullptr ? RECT{0, 0, widget->width(), widget->height()} : RECT{0, 0, 0, 0};
        });
}

HDC QtBackend::BeginPaint(HWND window)
{
    AssertGuiThread("BeginPaint");
    QtDialogWindow* dialog = FindDialog(window);
    QPainter* painter = dialog != nullptr ? dialog->TakePaintTarget() : nullptr;
    if (painter == nullptr)
        return nullptr;
    // The context takes over the painter and keeps it until EndPaint, so each successful
    // BeginPaint needs its EndPaint.
    auto* context = new PaintContext{dialog, std::unique_ptr<QPainter>(painter)};
    m_PaintContexts.insert(context);
    return context;
}

void QtBackend::EndPaint(HWND, HDC dc)
{
    AssertGuiThread("EndPaint");
    auto* context = static_cast<PaintContext*>(dc);
    // The erase tells whether the context is still open. A null, unknown or already ended HDC is
    // ignored, and nothing is deleted twice.
    if (m_PaintContexts.erase(context) != 0)
        delete context;
}

void QtBackend::EraseIconBackground(HWND window, HDC dc)
{
    AssertGuiThread("EraseIconBackground");
    auto* context = static_cast<PaintContext*>(dc);
    QWidget* widget = Find<QWidget>(window);
    // The pointer is looked up in the set before it is followed, so an HDC that has already ended
    // paints nothing.
    if (m_PaintContexts.contains(context) && widget != nullptr)
        context->painter->fillRect(widget->rect(), widget->palette().window());
}

// The icon must be a handle from LoadIcon, as it is read as a pointer to a QIcon; x and y give the
// top left corner.
bool QtBackend::DrawIcon(HDC dc, int x, int y, HICON icon)
{
    AssertGuiThread("DrawIcon");
    auto* context = static_cast<PaintContext*>(dc);
    if (!m_PaintContexts.contains(context) || icon == nullptr)
        return false;
    context->painter->drawPixmap(x, y, static_cast<QIcon*>(icon)->pixmap(kIconSize, kIconSize));
    return true;
}

// Only the two icon sizes are known; any other index gives 0.
int QtBackend::GetSystemMetrics(int index)
{
    return index == SM_CXICON || index == SM_CYICON ? kIconSize : 0;
}

bool QtBackend::AssistFilePathEdit(HWND edit)
{
    return OnGui(false,
                 [&]
                 {
                     auto* line = Find<QLineEdit>(edit);
                     if (line == nullptr)
                         return false;
                     AssistFilePath(*line);
                     return true;
                 });
}

bool QtBackend::ShowFileDialog(HWND owner, const FileDialogRequest& request, std::string& chosen)
{
    // The owner may be a control or a dialog. `chosen` refers to the caller's string, which stays
    // in place because the caller waits until the file dialog has closed.
    return OnGui(false, [&] { return RunFileDialog(FindDialog(GetDialogOf(owner)), request, chosen); });
}

// Blocks the calling thread until the user answers. 0 means that the hand-off refused the call and
// no box was shown.
int QtBackend::ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    return OnGui(0,
                 [&]
                 {
                     QtDialogWindow* dialog = FindDialog(GetDialogOf(owner));
                     return RunMessageBox(dialog, text, caption, type);
                 });
}

// Beyond the dialog manager ----------------------------------------------------------------------

void QtBackend::OfferRecentFiles(HWND edit, const std::vector<std::string>& files)
{
    QStringList list;
    for (const std::string& file : files)
        list.push_back(QString::fromStdString(file));
    OnGui(0,
          [&]
          {
              // The leading :: picks the free function of FilePathAssist.h; without it the member
              // of the same name would hide it.
              if (auto* line = Find<QLineEdit>(edit))
                  ::OfferRecentFiles(*line, list);
              return 0;
          });
}

bool QtBackend::SetProgressPos(HWND bar, int position)
{
    if (!IsWindow(bar))
        return false;
    m_Gui.Post(
        [this, bar, position]
        {
            // QProgressBar ignores a value outside its range, so the position is clamped first:
            // 120 becomes 100 and -5 becomes 0.
            if (auto* progress = Find<QProgressBar>(bar))
                progress->setValue(qBound(0, position, 100));
        });
    return true;
}

void QtBackend::SetTaskbarProgress(HWND dialog, int percent)
{
    // Capped at the top only: 150 becomes 100, while a negative value is passed on unchanged. The
    // dialog serves just to check that its handle is known.
    if (IsWindow(dialog))
        m_Gui.Post([percent] { DesktopBus::ShowLauncherProgress(qMin(percent, 100)); });
}

bool QtBackend::IsActiveWindow(HWND dialog)
{
    return OnGui(false,
                 [&]
                 {
                     QtDialogWindow* window = FindDialog(dialog);
                     // Null while no window of this application is active, which counts as not
                     // active.
                     const QWidget* active = QApplication::activeWindow();
                     return window != nullptr && active != nullptr &&
                            (active == window || window->isAncestorOf(active));
                 });
}

void QtBackend::NotifyUser(HWND dialog, const char* title, const char* text)
{
    // Both texts are copied into the closure, as it may run after the caller's buffers are gone.
    // The dialog is looked up when it runs, so one destroyed in the meantime raises no
    // notification.
    m_Gui.Post(
        [this, dialog, summary = FromText(title), body = FromText(text)]
        {
            QtDialogWindow* window = FindDialog(dialog);
            if (window == nullptr)
                return;
            DesktopBus::Notify(summary, body);
            QApplication::alert(window);
        });
}

bool QtBackend::HexViewSetBytes(HWND view, std::span<const BYTE> chip, std::span<const BYTE> file)
{
    return OnGui(false,
                 [&]
                 {
                     auto* table = dynamic_cast<HexTableView*>(Find<QWidget>(view));
                     if (table == nullptr)
                         return false;
                     // The spans only view the caller's bytes. Because OnGui waits, the calling
                     // thread stays in this call until SetBytes has returned.
                     table->Model().SetBytes(chip, file);
                     return true;
                 });
}

bool QtBackend::HexViewSelect(HWND view, int address)
{
    return OnGui(false,
                 [&]
                 {
                     auto* table = dynamic_cast<HexTableView*>(Find<QWidget>(view));
                     // The chip's bytes set the limit, not the file's: with 8192 of them the last
                     // valid address is 8191, and with none every address is refused.
                     if (table == nullptr || address < 0 ||
                         address >= static_cast<int>(table->Model().Chip().size()))
                         return false;
                     table->Select(address);
                     return true;
                 });
}

bool QtBackend::HexViewGetSelection(HWND view, int& first, int& count)
{
    return OnGui(false,
                 [&]
                 {
                     auto* table = dynamic_cast<HexTableView*>(Find<QWidget>(view));
                     // False when the handle is no hex view or when Selection itself reports
                     // false.
                     return table != nullptr && table->Selection(first, count);
                 });
}

// The owner is not used. On the GUI thread this works without a live dialog; other threads then
// get false and the clipboard is left alone. A null text sets an empty one.
bool QtBackend::SetClipboardText(HWND, const char* text)
{
    return OnGui(false,
                 [&]
                 {
                     QApplication::clipboard()->setText(FromText(text));
                     return true;
                 });
}
