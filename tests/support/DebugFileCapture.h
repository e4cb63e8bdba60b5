#pragma once
// Opens the debug file in a fresh temporary folder for the life of a test and reads back what was traced.

#include "support/DebugFileReader.h"

#include <string>
#include <vector>

class DebugFileCapture
{
public:
    DebugFileCapture();
    ~DebugFileCapture();
    DebugFileCapture(const DebugFileCapture&) = delete;
    DebugFileCapture& operator=(const DebugFileCapture&) = delete;

    const std::string& Path() const { return m_Path; }
    // Each closes the debug file first.
    std::string FinishText();
    std::vector<TraceEntry> FinishEntries();

private:
    std::string m_Folder;
    std::string m_Path;
};
