#include "support/PortTestSupport.h"

#include "support/EventCounter.h"

#include <chrono>
#include <stdexcept>
#include <thread>

TransferRecorder::TransferRecorder(const char* name, bool keepsReceivedBytes)
    : m_KeepsReceivedBytes(keepsReceivedBytes)
{
    Callback.Set(this, &TransferRecorder::OnCompletion, name, CLASS_PARSER);
}

bool TransferRecorder::OnCompletion(int value, INT_PTR data)
{
    Completion completion{value, data, {}};
    if (m_KeepsReceivedBytes && data != 0 && value >= 0)
        completion.bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(value) + 1);
    std::lock_guard lock(m_Mutex);
    m_Completions.push_back(completion);
    m_Changed.notify_all();
    return true;
}

bool TransferRecorder::WaitForCompletions(size_t count, int timeoutMs)
{
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_Completions.size() >= count; });
}

std::vector<Completion> TransferRecorder::Completions()
{
    std::lock_guard lock(m_Mutex);
    return m_Completions;
}

namespace
{
class SchedulerBarrier
{
public:
    SchedulerBarrier()
    {
        if (!g_System.CreateNewEvent(&m_Counter.Event) ||
            !g_System.RegisterThreadEvent(m_Counter.Event, &m_Counter.Callback, CLASS_SYSTEM, "Barrier"))
            throw std::runtime_error("the scheduler barrier cannot be registered");
    }

    void Pass()
    {
        const int calls = m_Counter.Calls();
        g_System.SetEventState(m_Counter.Event, true);
        if (!m_Counter.WaitForCalls(calls + 1))
            throw std::runtime_error("the scheduler did not serve the barrier");
    }

private:
    EventCounter m_Counter{"Barrier", CLASS_SYSTEM};
};
} // namespace

void PassSchedulerBarrier()
{
    // Made at first use, after the port registered its events at its first open.
    static SchedulerBarrier barrier;
    barrier.Pass();
}

PortSettings LineSettings(const char* handShake, const char* bitrate, const char* stopBits,
                          const char* parity)
{
    PortSettings settings;
    settings.HandShake = handShake;
    settings.Bitrate = bitrate;
    settings.ByteSize = "8";
    settings.StopBits = stopBits;
    settings.Parity = parity;
    return settings;
}

bool OpenConfiguredPort(const std::string& name, DWORD rxInterval, DWORD rxTotal, DWORD txTotal)
{
    PortSettings settings = LineSettings();
    return g_Port.OpenPort(name.c_str()) && g_Port.ConfigPort(settings) &&
           g_Port.SetTimeOuts(rxInterval, rxTotal, txTotal);
}

bool WaitForPortEntries(const DebugFileCapture& capture, const std::string& function, size_t count,
                        int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (EntriesOf(ReadTraceEntries(capture.Path()), "c_Port", function).size() >= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
