/*
 * Runs one exchange at a time over the global port as a chain of completions. SendCommand starts
 * the send, ComandSent starts the receive once the whole frame is out, and GetResult hands the
 * answer to the caller's callback; Listen skips the send and ends in AnswerRecvd. The steps share
 * the expected count, the receive buffer and the callback pointer without a lock, so a new
 * exchange must wait until the result callback of the last one has been called.
 */
#include "burner/c_Parser.h"

#include "burner/protocol/ResultCodes.h"
#include "port/c_Port.h"

#include <algorithm>

namespace
{
// What a failed exchange hands on instead of received bytes.
const char NO_DATA[] = "";
} // namespace

c_Parser::c_Parser()
{
    m_CbComandSent.Set(this, &c_Parser::ComandSent, "ComandSent", m_TraceClass);
    m_CbAnswerRecvd.Set(this, &c_Parser::AnswerRecvd, "AnswerRecvd", m_TraceClass);
    m_CbGetResult.Set(this, &c_Parser::GetResult, "GetResult", m_TraceClass);
}

bool c_Parser::SendCommand(const BYTE* frame, int length, unsigned answerLength,
                           c_CallbackBase* resultCallback)
{
    // The answer is received into the fixed buffer, behind which the port stores a 0 byte.
    m_ExpectedCount = std::min(answerLength, MAX_LISTEN_COUNT);
    // These members must be set before SendBlock, because ComandSent reads them on the scheduler
    // thread.
    m_SendCount = length;
    m_pResultCallback = resultCallback;
    g_System.TraceHexData(frame, static_cast<DWORD>(length), "SendCommand", TRACE_COMMAND, m_TraceClass,
                          HEX_SHOWN);
    // Once the send is started its completion may already run on the scheduler thread: nothing of
    // this exchange may be touched here afterwards.
    if (!g_Port.SendBlock(length, frame, &m_CbComandSent, false))
    {
        // The callback runs before false is returned, so a caller hears of a refused start twice
        // and should act on one of them.
        Report(EXCHANGE_FAILED);
        return false;
    }
    return true;
}

bool c_Parser::ComandSent(int sent, INT_PTR)
{
    if (sent != m_SendCount)
    {
        ReportShortTransfer(" ########### Send TimeOut", "ComandSent");
        return true;
    }
    // The receive starts only now, from the send's completion; a refusal can reach the caller
    // through the callback alone, since SendCommand's own result tells of the send.
    if (!g_Port.RecvBlock(static_cast<int>(m_ExpectedCount), m_RecvBuffer, &m_CbGetResult))
    {
        Report(EXCHANGE_FAILED);
    }
    return true;
}

bool c_Parser::GetResult(int received, INT_PTR data)
{
    // Unlike in AnswerRecvd, only zero bytes count as a time-out here: an answer shorter than
    // m_ExpectedCount is passed on with EXCHANGE_OK.
    if (received == 0)
    {
        ReportShortTransfer(" ########### Receive TimeOut", "GetResult");
        return true;
    }
    g_System.TraceHexData(reinterpret_cast<const BYTE*>(data), static_cast<DWORD>(received), "GetResult",
                          TRACE_ANSWER, m_TraceClass, c_System::NO_LIMIT);
    // No member is used after this call, so the callback can set up the next exchange without this
    // handler disturbing it.
    m_pResultCallback->Execute(EXCHANGE_OK, data);
    return true;
}

bool c_Parser::Listen(unsigned count, c_CallbackBase* resultCallback)
{
    FormatInto(m_TextBuffer, sizeof m_TextBuffer, "Listen : %d characters requested",
               static_cast<int>(count));
    g_System.Trace(m_TextBuffer, "Listen", TRACE_OUTPUT, m_TraceClass);
    m_pResultCallback = resultCallback;
    // A request for 6000 bytes is cut to 4999, and AnswerRecvd then checks against 4999, not 6000.
    m_ExpectedCount = std::min(count, MAX_LISTEN_COUNT);
    if (!g_Port.RecvBlock(static_cast<int>(m_ExpectedCount), m_RecvBuffer, &m_CbAnswerRecvd))
    {
        Report(EXCHANGE_FAILED);
        return false;
    }
    return true;
}

bool c_Parser::AnswerRecvd(int received, INT_PTR data)
{
    if (static_cast<unsigned>(received) != m_ExpectedCount)
    {
        ReportShortTransfer(" ########### Receive TimeOut", "AnswerRecvd");
        return true;
    }
    FormatInto(m_TextBuffer, sizeof m_TextBuffer, "Received %u Bytes", static_cast<unsigned>(received));
    g_System.Trace(m_TextBuffer, "AnswerRecvd", TRACE_ANSWER, m_TraceClass);
    g_System.TraceHexData(reinterpret_cast<const BYTE*>(data), static_cast<DWORD>(received), "AnswerRecvd",
                          TRACE_ANSWER, m_TraceClass, HEX_SHOWN);
    m_pResultCallback->Execute(EXCHANGE_OK, data);
    return true;
}

// A transfer that ended short ran out of time, unless the port's device went away meanwhile.
void c_Parser::ReportShortTransfer(const char* timeOutText, const char* functionName)
{
    if (g_Port.IsDeviceLost())
    {
        Report(EXCHANGE_FAILED);
        return;
    }
    g_System.Trace(timeOutText, functionName, TRACE_BURNER_ERROR, m_TraceClass);
    Report(EXCHANGE_TIMEOUT);
}

void c_Parser::Report(int status)
{
    // The callback is used without a null check, so each exchange needs one. NO_DATA is static, so
    // the pointer stays valid after the call.
    m_pResultCallback->Execute(status, reinterpret_cast<INT_PTR>(NO_DATA));
}
