#pragma once
// In-memory window backend for the command-line program and the tests.

#include "framework/WindowBackend.h"

#include <mutex>
#include <string>
#include <vector>

struct RecordedMessageBox
{
    HWND owner;
    std::string caption;
    std::string text;
    UINT type;
};

class HeadlessBackend : public WindowBackend
{
public:
    // Records the box, writes "caption: text" to standard error and answers OK at once.
    int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) override;

    std::vector<RecordedMessageBox> MessageBoxes() const;
    void ClearMessageBoxes();

private:
    mutable std::mutex m_Mutex;
    std::vector<RecordedMessageBox> m_MessageBoxes;
};
