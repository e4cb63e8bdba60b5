#include "programs/StatusPrinter.h"

#include <cerrno>

namespace
{
// "Sending command...", "Reading data  25%", "Burning data  50%": the action goes on.
bool IsProgress(const std::string& text)
{
    return text.ends_with("%") || text.ends_with("...");
}
} // namespace

void StatusPrinter::Show(const std::string& text)
{
    std::lock_guard lock(m_Mutex);
    errno = 0;
    switch (m_Mode)
    {
    case Mode::Lines:
        if (m_HoldLast)
        {
            PrintHeld();
            m_Held = text;
            break;
        }
        std::fprintf(m_Stream, "%s\n", text.c_str());
        break;
    case Mode::OneLine:
        // A block's own result between two progress texts is not worth a line.
        m_Last.clear();
        if (!IsProgress(text))
        {
            m_Last = text;
            if (text.empty())
                ClearLine();
            break;
        }
        ClearLine();
        std::fputs(text.c_str(), m_Stream);
        m_LineLength = text.size();
        break;
    case Mode::Quiet:
        m_Last = text;
        break;
    }
    Flush();
}

void StatusPrinter::PrintLine(const std::string& line)
{
    std::lock_guard lock(m_Mutex);
    errno = 0;
    std::fprintf(m_Stream, "%s\n", line.c_str());
    Flush();
}

void StatusPrinter::HoldLastText()
{
    std::lock_guard lock(m_Mutex);
    m_HoldLast = true;
}

void StatusPrinter::TakeBackLastText()
{
    std::lock_guard lock(m_Mutex);
    m_Held.reset();
    m_Last.clear();
}

void StatusPrinter::ActionEnded()
{
    std::lock_guard lock(m_Mutex);
    errno = 0;
    if (m_Mode == Mode::Lines)
    {
        PrintHeld();
        Flush();
        return;
    }
    if (m_Mode != Mode::OneLine)
        return;
    ClearLine();
    if (!m_Last.empty())
        std::fprintf(m_Stream, "%s\n", m_Last.c_str());
    m_Last.clear();
    Flush();
}

void StatusPrinter::RunEnded()
{
    std::lock_guard lock(m_Mutex);
    if (m_Mode != Mode::Quiet || m_Last.empty())
        return;
    errno = 0;
    std::fprintf(m_Stream, "%s\n", m_Last.c_str());
    m_Last.clear();
    Flush();
}

void StatusPrinter::PrintHeld()
{
    if (m_Held)
        std::fprintf(m_Stream, "%s\n", m_Held->c_str());
    m_Held.reset();
}

void StatusPrinter::ClearLine()
{
    if (m_LineLength == 0)
        return;
    // Back to the line's start and erase it, so that a shorter text leaves nothing behind.
    if (m_Erase == LineErase::Escape)
        std::fputs("\r\033[K", m_Stream);
    else
        std::fprintf(m_Stream, "\r%*s\r", static_cast<int>(m_LineLength), "");
    m_LineLength = 0;
}

// Each write starts with errno cleared, so that a failure is told by the call that failed.
void StatusPrinter::Flush()
{
    if (std::fflush(m_Stream) == 0 && std::ferror(m_Stream) == 0)
        return;
    if (m_WriteError != 0)
        return;
    m_WriteError = errno != 0 ? errno : EIO;
    m_OnWriteFailure();
}

int StatusPrinter::WriteError() const
{
    std::lock_guard lock(m_Mutex);
    return m_WriteError;
}
