/*
 * Plays the part of a window system in memory: dialogs are built from templates, and their text,
 * checks, lists, icons and progress live in plain structures that a caller can drive and read
 * back. A map leads from a handle to a dialog or one of its controls. User actions go through
 * Invoke to the thread running the modal loop, change the state under the lock, and reach
 * DialogEvents once it is released. State::Changed wakes the modal loop and WaitFor, which share
 * one condition. A dialog is created, then its loop is run, and its state stays readable after
 * destruction until another is created.
 */
#include "framework/headless/HeadlessBackend.h"

#include "framework/ComboBoxRules.h"
#include "framework/WindowFunctions.h"

#include <algorithm>
#include <cstdio>
#include <future>

// One struct serves the different control kinds, and fields that belong to another kind keep their
// defaults. An edit's chip is empty, for example, so HexViewSelect refuses every address on it.
struct HeadlessBackend::Control
{
    HWND handle = nullptr;
    // Points into the template given to CreateDialogWindow, which is not copied. The template has
    // to outlive the dialog, including the time its state is read after it was destroyed.
    const ControlTemplate* layout = nullptr;
    std::string text;
    bool enabled = true;
    int check = BST_UNCHECKED;
    std::vector<std::string> items;
    // Either CB_ERR or a valid index into items. ShownText and SelectedText index the list on the
    // strength of that, so code that changes items has to keep this in step.
    int selection = CB_ERR;
    // Texts set after creation, oldest first. The template's initial text is not among them, and
    // setting the same text twice adds two entries.
    std::vector<std::string> history;
    std::vector<int> positions; // of a progress bar, in order
    std::vector<BYTE> chip;     // of a hex view
    std::vector<BYTE> file;
    // -1 means that nothing is selected; the count has a meaning only when this is 0 or more.
    int selectionFirst = -1;
    int selectionCount = 0;
    std::vector<std::string> recent; // of a file path edit
};

// Held through a unique_ptr, so its address stays the same while the list of dialogs grows. The
// handle map and RunModalLoop keep raw pointers to it and depend on that.
struct HeadlessBackend::Dialog
{
    HWND handle;
    const DialogTemplate* layout;
    // Not owned. It becomes null when the dialog is destroyed, so it is fetched under the lock
    // after a check that the dialog is still there.
    DialogEvents* events;
    // Set at creation and again by RunModalLoop, so the thread that runs the loop counts even if
    // another one built the dialog.
    std::thread::id guiThread;
    std::string caption;
    std::vector<std::string> captions; // every caption it was given after it was built
    std::vector<int> taskbar;          // every task bar percentage, in order
    std::vector<Control> controls;     // in template order
    bool open = true;
    bool visible = false;
    bool iconic = false;
    HWND focus = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    std::vector<DrawnIcon> drawnIcons;

    // Tells Invoke that somebody will pick up a posted task. Posting while it is false would leave
    // the caller waiting with no loop to serve it.
    bool loopRunning = false;
    bool loopEnded = false;
    int loopResult = 0;
    // First in, first out. Invoke and PostCloseRequest fill it; RunModalLoop empties it, and so
    // does WaitFor when it waits on the GUI thread.
    std::deque<std::function<void()>> tasks;
};

// Everything under one lock; user code (dialog events, handlers, conditions) runs outside it.
class HeadlessBackend::State
{
public:
    // What a handle names: a dialog, or one of its controls.
    struct Target
    {
        // Both pointers reach into objects that the dialog list owns, so the entry has to leave
        // the map when its dialog is destroyed.
        Dialog* dialog;
        Control* control; // null for the dialog itself
    };

    // Not recursive: code that holds it must not call a method of the backend that locks it again,
    // or the thread would block on itself. Handlers are therefore copied out under the lock and
    // called after it.
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t changeCount = 0;

    std::vector<std::unique_ptr<Dialog>> dialogs; // the current one last
    std::map<HWND, Target> handles;
    // Starts above zero so that no handle is null, and is not set back when a dialog goes. A stale
    // handle therefore misses in the map instead of naming a newer window.
    std::uintptr_t nextHandle = 0x1000;

    std::function<void()> modalLoopStartHandler;
    std::function<void(int, const std::string&)> textChangeHandler;
    std::function<int(const RecordedMessageBox&)> messageBoxHandler;
    std::deque<int> messageBoxAnswers;
    std::vector<RecordedMessageBox> messageBoxes;
    std::deque<std::string> fileDialogAnswers;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<RecordedNotification> notifications;
    bool active = true;
    std::string clipboard;

    // With the lock held.
    void Changed()
    {
        // The count lets WaitFor notice a change made between its check and its wait. All waiters
        // are woken because the modal loop and any WaitFor callers wait for different things on
        // the same condition.
        ++changeCount;
        changed.notify_all();
    }

    HWND NewHandle() { return reinterpret_cast<HWND>(nextHandle++); }

    // The result points into the map and is good only while the lock is held, since destroying a
    // dialog erases its entries.
    const Target* Find(HWND window) const
    {
        const auto found = handles.find(window);
        return found != handles.end() ? &found->second : nullptr;
    }

    // Gives null for a dialog's own handle as well as for an unknown one, so one test covers both.
    Control* FindControl(HWND window) const
    {
        const Target* target = Find(window);
        return target != nullptr ? target->control : nullptr;
    }

    // The counterpart of FindControl: a control's handle gives null here, so an operation meant
    // for dialogs does not slip through to the control's parent.
    Dialog* FindDialog(HWND window) const
    {
        const Target* target = Find(window);
        return target != nullptr && target->control == nullptr ? target->dialog : nullptr;
    }

    // The open dialog made last (a modeless one owned by another, while it is open), else the
    // one made last.
    Dialog* Current() const
    {
        // The search runs from the back. With dialog 1 and a later dialog 2 both open it gives 2;
        // once 2 is destroyed it gives 1; once both are destroyed it gives 2 again, as the last in
        // the list.
        const auto open = std::find_if(dialogs.rbegin(), dialogs.rend(),
                                       [](const std::unique_ptr<Dialog>& dialog) { return dialog->open; });
        if (open != dialogs.rend())
            return open->get();
        return dialogs.empty() ? nullptr : dialogs.back().get();
    }

    // Looks the id up in the current dialog alone, in template order, so the first of several
    // controls sharing an id is the one found. The result may belong to a dialog already
    // destroyed, which is what keeps the reading methods working afterwards.
    Control* CurrentControl(int id) const
    {
        Dialog* dialog = Current();
        if (dialog == nullptr)
            return nullptr;
        for (Control& control : dialog->controls)
        {
            if (control.layout->id == id)
                return &control;
        }
        return nullptr;
    }

    // A control of the current, open dialog that the user can reach.
    Control* UsableControl(int id, ControlKind kind) const
    {
        Control* control = CurrentControl(id);
        // Current can return a destroyed dialog, hence the test for open. Calling it again is fine
        // under the lock, and it cannot be null here because a control was found in it first.
        const bool usable =
            control != nullptr && Current()->open && control->enabled && control->layout->kind == kind;
        return usable ? control : nullptr;
    }

    void SetControlText(Control& control, std::string text)
    {
        control.text = std::move(text);
        control.history.push_back(control.text);
        Changed();
    }

    // What a control shows: a combo box its selected item, or its edit's text.
    static std::string ShownText(const Control& control)
    {
        // The selected item wins over the edit's text, so a change of the edit by the user has to
        // clear the selection first, as TypeText does, for the typed text to show.
        if (control.layout->kind == ControlKind::ComboBox && control.selection >= 0)
            return control.items[static_cast<size_t>(control.selection)];
        return control.text;
    }

    // The next task posted to a modal loop that this thread runs; empty when there is none.
    std::function<void()> TakeTaskOf(std::thread::id thread)
    {
        for (const std::unique_ptr<Dialog>& dialog : dialogs)
        {
            // Looks through all dialogs and not just the current one, because the thread may be
            // running an outer dialog's loop while a newer dialog is open.
            if (dialog->loopRunning && dialog->guiThread == thread && !dialog->tasks.empty())
            {
                // The task is taken out under the lock but left for the caller to run after
                // releasing it, because tasks take the lock themselves.
                std::function<void()> task = std::move(dialog->tasks.front());
                dialog->tasks.pop_front();
                return task;
            }
        }
        return {};
    }

    void CheckInGroup(Dialog& dialog, Control& radio)
    {
        // The controls lie in one vector in template order, so the distance from its start is also
        // the index in the template: the third control gives 2. The reference passed in has to be
        // an element of that vector, not a copy.
        const int index = static_cast<int>(&radio - dialog.controls.data());
        // The group is cleared first and the chosen button checked last, so the result is right
        // whether or not the group's list includes that button.
        for (const int member : dialog.layout->RadioGroupOf(index))
            dialog.controls[static_cast<size_t>(member)].check = BST_UNCHECKED;
        radio.check = BST_CHECKED;
        dialog.focus = radio.handle;
        Changed();
    }
};

namespace
{
// What a user action answers when the control refuses it.
constexpr int kRefused = -1;

// A notification to hand to the dialog after the lock is released.
struct Notification
{
    // Null makes Deliver do nothing. SetText relies on this for controls that report no change: it
    // leaves the notification as constructed and can still call Deliver.
    DialogEvents* events = nullptr;
    int id = 0;
    UINT code = 0;

    void Deliver() const
    {
        // The handler may call back into the backend, which is possible because the pointer was
        // copied and the lock is free by now.
        if (events != nullptr)
            events->OnControlNotify(id, code);
    }
};
} // namespace

HeadlessBackend::HeadlessBackend() : m_State(std::make_unique<State>()) {}

// Defined here, where State is a complete type, because the unique_ptr needs that to delete it.
HeadlessBackend::~HeadlessBackend() = default;

// Driving ---------------------------------------------------------------------------------------

bool HeadlessBackend::SelectItem(int comboId, const std::string& text)
{
    // Chooses an item as the user would, so the dialog is notified even if the item was selected
    // already. ComboSetCurSel is the program's way and sends nothing.
    return DriveControl(comboId, ControlKind::ComboBox,
                        [&](Dialog& dialog, Control& combo)
                        {
                            const auto item = std::find(combo.items.begin(), combo.items.end(), text);
                            // An unknown text is refused before anything is changed: selection and
                            // focus stay, no notification goes out, and the caller gets false.
                            if (item == combo.items.end())
                                return kRefused;
                            combo.selection = static_cast<int>(item - combo.items.begin());
                            dialog.focus = combo.handle;
                            return static_cast<int>(CBN_SELCHANGE);
                        });
}

// Turns the index into the item's text and hands over to SelectItem, so the focus, the thread and
// the notification are handled in one place. A disabled box or an index outside the list gives
// false.
bool HeadlessBackend::SelectIndex(int comboId, int index)
{
    std::string text;
    {
        std::lock_guard lock(m_State->mutex);
        const Control* combo = m_State->UsableControl(comboId, ControlKind::ComboBox);
        if (combo == nullptr || index < 0 || index >= static_cast<int>(combo->items.size()))
            return false;
        text = combo->items[static_cast<size_t>(index)];
    }
    // Called after the block above has released the lock, because SelectItem takes it again.
    return SelectItem(comboId, text);
}

bool HeadlessBackend::CheckRadio(int radioId)
{
    return DriveControl(radioId, ControlKind::RadioButton,
                        [&](Dialog& dialog, Control& radio)
                        {
                            m_State->CheckInGroup(dialog, radio);
                            return static_cast<int>(BN_CLICKED);
                        });
}

// Replaces the whole text in one step and reports one change, however long the text is. The
// handler for text changes runs last, on the calling thread, after the dialog has dealt with its
// notification.
bool HeadlessBackend::TypeText(int editId, const std::string& text)
{
    bool combo = false;
    {
        std::lock_guard lock(m_State->mutex);
        const Control* control = m_State->CurrentControl(editId);
        // Says whether the text goes to the edit of a combo box. A plain drop-down list gives
        // false, is then looked for as an Edit below, and is refused because its kind does not
        // match.
        combo = control != nullptr && control->layout->IsEditable();
    }
    std::function<void(int, const std::string&)> textHandler;
    const bool typed = DriveControl(editId, combo ? ControlKind::ComboBox : ControlKind::Edit,
                                    [&](Dialog& dialog, Control& edit)
                                    {
                                        dialog.focus = edit.handle;
                                        // Typed text replaces the choice from the list. Without
                                        // this a combo box would go on showing its selected item.
                                        edit.selection = CB_ERR;
                                        m_State->SetControlText(edit, text);
                                        // Copied while the lock is held, so a handler set from
                                        // another thread meanwhile cannot disturb the call below.
                                        textHandler = m_State->textChangeHandler;
                                        return static_cast<int>(combo ? CBN_EDITCHANGE : EN_CHANGE);
                                    });
    if (typed && textHandler)
        textHandler(editId, text);
    return typed;
}

// Only reports that the list is about to drop down, which gives the dialog the chance to fill it.
// No open or closed state is kept.
bool HeadlessBackend::OpenList(int comboId)
{
    return DriveControl(comboId, ControlKind::ComboBox,
                        [&](Dialog& dialog, Control& combo)
                        {
                            dialog.focus = combo.handle;
                            return static_cast<int>(CBN_DROPDOWN);
                        });
}

void HeadlessBackend::DeviceChanged()
{
    SendToDialog([](DialogEvents& events) { events.OnDeviceChange(); });
}

bool HeadlessBackend::Click(int buttonId)
{
    // The default also covers an id that does not exist; DriveControl then finds no such control
    // and refuses.
    ControlKind kind = ControlKind::PushButton;
    {
        std::lock_guard lock(m_State->mutex);
        if (const Control* control = m_State->CurrentControl(buttonId))
            kind = control->layout->kind;
    }
    // A radio button has to clear the others of its group, which CheckRadio does, so it takes that
    // way with its own notification.
    if (kind == ControlKind::RadioButton)
        return CheckRadio(buttonId);
    // Kinds other than a check box are asked for as a push button. Clicking an edit, for example,
    // fails the kind test and returns false without a notification.
    return DriveControl(buttonId, kind == ControlKind::CheckBox ? kind : ControlKind::PushButton,
                        [&](Dialog& dialog, Control& button)
                        {
                            // An auto check box turns its check over.
                            if (kind == ControlKind::CheckBox)
                                button.check = button.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
                            dialog.focus = button.handle;
                            return static_cast<int>(BN_CLICKED);
                        });
}

void HeadlessBackend::PressKey(int key)
{
    SendToDialog([key](DialogEvents& events) { events.OnDialogKey(key); });
}

void HeadlessBackend::CloseWindow()
{
    SendToDialog([](DialogEvents& events) { events.OnCloseRequest(); });
}

// Records the state first and then asks the dialog to paint, so a paint handler that asks IsIconic
// gets the new answer. Without an open dialog nothing happens.
void HeadlessBackend::SetIconic(bool iconic)
{
    {
        std::lock_guard lock(m_State->mutex);
        Dialog* dialog = m_State->Current();
        if (dialog == nullptr || !dialog->open)
            return;
        dialog->iconic = iconic;
        m_State->Changed();
    }
    // Outside the block above, since Paint takes the lock on its way to the dialog.
    Paint();
}

void HeadlessBackend::Paint()
{
    SendToDialog([](DialogEvents& events) { events.OnPaintRequest(); });
}

// The common path of actions on a control: find it, let act change it, then notify the dialog. The
// function act runs with the lock held, so it may use State but no locking method of the backend.
// It returns the notification code, or kRefused to leave without one. The result is true once the
// control accepted the action.
bool HeadlessBackend::DriveControl(int id, ControlKind kind, const std::function<int(Dialog&, Control&)>& act)
{
    bool done = false;
    Invoke(
        [&]
        {
            Notification notification;
            {
                std::lock_guard lock(m_State->mutex);
                // Looked up inside the invoked function, so the check for enabled and open holds
                // at the moment of the action and not at the time it was asked for.
                Control* control = m_State->UsableControl(id, kind);
                if (control == nullptr)
                    return;
                Dialog& dialog = *m_State->Current();
                const int code = act(dialog, *control);
                if (code == kRefused)
                    return;
                m_State->Changed();
                notification = {dialog.events, id, static_cast<UINT>(code)};
            }
            // Set before the handler runs, because the action itself has succeeded. Invoke does
            // not return before this function has finished, so writing to the caller's local is
            // sound.
            done = true;
            notification.Deliver();
        });
    return done;
}

// For events that concern the dialog as a whole. If it is gone by the time the function runs, the
// event is dropped silently and the caller is not told.
void HeadlessBackend::SendToDialog(const std::function<void(DialogEvents&)>& send)
{
    Invoke(
        [&]
        {
            DialogEvents* events = nullptr;
            {
                std::lock_guard lock(m_State->mutex);
                const Dialog* dialog = m_State->Current();
                if (dialog == nullptr || !dialog->open)
                    return;
                events = dialog->events;
            }
            send(*events);
        });
}

// Reading ---------------------------------------------------------------------------------------

bool HeadlessBackend::HasDialog() const
{
    std::lock_guard lock(m_State->mutex);
    // Also true for a dialog that was destroyed, as long as its state is kept; IsOpen tells the
    // two apart.
    return m_State->Current() != nullptr;
}

HWND HeadlessBackend::CurrentDialog() const
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->Current();
    return dialog != nullptr ? dialog->handle : nullptr;
}

bool HeadlessBackend::IsOpen() const
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->Current();
    return dialog != nullptr && dialog->open;
}

bool HeadlessBackend::InModalLoop() const
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->Current();
    return dialog != nullptr && dialog->loopRunning;
}

std::string HeadlessBackend::Caption() const
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->Current();
    return dialog != nullptr ? dialog->caption : std::string();
}

std::string HeadlessBackend::Text(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    // Gives what the user would see, so a combo box with a selection answers with the item. An
    // unknown id gives an empty text, which looks the same as an empty control.
    return control != nullptr ? State::ShownText(*control) : std::string();
}

std::vector<std::string> HeadlessBackend::TextHistory(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    return control != nullptr ? control->history : std::vector<std::string>();
}

bool HeadlessBackend::IsEnabled(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    return control != nullptr && control->enabled;
}

bool HeadlessBackend::IsChecked(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    return control != nullptr && control->check == BST_CHECKED;
}

std::vector<std::string> HeadlessBackend::Items(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    return control != nullptr ? control->items : std::vector<std::string>();
}

int HeadlessBackend::Selection(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    return control != nullptr ? control->selection : CB_ERR;
}

std::string HeadlessBackend::SelectedText(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    // Unlike Text, this ignores what was typed into a combo box: without a selected item the
    // answer is empty.
    if (control == nullptr || control->selection < 0)
        return std::string();
    return control->items[static_cast<size_t>(control->selection)];
}

int HeadlessBackend::FocusedControlId() const
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->Current();
    // The focus is kept as a handle. Destroying the dialog clears it and removes the handles, so
    // the answer is then 0.
    const Control* control = dialog != nullptr ? m_State->FindControl(dialog->focus) : nullptr;
    return control != nullptr ? control->layout->id : 0;
}

HICON HeadlessBackend::Icon(bool big) const
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->Current();
    if (dialog == nullptr)
        return nullptr;
    return big ? dialog->bigIcon : dialog->smallIcon;
}

std::vector<DrawnIcon> HeadlessBackend::DrawnIcons() const
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->Current();
    return dialog != nullptr ? dialog->drawnIcons : std::vector<DrawnIcon>();
}

// Waiting and threads ---------------------------------------------------------------------------

bool HeadlessBackend::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    // One deadline for the whole wait, on a clock that cannot be set back. Many small changes
    // therefore do not extend the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        std::uint64_t seen = 0;
        std::function<void()> task;
        {
            std::lock_guard lock(m_State->mutex);
            // Read before the condition is evaluated. If a change arrives while the condition
            // runs, the count no longer equals seen and the wait below returns at once; with 7
            // seen and 8 by then, the condition is tried again.
            seen = m_State->changeCount;
            task = m_State->TakeTaskOf(std::this_thread::get_id());
        }
        // Waiting on the GUI thread, it goes on carrying out what other threads hand to it.
        if (task)
        {
            // Run without the lock. The loop then starts over, so further tasks are carried out
            // and the count is read afresh before the condition is tried.
            task();
            continue;
        }
        // Called without the lock, so it may use the reading methods. It is tried before the first
        // wait, so a timeout of zero still succeeds if the condition holds already.
        if (condition())
            return true;
        std::unique_lock lock(m_State->mutex);
        // False means that the deadline passed with no change since seen. A change that came just
        // in time still earns one more try of the condition.
        if (!m_State->changed.wait_until(lock, deadline, [&] { return m_State->changeCount != seen; }))
            return false;
    }
}

// Runs the function on the GUI thread and returns when it has finished. With no modal loop
// running, or when called on the GUI thread itself, it runs right here; posting there would make
// the thread wait for itself.
void HeadlessBackend::Invoke(const std::function<void()>& function)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    bool posted = false;
    {
        std::lock_guard lock(m_State->mutex);
        Dialog* dialog = m_State->Current();
        // Checked and posted under one hold of the lock. RunModalLoop clears loopRunning under the
        // same lock after finding the queue empty, so a task cannot be posted to a loop that has
        // just left.
        if (dialog != nullptr && dialog->loopRunning && dialog->guiThread != std::this_thread::get_id())
        {
            dialog->tasks.push_back(
                [&]
                {
                    // The captured references stay valid because the caller waits for done before
                    // it leaves. The promise is fulfilled after the function, so its effects are
                    // visible to the caller.
                    function();
                    done.set_value();
                });
            m_State->Changed();
            posted = true;
        }
    }
    // Waits with the lock released; the GUI thread needs it to take the task out.
    if (posted)
        finished.wait();
    else
        function();
}

void HeadlessBackend::SetModalLoopStartHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_State->mutex);
    // RunModalLoop copies the handler as it starts, so a new one takes effect with the next loop
    // and not in one already running.
    m_State->modalLoopStartHandler = std::move(handler);
}

void HeadlessBackend::SetTextChangeHandler(std::function<void(int id, const std::string& text)> handler)
{
    std::lock_guard lock(m_State->mutex);
    m_State->textChangeHandler = std::move(handler);
}

// Message boxes ---------------------------------------------------------------------------------

void HeadlessBackend::QueueMessageBoxAnswer(int answer)
{
    std::lock_guard lock(m_State->mutex);
    // Each queued answer serves one box, in the order queued, and takes precedence over the
    // handler.
    m_State->messageBoxAnswers.push_back(answer);
}

void HeadlessBackend::SetMessageBoxHandler(std::function<int(const RecordedMessageBox&)> handler)
{
    std::lock_guard lock(m_State->mutex);
    m_State->messageBoxHandler = std::move(handler);
}

std::vector<RecordedMessageBox> HeadlessBackend::MessageBoxes() const
{
    std::lock_guard lock(m_State->mutex);
    return m_State->messageBoxes;
}

void HeadlessBackend::ClearMessageBoxes()
{
    std::lock_guard lock(m_State->mutex);
    // Forgets what was shown; answers still queued and the handler stay in force.
    m_State->messageBoxes.clear();
}

// Answers at once in place of a user: first from the queue, then from the handler, and failing
// both with IDOK after printing the text to stderr. It runs on the calling thread, so code that
// shows a box is not held up waiting for input.
int HeadlessBackend::ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    const RecordedMessageBox box{owner, caption, text, type};
    std::function<int(const RecordedMessageBox&)> handler;
    {
        std::lock_guard lock(m_State->mutex);
        // Recorded and announced before an answer is sought, so another thread in WaitFor can see
        // the box while a handler is still busy with it.
        m_State->messageBoxes.push_back(box);
        m_State->Changed();
        if (!m_State->messageBoxAnswers.empty())
        {
            const int answer = m_State->messageBoxAnswers.front();
            m_State->messageBoxAnswers.pop_front();
            return answer;
        }
        handler = m_State->messageBoxHandler;
    }
    // Called with the lock free, so the handler may read the dialog or drive it.
    if (handler)
        return handler(box);
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return IDOK;
}

void HeadlessBackend::QueueFileDialogAnswer(const std::string& path)
{
    std::lock_guard lock(m_State->mutex);
    m_State->fileDialogAnswers.push_back(path);
}

std::vector<FileDialogRequest> HeadlessBackend::FileDialogs() const
{
    std::lock_guard lock(m_State->mutex);
    return m_State->fileDialogs;
}

// The request is recorded whether or not an answer is queued. An empty queue counts as the user
// cancelling: the result is false and chosen keeps its value.
bool HeadlessBackend::ShowFileDialog(HWND, const FileDialogRequest& request, std::string& chosen)
{
    std::lock_guard lock(m_State->mutex);
    m_State->fileDialogs.push_back(request);
    m_State->Changed();
    if (m_State->fileDialogAnswers.empty())
        return false;
    chosen = m_State->fileDialogAnswers.front();
    m_State->fileDialogAnswers.pop_front();
    return true;
}

bool HeadlessBackend::AssistFilePathEdit(HWND edit)
{
    // Nobody types here: the path comes whole.
    return IsWindow(edit);
}

// Windows ---------------------------------------------------------------------------------------

HWND HeadlessBackend::CreateDialogWindow(const DialogTemplate& layout, HWND, DialogEvents& events)
{
    // Builds the dialog from its template and registers all handles under one hold of the lock, so
    // other threads see it complete or not at all. It starts hidden, and no event is sent from
    // here.
    std::lock_guard lock(m_State->mutex);
    // Only the current dialog's state stays readable after it is gone: a dialog that goes while
    // its owner stays is forgotten.
    std::erase_if(m_State->dialogs, [](const std::unique_ptr<Dialog>& dialog) { return !dialog->open; });
    auto dialog = std::make_unique<Dialog>();
    dialog->handle = m_State->NewHandle();
    dialog->layout = &layout;
    dialog->events = &events;
    dialog->guiThread = std::this_thread::get_id();
    dialog->caption = layout.caption != nullptr ? layout.caption : "";
    // The map keeps the address of each control, so the vector must not reallocate while it is
    // filled. With the full size reserved, emplace_back leaves earlier controls where they are;
    // without it their map entries would dangle.
    dialog->controls.reserve(layout.controls.size());
    for (const ControlTemplate& control : layout.controls)
    {
        Control& created = dialog->controls.emplace_back();
        created.handle = m_State->NewHandle();
        created.layout = &control;
        created.text = control.text != nullptr ? control.text : "";
        created.enabled = !control.IsDisabled();
        m_State->handles[created.handle] = {dialog.get(), &created};
    }
    m_State->handles[dialog->handle] = {dialog.get(), nullptr};
    HWND handle = dialog->handle;
    // Moves the ownership and not the object, so the pointers already in the map remain right.
    // From here on this is the current dialog.
    m_State->dialogs.push_back(std::move(dialog));
    m_State->Changed();
    return handle;
}

void HeadlessBackend::ShowDialogWindow(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    if (Dialog* dialog = m_State->FindDialog(window))
    {
        dialog->visible = true;
        m_State->Changed();
    }
}

// Takes the dialog out of service but keeps the object, so captions, texts and histories can be
// read afterwards. A second call finds no handle and does nothing.
void HeadlessBackend::DestroyDialogWindow(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    Dialog* dialog = m_State->FindDialog(window);
    if (dialog == nullptr)
        return;
    // With the handles gone, calls on the window or its controls fail the lookup as they would for
    // an unknown window.
    for (const Control& control : dialog->controls)
        m_State->handles.erase(control.handle);
    m_State->handles.erase(dialog->handle);
    dialog->open = false;
    dialog->visible = false;
    dialog->focus = nullptr;
    // The receiver may be deleted once the window is gone, so no pointer to it is kept.
    dialog->events = nullptr;
    m_State->Changed();
}

// Runs the dialog on the calling thread until EndModalLoop, and returns the result given there, or
// -1 if the handle names no dialog.
int HeadlessBackend::RunModalLoop(HWND window)
{
    std::function<void()> startHandler;
    Dialog* dialog = nullptr;
    {
        std::lock_guard lock(m_State->mutex);
        dialog = m_State->FindDialog(window);
        if (dialog == nullptr)
            return -1;
        // Set before the start handler runs, so actions that other threads begin from then on are
        // queued for this thread. An end asked for before this point is forgotten by the next
        // line.
        dialog->loopRunning = true;
        dialog->loopEnded = false;
        dialog->visible = true;
        dialog->guiThread = std::this_thread::get_id();
        startHandler = m_State->modalLoopStartHandler;
        m_State->Changed();
    }
    // Runs on the GUI thread without the lock. It may drive the dialog directly, where Invoke
    // calls straight through, or end the loop already; the loop below then finds loopEnded set and
    // stops once the queue is empty.
    if (startHandler)
        startHandler();
    std::unique_lock lock(m_State->mutex);
    for (;;)
    {
        // The queue is tested ahead of the end: with two tasks waiting and loopEnded set, both
        // still run and the third round leaves.
        m_State->changed.wait(lock, [&] { return !dialog->tasks.empty() || dialog->loopEnded; });
        if (dialog->tasks.empty())
            break;
        // Tasks posted before the end still run, so that no caller of Invoke waits for ever.
        std::function<void()> task = std::move(dialog->tasks.front());
        dialog->tasks.pop_front();
        // Released while the task runs, since the task takes the lock itself, and taken again
        // before the queue is looked at.
        lock.unlock();
        task();
        lock.lock();
    }
    dialog->loopRunning = false;
    dialog->visible = false;
    m_State->Changed();
    return dialog->loopResult;
}

// Marks the end and stores the result without waiting. When called from a handler, the loop leaves
// after that handler returns and the queue is drained.
void HeadlessBackend::EndModalLoop(HWND window, int result)
{
    std::lock_guard lock(m_State->mutex);
    if (Dialog* dialog = m_State->FindDialog(window))
    {
        dialog->loopEnded = true;
        dialog->loopResult = result;
        m_State->Changed();
    }
}

bool HeadlessBackend::PostCloseRequest(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    Dialog* dialog = m_State->FindDialog(window);
    if (dialog == nullptr)
        return false;
    // The modal loop carries it out after what runs on the GUI thread now.
    dialog->tasks.push_back(
        [this, window]
        {
            // This task is not waited for, so window is captured by value and looked up again
            // here. If the dialog was destroyed in the meantime, the request lapses.
            DialogEvents* events = nullptr;
            {
                std::lock_guard lock(m_State->mutex);
                const Dialog* open = m_State->FindDialog(window);
                events = open != nullptr ? open->events : nullptr;
            }
            if (events != nullptr)
                events->OnCloseRequest();
        });
    m_State->Changed();
    return true;
}

bool HeadlessBackend::IsWindow(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    return m_State->Find(window) != nullptr;
}

HWND HeadlessBackend::GetControl(HWND window, int id)
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->FindDialog(window);
    if (dialog == nullptr)
        return nullptr;
    for (const Control& control : dialog->controls)
    {
        if (control.layout->id == id)
            return control.handle;
    }
    return nullptr;
}

int HeadlessBackend::GetControlId(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->FindControl(window);
    return control != nullptr ? control->layout->id : 0;
}

HWND HeadlessBackend::GetDialogOf(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    const State::Target* target = m_State->Find(window);
    return target != nullptr ? target->dialog->handle : nullptr;
}

bool HeadlessBackend::SetText(HWND window, const char* text)
{
    Notification notification;
    std::function<void(int, const std::string&)> textHandler;
    int id = 0;
    bool onGuiThread = false;
    {
        std::lock_guard lock(m_State->mutex);
        const State::Target* target = m_State->Find(window);
        if (target == nullptr)
            return false;
        if (target->control == nullptr)
        {
            // A caption belongs to the dialog and is no control text, so neither the text handler
            // nor a notification follows.
            target->dialog->caption = text;
            target->dialog->captions.push_back(text);
            m_State->Changed();
            return true;
        }
        m_State->SetControlText(*target->control, text);
        id = target->control->layout->id;
        textHandler = m_State->textChangeHandler;
        // Other kinds leave the notification empty. A combo box's edit is not reported when the
        // program sets it, whereas TypeText does report it.
        if (target->control->layout->kind == ControlKind::Edit)
            notification = {target->dialog->events, id, EN_CHANGE};
        onGuiThread = target->dialog->guiThread == std::this_thread::get_id();
    }
    // Called on whatever thread set the text, before the dialog hears of the change, and for all
    // kinds of control.
    if (textHandler)
        textHandler(id, text);
    // An edit reports a change of its text by the program too; only on the GUI thread, where
    // the dialog's handlers run.
    if (onGuiThread)
        notification.Deliver();
    return true;
}

std::string HeadlessBackend::GetText(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    const State::Target* target = m_State->Find(window);
    if (target == nullptr)
        return std::string();
    return target->control != nullptr ? State::ShownText(*target->control) : target->dialog->caption;
}

// Works on controls alone; a dialog's handle gives false and changes nothing. The result follows
// EnableWindow: true if the control was disabled before, not if the call succeeded.
bool HeadlessBackend::Enable(HWND window, bool enable)
{
    std::lock_guard lock(m_State->mutex);
    Control* control = m_State->FindControl(window);
    if (control == nullptr)
        return false;
    const bool wasDisabled = !control->enabled;
    control->enabled = enable;
    m_State->Changed();
    return wasDisabled;
}

bool HeadlessBackend::IsEnabled(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    const State::Target* target = m_State->Find(window);
    if (target == nullptr)
        return false;
    // A dialog has no disabled state here and counts as enabled as long as its handle is known.
    return target->control == nullptr || target->control->enabled;
}

void HeadlessBackend::SetCheck(HWND button, int state)
{
    std::lock_guard lock(m_State->mutex);
    if (Control* control = m_State->FindControl(button))
    {
        // Any value but BST_CHECKED clears the check, so the field holds one of two values. Other
        // radio buttons of the group are left alone and the dialog is not notified; CheckRadio
        // does both.
        control->check = state == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
        m_State->Changed();
    }
}

int HeadlessBackend::GetCheck(HWND button)
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->FindControl(button);
    return control != nullptr ? control->check : BST_UNCHECKED;
}

int HeadlessBackend::ComboAddString(HWND combo, const char* text)
{
    std::lock_guard lock(m_State->mutex);
    Control* control = m_State->FindControl(combo);
    if (control == nullptr || control->layout->kind != ControlKind::ComboBox)
        return CB_ERR;
    // A sorted box puts the item where its order demands, any other at the end. The caller has to
    // use the returned index and not assume that the item came last.
    const int index = control->layout->IsSorted() ? SortedInsertPosition(control->items, text)
                                                  : static_cast<int>(control->items.size());
    control->items.insert(control->items.begin() + index, text);
    // Keeps the same item selected. With A and C in the list, C selected at 1 and B inserted at 1,
    // C moves to 2 and so does the selection. With none selected, CB_ERR is -1 and stays below any
    // index.
    if (control->selection >= index)
        ++control->selection;
    m_State->Changed();
    return index;
}

void HeadlessBackend::ComboResetContent(HWND combo)
{
    std::lock_guard lock(m_State->mutex);
    if (Control* control = m_State->FindControl(combo))
    {
        control->items.clear();
        control->selection = CB_ERR;
        // An editable box's edit is emptied with its list, as Windows does.
        if (control->layout->IsEditable())
            control->text.clear();
        m_State->Changed();
    }
}

int HeadlessBackend::ComboGetCount(HWND combo)
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->FindControl(combo);
    return control != nullptr && control->layout->kind == ControlKind::ComboBox
               ? static_cast<int>(control->items.size())
               : CB_ERR;
}

bool HeadlessBackend::ComboGetItemText(HWND combo, int index, std::string& text)
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->FindControl(combo);
    // On a bad handle or index the caller's text is left as it was. A control of another kind has
    // no items, so every index fails.
    if (control == nullptr || index < 0 || index >= static_cast<int>(control->items.size()))
        return false;
    text = control->items[static_cast<size_t>(index)];
    return true;
}

int HeadlessBackend::ComboSetCurSel(HWND combo, int index)
{
    std::lock_guard lock(m_State->mutex);
    Control* control = m_State->FindControl(combo);
    if (control == nullptr || control->layout->kind != ControlKind::ComboBox)
        return CB_ERR;
    const bool inRange = index >= 0 && index < static_cast<int>(control->items.size());
    // An index outside the list, such as -1, clears the selection and returns CB_ERR. A caller
    // that clears on purpose gets the same result as one with a bad index.
    control->selection = inRange ? index : CB_ERR;
    m_State->Changed();
    return inRange ? index : CB_ERR;
}

int HeadlessBackend::ComboGetCurSel(HWND combo)
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->FindControl(combo);
    return control != nullptr ? control->selection : CB_ERR;
}

HWND HeadlessBackend::SetFocus(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    const State::Target* target = m_State->Find(window);
    if (target == nullptr)
        return nullptr;
    HWND previous = target->dialog->focus;
    // Focus is kept per dialog. Giving it to the dialog itself clears it, and the control that had
    // it before is returned in either case.
    target->dialog->focus = target->control != nullptr ? window : nullptr;
    m_State->Changed();
    return previous;
}

HWND HeadlessBackend::GetFocus(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    const State::Target* target = m_State->Find(window);
    return target != nullptr ? target->dialog->focus : nullptr;
}

HICON HeadlessBackend::LoadIcon(const IconResource& icon)
{
    // The icon's handle names its resource (a distinct handle type where STRICT types them).
    return reinterpret_cast<HICON>(const_cast<IconResource*>(&icon));
}

HICON HeadlessBackend::SetIcon(HWND window, HICON icon, bool big)
{
    std::lock_guard lock(m_State->mutex);
    Dialog* dialog = m_State->FindDialog(window);
    if (dialog == nullptr)
        return nullptr;
    // The two sizes are separate slots; setting one leaves the other. The previous icon is handed
    // back, as WM_SETICON does.
    HICON& slot = big ? dialog->bigIcon : dialog->smallIcon;
    HICON previous = slot;
    slot = icon;
    m_State->Changed();
    return previous;
}

bool HeadlessBackend::IsIconic(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->FindDialog(window);
    return dialog != nullptr && dialog->iconic;
}

RECT HeadlessBackend::GetClientRect(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    const State::Target* target = m_State->Find(window);
    if (target == nullptr)
        return RECT{0, 0, 0, 0};
    const DialogRect& rect =
        target->control != nullptr ? target->control->layout->rect : target->dialog->layout->rect;
    // Only the template's width and height go in, so the rectangle starts at 0, 0 and a control's
    // position in its dialog is left out, as befits a client area.
    const RECT pixels = DialogRectToPixels({0, 0, rect.cx, rect.cy}, kBaseUnitX, kBaseUnitY);
    return pixels;
}

HDC HeadlessBackend::BeginPaint(HWND window)
{
    // The paint context names the dialog it paints.
    std::lock_guard lock(m_State->mutex);
    const State::Target* target = m_State->Find(window);
    // A control's handle gives its dialog, so DrawIcon, which turns the value back into a handle,
    // always looks for a dialog.
    return target != nullptr ? reinterpret_cast<HDC>(target->dialog->handle) : nullptr;
}

void HeadlessBackend::EndPaint(HWND, HDC) {}

void HeadlessBackend::EraseIconBackground(HWND, HDC) {}

bool HeadlessBackend::DrawIcon(HDC dc, int x, int y, HICON icon)
{
    std::lock_guard lock(m_State->mutex);
    Dialog* dialog = m_State->FindDialog(reinterpret_cast<HWND>(dc));
    if (dialog == nullptr || icon == nullptr)
        return false;
    // Noted with its place instead of drawn; repeated paints add further entries, in order.
    dialog->drawnIcons.push_back({x, y, icon});
    m_State->Changed();
    return true;
}

int HeadlessBackend::GetSystemMetrics(int index)
{
    // Metrics other than the two icon sizes are answered with 0.
    return index == SM_CXICON || index == SM_CYICON ? kIconSize : 0;
}

// Beyond the dialog manager ----------------------------------------------------------------------

bool HeadlessBackend::SetProgressPos(HWND bar, int position)
{
    std::lock_guard lock(m_State->mutex);
    Control* control = m_State->FindControl(bar);
    if (control == nullptr || control->layout->kind != ControlKind::ProgressBar)
        return false;
    // Kept within 0 to 100, so 130 is recorded as 100 and -5 as 0. Every call adds an entry, also
    // when the position has not moved.
    control->positions.push_back(std::clamp(position, 0, 100));
    m_State->Changed();
    return true;
}

void HeadlessBackend::SetTaskbarProgress(HWND window, int percent)
{
    std::lock_guard lock(m_State->mutex);
    if (Dialog* dialog = m_State->FindDialog(window))
    {
        // Any negative value is recorded as -1, so -7 and -1 look alike, and values above 100
        // become 100. Negative stays distinct from 0 here, unlike in SetProgressPos.
        dialog->taskbar.push_back(percent < 0 ? -1 : std::min(percent, 100));
        m_State->Changed();
    }
}

bool HeadlessBackend::IsActiveWindow(HWND window)
{
    std::lock_guard lock(m_State->mutex);
    // The flag is one for the whole backend and set by SetActive; which of several dialogs is
    // asked about makes no difference.
    return m_State->FindDialog(window) != nullptr && m_State->active;
}

void HeadlessBackend::NotifyUser(HWND window, const char* title, const char* text)
{
    std::lock_guard lock(m_State->mutex);
    if (m_State->FindDialog(window) == nullptr)
        return;
    m_State->notifications.push_back({window, title, text});
    m_State->Changed();
}

bool HeadlessBackend::HexViewSetBytes(HWND view, std::span<const BYTE> chip, std::span<const BYTE> file)
{
    std::lock_guard lock(m_State->mutex);
    Control* control = m_State->FindControl(view);
    if (control == nullptr || control->layout->kind != ControlKind::HexView)
        return false;
    // Both ranges are copied, so the caller may reuse its buffers. The two may differ in length.
    control->chip.assign(chip.begin(), chip.end());
    control->file.assign(file.begin(), file.end());
    // An old address might lie beyond the new bytes, so the selection is dropped with the data it
    // referred to.
    control->selectionFirst = -1;
    control->selectionCount = 0;
    m_State->Changed();
    return true;
}

bool HeadlessBackend::HexViewSelect(HWND view, int address)
{
    std::lock_guard lock(m_State->mutex);
    Control* control = m_State->FindControl(view);
    // The limit is the length of the chip bytes, whatever that of file is: with 256 bytes, 0 to
    // 255 are accepted. The sign is tested first because a negative address would become huge when
    // cast.
    if (control == nullptr || address < 0 || static_cast<std::size_t>(address) >= control->chip.size())
        return false;
    control->selectionFirst = address;
    control->selectionCount = 1;
    m_State->Changed();
    return true;
}

bool HeadlessBackend::HexViewGetSelection(HWND view, int& first, int& count)
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->FindControl(view);
    // Without a selection first and count are left untouched, so the caller has to go by the
    // result.
    if (control == nullptr || control->selectionFirst < 0)
        return false;
    first = control->selectionFirst;
    count = control->selectionCount;
    return true;
}

bool HeadlessBackend::SetClipboardText(HWND, const char* text)
{
    std::lock_guard lock(m_State->mutex);
    // Held by the backend and not by a dialog, so the text outlasts the dialog that copied it.
    m_State->clipboard = text;
    m_State->Changed();
    return true;
}

void HeadlessBackend::OfferRecentFiles(HWND edit, const std::vector<std::string>& files)
{
    std::lock_guard lock(m_State->mutex);
    if (Control* control = m_State->FindControl(edit))
    {
        // Replaces the earlier list instead of adding to it.
        control->recent = files;
        m_State->Changed();
    }
}

// Reading what they recorded -------------------------------------------------------------------

std::vector<int> HeadlessBackend::ProgressHistory(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    return control != nullptr ? control->positions : std::vector<int>();
}

std::vector<std::string> HeadlessBackend::CaptionHistory() const
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->Current();
    // Holds the captions set later; the one from the template is found through Caption until it is
    // replaced.
    return dialog != nullptr ? dialog->captions : std::vector<std::string>();
}

std::vector<int> HeadlessBackend::TaskbarHistory() const
{
    std::lock_guard lock(m_State->mutex);
    const Dialog* dialog = m_State->Current();
    return dialog != nullptr ? dialog->taskbar : std::vector<int>();
}

void HeadlessBackend::SetActive(bool active)
{
    std::lock_guard lock(m_State->mutex);
    m_State->active = active;
}

std::vector<RecordedNotification> HeadlessBackend::Notifications() const
{
    std::lock_guard lock(m_State->mutex);
    return m_State->notifications;
}

std::vector<BYTE> HeadlessBackend::HexViewBytes(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    return control != nullptr ? control->chip : std::vector<BYTE>();
}

int HeadlessBackend::HexViewSelection(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    // -1 stands both for an unknown id and for no selection.
    return control != nullptr ? control->selectionFirst : -1;
}

std::string HeadlessBackend::ClipboardText() const
{
    std::lock_guard lock(m_State->mutex);
    return m_State->clipboard;
}

std::vector<std::string> HeadlessBackend::RecentFiles(int id) const
{
    std::lock_guard lock(m_State->mutex);
    const Control* control = m_State->CurrentControl(id);
    return control != nullptr ? control->recent : std::vector<std::string>();
}
