#pragma once
// Layer system/, the lowest of the system code: trace, debug file, scheduler thread and callbacks.
// Uses the platform's and the framework's public headers and the C++ standard library only.
//
// The one system object: trace facility, debug file, scheduler thread, serial port list and file access.

#include "framework/CFile.h"
#include "framework/CString.h"
#include "platform/Win32.h"
#include "system/TraceTypes.h"
#include "system/c_CallbackBase.h"

#include <atomic>
#include <mutex>

class c_System
{
public:
    static constexpr int MESSAGE_BUFFER_SIZE = 1000;
    static constexpr int LINE_BUFFER_SIZE = 8000;
    static constexpr int LONG_TEXT_LIMIT = 7200;
    static constexpr int MAX_EVENTS = 25;
    static constexpr int EVENT_NAME_SIZE = 30;
    static constexpr int NAME_SLOT_SIZE = 50;
    static constexpr int INDENT_SLOT_SIZE = 100;
    static constexpr DWORD NO_LIMIT = 0xFFFFFFFF;

    c_System();
    ~c_System();
    c_System(const c_System&) = delete;
    c_System& operator=(const c_System&) = delete;

    // Trace facility. Every member may be called from any thread.
    bool Trace(const char* text, const char* functionName, int type, int traceClass);
    bool TraceApiError(const char* text, const char* functionName, int traceClass, DWORD errorCode);
    DWORD GetElapsedTime();
    void GetTimeStamp(char* out);
    bool SetTraceClass(int index, CString name, int indentLevel, DWORD colour, CString description);
    CString GetTraceClassName(int traceClass);
    void SetMainWindow(HWND window);
    const char* BoolText(bool value) const { return value ? m_TextTrue : m_TextFalse; }

    // Debug file.
    bool OpenDebugFile(CString path, CString versionText);
    void CloseDebugFile();
    void TraceHexData(const BYTE* data, DWORD length, const char* functionName, int type, int traceClass,
                      DWORD maxShown);
    void DetectOsVersion();
    const CString& GetOsName() const { return m_OsName; }
    bool IsNT() const { return m_IsNT; }
    const CString& GetLastMessageText() const { return m_LastMessageText; }

    // Scheduler thread.
    bool CreateNewEvent(HANDLE* event);
    bool RegisterThreadEvent(HANDLE event, c_CallbackBase* callback, int traceClass, CString eventName);
    BOOL SetEventState(HANDLE event, bool set);
    BOOL CloseEvent(HANDLE event);
    static unsigned SchedulerThread(void* owner);
    bool IsSchedulerRunning() const { return m_hThread.load(std::memory_order_acquire) != nullptr; }
    bool IsSchedulerThread() const;

    // Serial port discovery.
    void EnumComPorts();
    CString ComPortList;

    // File access.
    HANDLE OpenFile(CString path, bool read);
    // As OpenFile for writing, and traced as it is, but only where nothing has the name yet: a
    // link there (even to nothing) is never followed, nothing is removed, and the open fails with
    // ERROR_FILE_EXISTS instead. So nothing that another user puts in the folder can redirect it.
    HANDLE CreateNewFile(CString path);
    void CloseFile(HANDLE* handle);
    void ReadFile(HANDLE handle, void* buffer, DWORD* count);
    bool WriteFile(HANDLE handle, const void* buffer, DWORD* count);
    DWORD GetFileSize(CString path);
    bool FileExists(CString path);
    // Replaces the file with text; false with the reason as the last error.
    bool WriteTextFile(CString path, const char* text);
    // The same replacement for bytes that may hold NULs (an image).
    bool WriteBinaryFile(CString path, const void* bytes, DWORD length);
    bool RemoveFile(CString path);
    bool GetShellFolder(int csidl, CString* path);

    // The shared message buffer, in which texts are composed before they are traced. Hold the lock
    // from composing to tracing; Trace and TraceApiError take the same (recursive) lock.
    std::unique_lock<std::recursive_mutex> LockMessageBuffer() { return std::unique_lock(m_TraceMutex); }
    char* MessageBuffer() { return m_MessageBuffer; }

private:
    bool ReplaceWholeFile(CString path, const void* bytes, DWORD length, const char* functionName);

    struct TraceTypeRow
    {
        char tag[NAME_SLOT_SIZE];
        DWORD colour;
        CString longName;
    };
    struct TraceClassRow
    {
        DWORD colour;
        CString description;
        char name[NAME_SLOT_SIZE];
        int indentLevel;
    };

    void SetTraceType(int index, const char* longName, const char* tag, DWORD colour);
    // Trace with a text that is either plain (escaped for the page) or the page's own markup.
    bool WriteTraceEntry(const char* text, const char* functionName, int type, int traceClass, bool isMarkup);
    CString ComposeDebugHead(const CString& versionText) const;
    bool CreateDebugFile(const CString& path);
    HANDLE OpenTracedFile(const CString& path, bool read, DWORD disposition);
    void RunScheduler();
    void StartScheduler();
    void StopScheduler();
    bool RegistrationRefused(const char* text, int type);

    // Trace state.
    int m_TraceClass = CLASS_SYSTEM;
    CString m_DebugFilePath = "?";
    DWORD m_TypeMask = 0xFFFFFFFF;
    DWORD m_ClassMask = 0xFFFFFFFF;
    DWORD m_TextColour = 0xFFFACD;
    DWORD m_BackgroundColour = 0x000000;
    DWORD m_LinkColour = 0x00CFFF;
    char m_MessageBuffer[MESSAGE_BUFFER_SIZE] = {};
    CString m_LastMessageText;
    char m_LineBuffer[LINE_BUFFER_SIZE] = {};
    TraceTypeRow m_TraceTypes[TRACE_TYPE_COUNT] = {};
    TraceClassRow m_TraceClasses[TRACE_CLASS_COUNT] = {};
    char m_IndentStrings[TRACE_CLASS_COUNT][INDENT_SLOT_SIZE] = {};
    std::atomic<DWORD> m_TimeBase{0};
    unsigned m_HeaderCounter = 0;
    CFile m_DebugFile;
    bool m_DebugFileOpen = false;
    const char* m_TextFalse = "N";
    const char* m_TextTrue = "Y";
    std::atomic<HWND> m_hMainWindow{nullptr};
    CString m_OsName;
    bool m_IsNT = false;
    CString m_FileMessage;
    // One entry is composed and written as a unit, and the message buffer is shared: one lock covers both.
    std::recursive_mutex m_TraceMutex;

    // Scheduler state. The event list only grows; the count is published after its entry is written.
    HANDLE m_hControlEvent = nullptr;
    std::atomic<HANDLE> m_hThread{nullptr};
    HANDLE m_hThreadObject = nullptr;
    std::atomic<bool> m_StopRequested{false};
    DWORD m_WaitTimeOut = INFINITE;
    std::atomic<DWORD> m_EventCount{0};
    HANDLE m_EventHandles[MAX_EVENTS] = {};
    c_CallbackBase* m_EventCallbacks[MAX_EVENTS] = {};
    char m_EventNames[MAX_EVENTS][EVENT_NAME_SIZE] = {};
    std::mutex m_RegisterMutex;
};

// Formats into a fixed buffer and cuts what does not fit; never overflows.
void FormatInto(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Appends to the NUL-terminated text in buffer and cuts what does not fit.
void AppendInto(char* buffer, size_t size, const char* text);
// The 13-character stamp "hh:mm:ss 'ttt" of t milliseconds (hours modulo 100) and its NUL.
void FormatTimeStamp(DWORD milliseconds, char* out);

extern c_System g_System;
