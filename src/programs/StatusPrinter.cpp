#include "programs/StatusPrinter.h"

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
    switch (m_Mode)
    {
    case Mode::Lines:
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
    std::fflush(m_Stream);
}

void StatusPrinter::ActionEnded()
{
    std::lock_guard lock(m_Mutex);
    if (m_Mode != Mode::OneLine)
        return;
    ClearLine();
    if (!m_Last.empty())
        std::fprintf(m_Stream, "%s\n", m_Last.c_str());
    m_Last.clear();
    std::fflush(m_Stream);
}

void StatusPrinter::RunEnded()
{
    std::lock_guard lock(m_Mutex);
    if (m_Mode != Mode::Quiet || m_Last.empty())
        return;
    std::fprintf(m_Stream, "%s\n", m_Last.c_str());
    m_Last.clear();
    std::fflush(m_Stream);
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
