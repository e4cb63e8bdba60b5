#include "framework/headless/HeadlessBackend.h"

#include "framework/WindowFunctions.h"

#include <cstdio>

int HeadlessBackend::ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    {
        std::lock_guard lock(m_Mutex);
        m_MessageBoxes.push_back({owner, caption, text, type});
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return IDOK;
}

std::vector<RecordedMessageBox> HeadlessBackend::MessageBoxes() const
{
    std::lock_guard lock(m_Mutex);
    return m_MessageBoxes;
}

void HeadlessBackend::ClearMessageBoxes()
{
    std::lock_guard lock(m_Mutex);
    m_MessageBoxes.clear();
}
