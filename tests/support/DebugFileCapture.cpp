/*
 * Ties the debug file of the global g_System to an object's life: the constructor opens it in a
 * new folder, the Finish methods close it before they read it, and the destructor deletes the
 * folder.
 */
#include "support/DebugFileCapture.h"

#include "system/c_System.h"

#include <filesystem>
#include <stdlib.h>

DebugFileCapture::DebugFileCapture()
{
    char pattern[] = "/tmp/eprom-trace-XXXXXX";
    m_Folder = mkdtemp(pattern);
    m_Path = m_Folder + "/EpromBurner-Debug.htm";
    g_System.OpenDebugFile(m_Path.c_str(), "1.0");
}

DebugFileCapture::~DebugFileCapture()
{
    g_System.CloseDebugFile();
    // With an error code a failed deletion does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
}

std::string DebugFileCapture::FinishText()
{
    g_System.CloseDebugFile();
    return ReadDebugFileText(m_Path);
}

std::vector<TraceEntry> DebugFileCapture::FinishEntries()
{
    g_System.CloseDebugFile();
    return ReadTraceEntries(m_Path);
}
