#pragma once
// What the port's users see: a callback that records every completion it is given, and a way to
// know that the scheduler has served every event that was signalled before.

#include "port/c_Port.h"
#include "support/DebugFileCapture.h"
#include "system/c_Callback.h"

#include <gtest/gtest.h>

#include <cctype>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct Completion
{
    int value = 0;
    INT_PTR data = 0;
    std::string bytes; // for a receive: the received bytes and the 0 byte behind them
};

class TransferRecorder
{
public:
    // name gives the callback its name, under the protocol's trace class.
    explicit TransferRecorder(const char* name = "Recorder", bool keepsReceivedBytes = true);

    bool OnCompletion(int value, INT_PTR data);

    // Waits (with a generous bound) until count completions have come; false when they did not.
    bool WaitForCompletions(size_t count, int timeoutMs = 10000);
    std::vector<Completion> Completions();

    c_Callback<TransferRecorder> Callback;

private:
    bool m_KeepsReceivedBytes;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<Completion> m_Completions;
};

// The dialog's line settings with the given handshake, bit rate, stop bits and parity; 8 data bits.
PortSettings LineSettings(const char* handShake = "OFF", const char* bitrate = "9600",
                          const char* stopBits = "1", const char* parity = "NONE");

// Opens g_Port on name, configures it with LineSettings() and sets the time-outs; false when a step
// fails.
bool OpenConfiguredPort(const std::string& name, DWORD rxInterval, DWORD rxTotal, DWORD txTotal);

// Returns once the scheduler has served every port event signalled before the call: the port's
// events are registered before the barrier's own, and the scheduler serves the lowest one first.
void PassSchedulerBarrier();

// Waits, re-reading the debug file, until the port has written count entries from function, or
// timeoutMs passed; for completions the scheduler serves at a moment the test cannot see.
bool WaitForPortEntries(const DebugFileCapture& capture, const std::string& function, size_t count,
                        int timeoutMs = 10000);

// Names the cases of a value-parameterized suite after their name field (letters and digits kept).
struct CaseName
{
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    }
};
