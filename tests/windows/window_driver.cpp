// Drives eprom-burner.exe under Wine as a user does, from outside its process: the keyboard
// through SendInput, what the window shows read from its controls. It starts the program (whose
// settings choose the port, the type and the file), starts a save of socket "Master" by keyboard
// (answering Yes to the question before it replaces the file), sees its progress, closes the window during it
// and answers the question with No, then closes it again and answers Yes: the program must then end within
// three seconds.
//
// Usage: window_driver PROGRAM.exe   (the program's folder holds its settings file)
// Prints a line for each step ("ok: ..." or "FAILED: ...") and ends with 0 when all passed.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The ids of the main dialog (app/Resource.h); the driver stands outside the program.
constexpr int ID_FILE = 1079;
constexpr int ID_MASTER_SAVE = 1082;
constexpr int ID_MASTER_COMPARE = 1084;
constexpr int ID_START = 3;
constexpr int ID_STATUS = 1088;
constexpr int ID_MESSAGE_BOX_TEXT = 0xFFFF;
constexpr const char* CAPTION = "Dravik Eprom Burner by Vantrix";
constexpr const char* STOP_QUESTION = "An action is running. Stop it and close the program?";

constexpr auto BOUND = std::chrono::seconds(30);
constexpr auto CLOSE_BOUND = std::chrono::seconds(3);

int failures = 0;

void Check(bool passed, const std::string& what)
{
    std::printf("%s: %s\n", passed ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!passed)
        ++failures;
}

// Between two looks at another process's window there is nothing to wait on but time.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = BOUND)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Where a screenshot may be taken: with WINDOW_DRIVER_PAUSE_MS set, the driver waits that long.
void Pause(const char* name)
{
    const char* pause = std::getenv("WINDOW_DRIVER_PAUSE_MS");
    if (pause == nullptr)
        return;
    std::printf("at: %s\n", name);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause)));
}

std::string TextOf(HWND window)
{
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The key pressed and let go, with the modifier held around it (0: none).
void PressKey(WORD key, WORD modifier = 0)
{
    std::vector<INPUT> inputs;
    const auto add = [&inputs](WORD virtualKey, DWORD flags)
    {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    if (modifier != 0)
        add(modifier, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    if (modifier != 0)
        add(modifier, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

class Program
{
public:
    explicit Program(const char* path)
    {
        std::string commandLine = std::string("\"") + path + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessA(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &m_Process))
            return;
        WaitForInputIdle(m_Process.hProcess, 30000);
        WaitUntil([this] { return (m_Dialog = FindDialog()) != nullptr; });
    }

    ~Program()
    {
        if (m_Process.hProcess == nullptr)
            return;
        // A program that did not end as it should is not left behind.
        if (WaitForSingleObject(m_Process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_Process.hProcess, 1);
        CloseHandle(m_Process.hThread);
        CloseHandle(m_Process.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    HWND Dialog() const { return m_Dialog; }
    HWND Control(int id) const { return GetDlgItem(m_Dialog, id); }
    HWND Focus() const
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GuiThread(), &info) ? info.hwndFocus : nullptr;
    }
    bool Checked(int id) const { return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::string Status() const { return TextOf(Control(ID_STATUS)); }
    bool Ended(std::chrono::milliseconds bound) const
    {
        return WaitForSingleObject(m_Process.hProcess, static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0;
    }

    // The message box that the dialog owns; null while there is none.
    HWND QuestionBox() const
    {
        struct Search
        {
            HWND owner;
            HWND found;
        } search = {m_Dialog, nullptr};
        EnumThreadWindows(
            GuiThread(),
            [](HWND window, LPARAM data) -> BOOL
            {
                auto* search = reinterpret_cast<Search*>(data);
                if (GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window))
                    search->found = window;
                return search->found == nullptr ? TRUE : FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    bool Activate() const
    {
        SetForegroundWindow(m_Dialog);
        return WaitUntil([this] { return GetForegroundWindow() == m_Dialog; });
    }

private:
    DWORD GuiThread() const { return GetWindowThreadProcessId(m_Dialog, nullptr); }

    HWND FindDialog() const
    {
        struct Search
        {
            DWORD process;
            HWND found;
        } search = {m_Process.dwProcessId, nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL
            {
                auto* search = reinterpret_cast<Search*>(data);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process == search->process && IsWindowVisible(window) && TextOf(window) == CAPTION)
                    search->found = window;
                return search->found == nullptr ? TRUE : FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    PROCESS_INFORMATION m_Process = {};
    HWND m_Dialog = nullptr;
};

// The percent of "Reading data  N%"; -1 for any other text.
int ReadingPercent(const std::string& status)
{
    const std::string prefix = "Reading data  ";
    if (status.rfind(prefix, 0) != 0 || status.back() != '%')
        return -1;
    return std::atoi(status.c_str() + prefix.size());
}

bool IsDefaultButton(HWND box, int id)
{
    return (GetWindowLongA(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// Closes the window by the key (with the modifier) and checks the question that it asks.
HWND AskToClose(const Program& program, WORD key, WORD modifier, const char* way)
{
    PressKey(key, modifier);
    HWND box = nullptr;
    Check(WaitUntil([&] { return (box = program.QuestionBox()) != nullptr; }),
          std::string(way) + " asks first");
    if (box == nullptr)
        return nullptr;
    char text[256] = "";
    GetDlgItemTextA(box, ID_MESSAGE_BOX_TEXT, text, sizeof text);
    Check(text == std::string(STOP_QUESTION) && TextOf(box) == CAPTION,
          std::string("the question, with the window's caption: \"") + text + "\"");
    Check(GetDlgItem(box, IDYES) != nullptr && GetDlgItem(box, IDNO) != nullptr &&
              !IsDefaultButton(box, IDYES) && IsDefaultButton(box, IDNO),
          "Yes and No, No the default");
    WaitUntil([box] { return GetForegroundWindow() == box; });
    return box;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: window_driver PROGRAM.exe\n");
        return 64;
    }
    Program program(argv[1]);
    Check(program.Dialog() != nullptr, "the window is shown");
    if (program.Dialog() == nullptr)
        return 1;
    Check(program.Activate(), "the window is the foreground window");
    Check(program.Focus() == program.Control(ID_FILE), "the file field has the focus");

    // Tab into the actions, Space checks the first, the arrow keys move inside the group.
    PressKey(VK_TAB);
    Check(WaitUntil([&] { return program.Focus() == program.Control(ID_MASTER_SAVE); }),
          "Tab goes from the file field to the first action");
    PressKey(VK_SPACE);
    Check(WaitUntil([&] { return program.Checked(ID_MASTER_SAVE); }), "Space checks it");
    PressKey(VK_DOWN);
    Check(WaitUntil([&] { return program.Checked(ID_MASTER_COMPARE); }) &&
              program.Focus() == program.Control(ID_MASTER_COMPARE),
          "Down moves to the next action and checks it");
    PressKey(VK_UP);
    Check(WaitUntil([&] { return program.Checked(ID_MASTER_SAVE); }) &&
              program.Focus() == program.Control(ID_MASTER_SAVE),
          "Up moves back to the first action, not out of the group");

    // Enter presses Start, the default button; the file exists, and Yes lets the save replace it.
    PressKey(VK_RETURN);
    HWND replace = nullptr;
    Check(WaitUntil([&] { return (replace = program.QuestionBox()) != nullptr; }),
          "a save onto a file that exists asks first");
    if (replace != nullptr)
    {
        char text[512] = "";
        GetDlgItemTextA(replace, ID_MESSAGE_BOX_TEXT, text, sizeof text);
        Check(std::string(text).ends_with(" exists. Replace it?") && IsDefaultButton(replace, IDNO),
              std::string("the replace question, No the default: \"") + text + "\"");
        WaitUntil([replace] { return GetForegroundWindow() == replace; });
        PressKey('Y');
    }
    Check(WaitUntil([&] { return ReadingPercent(program.Status()) >= 0; }), "Yes starts the save");
    Check(!IsWindowEnabled(program.Control(ID_START)), "Start is disabled while the save runs");
    const int before = ReadingPercent(program.Status());
    Check(WaitUntil([&] { return ReadingPercent(program.Status()) > before; }),
          "the status line shows the progress: " + program.Status());
    Pause("progress");

    // Escape, answered No: the save goes on.
    if (HWND box = AskToClose(program, VK_ESCAPE, 0, "Escape"))
    {
        Pause("question");
        PressKey(VK_RETURN);
        Check(WaitUntil([&] { return !IsWindow(box); }), "Enter answers No");
        const int atNo = ReadingPercent(program.Status());
        Check(IsWindow(program.Dialog()) &&
                  WaitUntil([&] { return ReadingPercent(program.Status()) > atNo; }),
              "after No the window stays and the save goes on: " + program.Status());
    }

    // Alt+F4, the close box's way, answered Yes: the save is stopped and the window closes.
    if (AskToClose(program, VK_F4, VK_MENU, "Alt+F4") != nullptr)
    {
        PressKey('Y');
        const auto answered = std::chrono::steady_clock::now();
        const bool ended = program.Ended(CLOSE_BOUND);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - answered);
        Check(ended,
              "after Yes the program ends within three seconds (" + std::to_string(elapsed.count()) + " ms)");
    }
    std::printf("window_driver: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
