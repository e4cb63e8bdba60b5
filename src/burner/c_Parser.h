#pragma once
// Layer burner/: the exchange of frames with the burner. Uses the protocol (burner/protocol/),
// port/, system/, the platform's and the framework's public headers and the C++ standard library.
//
// One exchange with the burner at a time over the global port: a command frame and its answer, or
// a given number of bytes listened for. The outcome goes to the caller's result callback.

#include "platform/Win32Types.h"
#include "system/c_Callback.h"

class c_Parser
{
public:
    // The receive buffer of every exchange; one byte of it stays free for the 0 the port stores
    // behind the received bytes.
    static constexpr unsigned RECV_BUFFER_SIZE = 5000;
    static constexpr unsigned MAX_LISTEN_COUNT = RECV_BUFFER_SIZE - 1;
    static constexpr unsigned TEXT_BUFFER_SIZE = 1000;
    // Bytes of a command frame or a listened block shown in the trace.
    static constexpr DWORD HEX_SHOWN = 15;

    c_Parser();
    virtual ~c_Parser() = default;
    c_Parser(const c_Parser&) = delete;
    c_Parser& operator=(const c_Parser&) = delete;

    // Sends the first length bytes of frame, then awaits answerLength bytes. The frame must stay
    // unchanged until the result callback has run. The result callback gets
    // Execute(status, data): status 0 with the received bytes, 1 when the port refused or failed
    // the transfer (at once, on the calling thread, when it refused to start it; also when the
    // port's device went away), 2 on a time-out; data points at an empty text for 1 and 2.
    bool SendCommand(const BYTE* frame, int length, unsigned answerLength, c_CallbackBase* resultCallback);
    // Awaits count bytes (at most MAX_LISTEN_COUNT; more are cut to that) without sending.
    bool Listen(unsigned count, c_CallbackBase* resultCallback);

    // Completion handlers, called by the port on the scheduler thread; each returns true.
    bool ComandSent(int sent, INT_PTR data);
    bool GetResult(int received, INT_PTR data);
    bool AnswerRecvd(int received, INT_PTR data);

private:
    void Report(int status);
    void ReportShortTransfer(const char* timeOutText, const char* functionName);

    int m_TraceClass = CLASS_PARSER;
    c_Callback<c_Parser> m_CbComandSent;
    c_Callback<c_Parser> m_CbAnswerRecvd;
    c_Callback<c_Parser> m_CbGetResult;
    c_CallbackBase* m_pResultCallback = nullptr;
    unsigned m_ExpectedCount = 0;
    BYTE m_RecvBuffer[RECV_BUFFER_SIZE] = {};
    char m_TextBuffer[TEXT_BUFFER_SIZE] = {};
    int m_SendCount = 0;
};

extern c_Parser g_Parser;
