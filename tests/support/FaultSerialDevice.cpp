/*
 * Plays a serial port whose answers a test scripts. A FaultSerialDevice registers a
 * FaultSerialLine under a name; when the serial layer opens that name, the installed factory
 * returns a FaultSerialHandle on the same line. Reads, writes and event waits become pending
 * operations, which the line's worker thread completes from the script queues once their steps are
 * due. The line's Mutex guards what the handle, the worker and the test share, and its condition
 * variable wakes both the worker and a test that waits for an operation. The device must exist
 * before its name is opened.
 */
#include "support/FaultSerialDevice.h"
#include "support/UpperCase.h"

#include "platform/Errors.h"
#include "platform/posix/KernelObject.h"
#include "platform/posix/serial/OverlappedCompletion.h"
#include "platform/posix/serial/SerialDevice.h"
#include "platform/posix/serial/SerialPortObject.h"
#include "platform/posix/serial/TermiosSettings.h"
#include "platform/posix/serial/TransferTimeouts.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace
{
// A scripted step with the time at which the test gave it, which DueTime needs.
template <class Step> struct Given
{
    Step Value;
    SerialClock::time_point At;
};

// One asynchronous request of the port. Reads and writes use Buffer and Count, an event wait uses
// EventMask. The pointers are the caller's and must stay valid until the operation completes.
struct Operation
{
    OVERLAPPED* Overlapped;
    unsigned char* Buffer;
    DWORD Count;
    SerialClock::time_point Started;
    DWORD* EventMask;
};

// How GetOverlappedResult answers for an operation that completed.
struct ResultRule
{
    // Lets an operation complete normally and its result query fail all the same.
    DWORD Error = ERROR_SUCCESS;
    bool DeliversCount = true;
};

// Zeroed fields count as settings too: they mean no parity and one stop bit.
DCB DefaultState()
{
    DCB state{};
    state.DCBlength = sizeof(DCB);
    state.BaudRate = CBR_9600;
    state.fBinary = 1;
    state.fDtrControl = DTR_CONTROL_ENABLE;
    state.fRtsControl = RTS_CONTROL_ENABLE;
    state.fTXContinueOnXoff = 1;
    state.XonLim = 2048;
    state.XoffLim = 512;
    state.ByteSize = 8;
    state.XonChar = 17;
    state.XoffChar = 19;
    return state;
}

// Sets the last error and returns FALSE in one expression. Also used with ERROR_IO_PENDING, where
// FALSE means that the operation has begun.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The delay counts from whichever came later, the operation or its step. For an operation started
// at 100 ms and a delay of 50 ms, a step given at 20 ms is due at 150 ms, one given at 300 ms at
// 350 ms.
SerialClock::time_point DueTime(const Operation& operation, SerialClock::time_point given, DWORD delayMs)
{
    return std::max(operation.Started, given) + std::chrono::milliseconds(delayMs);
}
} // namespace

// The scripted line: its script, what the port did to it, and the operations pending on it. One
// worker thread completes the operations when their steps are due.
class FaultSerialLine
{
public:
    FaultSerialLine() : m_Worker([this] { Run(); }) {}
    ~FaultSerialLine()
    {
        {
            // Set under the mutex, so that the worker cannot miss it between its check of m_Stop
            // and its wait.
            std::lock_guard lock(Mutex);
            m_Stop = true;
        }
        Changed.notify_all();
        m_Worker.join();
    }

    // Call under Mutex after every change.
    void Notify() { Changed.notify_all(); }

    // Tells whether this call has to fail, and uses up one failure if so. Call under Mutex. With a
    // count of 2 the next two calls fail and the third passes; the largest unsigned value is never
    // counted down and fails the call for good.
    bool ConsumeFailure(SerialCall call, DWORD& error)
    {
        auto found = Failures.find(call);
        if (found == Failures.end() || found->second.second == 0)
            return false;
        error = found->second.first;
        if (found->second.second != std::numeric_limits<unsigned>::max())
            --found->second.second;
        return true;
    }

    // Call under Mutex with a pending operation. Because the lock is held throughout, a caller
    // woken by the completion can neither look up the rule nor start its next operation until the
    // rule is stored and the slot is empty.
    void Complete(std::optional<Operation>& operation, DWORD error, DWORD count, ResultRule rule)
    {
        Results[operation->Overlapped] = rule;
        CompleteOverlapped(*operation->Overlapped, error, count);
        operation.reset();
        Notify();
    }

    void AbortRead() { AbortIfPending(PendingRead); }
    void AbortWrite() { AbortIfPending(PendingWrite); }
    void AbortWait() { AbortIfPending(PendingWait); }

    std::mutex Mutex;
    std::condition_variable Changed;

    // Steps wait here, in the order given, until an operation of their kind takes the front one.
    std::deque<Given<ScriptedRead>> ReadSteps;
    std::deque<Given<ScriptedWrite>> WriteSteps;
    std::deque<Given<ScriptedLineEvent>> LineSteps;
    // For each call, the error to report and how many failures are left.
    std::map<SerialCall, std::pair<DWORD, unsigned>> Failures;
    bool WritesHeld = false;
    DWORD ModemStatus = 0;

    std::vector<SerialRequest> ReadLog;
    std::vector<SerialRequest> WriteLog;
    std::string Written;
    std::vector<DWORD> PurgeLog;
    DCB State = DefaultState();
    COMMTIMEOUTS Timeouts{};
    DWORD EventMask = 0;
    DWORD InQueueRequest = 0;
    DWORD OutQueueRequest = 0;

    // Error flags gather here until ClearError reports and clears them; Status holds only the
    // latest line event's values.
    DWORD Errors = 0;
    COMSTAT Status{};
    bool IsOpen = false;

    std::optional<Operation> PendingRead;
    std::optional<Operation> PendingWrite;
    std::optional<Operation> PendingWait;
    // Keyed by the address of the caller's OVERLAPPED; Begin drops the entry when that structure
    // is used again.
    std::map<OVERLAPPED*, ResultRule> Results;

    // Needs a pending wait. The mask and the line status are written before the completion, so
    // that they are there when the caller wakes.
    void CompleteLineEvent(const ScriptedLineEvent& step)
    {
        *PendingWait->EventMask = step.Mask;
        Errors |= step.Errors;
        Status = COMSTAT{};
        Status.cbInQue = step.InQueue;
        Status.cbOutQue = step.OutQueue;
        Status.fCtsHold = (step.HoldFlags & HoldCts) != 0;
        Status.fXoffHold = (step.HoldFlags & HoldXoffReceived) != 0;
        Status.fXoffSent = (step.HoldFlags & HoldXoffSent) != 0;
        Status.fTxim = (step.HoldFlags & HoldTxim) != 0;
        Complete(PendingWait, ERROR_SUCCESS, 0, {step.ResultError, true});
    }

private:
    // Ends the operation with ERROR_OPERATION_ABORTED and no bytes; without one it does nothing.
    void AbortIfPending(std::optional<Operation>& operation)
    {
        if (operation)
            Complete(operation, ERROR_OPERATION_ABORTED, 0, {});
    }

    void CompleteRead(const ScriptedRead& step)
    {
        // One step serves one read. If it holds 10 bytes and the read asks for 4, the read gets 4
        // and the other 6 are dropped, not kept for the next read.
        const auto count = std::min<std::size_t>(step.Data.size(), PendingRead->Count);
        std::memcpy(PendingRead->Buffer, step.Data.data(), count);
        Complete(PendingRead, step.Error, static_cast<DWORD>(count), {step.ResultError, true});
    }

    void CompleteWrite(const ScriptedWrite& step)
    {
        // Only the bytes that the step accepts reach Written, so a short write shows there as
        // short.
        const DWORD count = std::min(step.Count, PendingWrite->Count);
        Written.append(reinterpret_cast<const char*>(PendingWrite->Buffer), count);
        Complete(PendingWrite, step.Error, count, {step.ResultError, step.DeliversCount});
    }

    // Completes what is due at now; returns when the next step falls due (none: nothing is).
    std::optional<SerialClock::time_point> CompleteDue(SerialClock::time_point now)
    {
        std::optional<SerialClock::time_point> next;
        // Looks at one kind of operation and the front step of its queue. A step without an
        // operation stays queued, and an operation whose step is not yet due stays pending.
        auto consider = [&](auto& operation, auto& steps, auto complete)
        {
            if (!operation)
                return;
            if (steps.empty())
            {
                // Only writes go on without a script: they complete with a default step unless
                // they are held. An unscripted read or event wait stays pending until a step, an
                // abort or, for the wait, a new mask ends it.
                if (&operation == &PendingWrite && !WritesHeld)
                    CompleteWrite(ScriptedWrite{});
                return;
            }
            const auto due = DueTime(*operation, steps.front().At, steps.front().Value.DelayMs);
            if (due > now)
            {
                // Keeps the earliest due time of the three kinds, so that the worker wakes for
                // whichever comes first.
                next = next ? std::min(*next, due) : due;
                return;
            }
            // Copied, because pop_front destroys the queued step.
            const auto step = steps.front().Value;
            steps.pop_front();
            (this->*complete)(step);
        };
        consider(PendingRead, ReadSteps, &FaultSerialLine::CompleteRead);
        consider(PendingWrite, WriteSteps, &FaultSerialLine::CompleteWrite);
        consider(PendingWait, LineSteps, &FaultSerialLine::CompleteLineEvent);
        return next;
    }

    // The worker holds the mutex except while it waits, so no change slips in between CompleteDue
    // and the wait. Each wake-up looks at everything afresh, which makes an early or spurious one
    // harmless.
    void Run()
    {
        std::unique_lock lock(Mutex);
        while (!m_Stop)
        {
            const auto next = CompleteDue(SerialClock::now());
            if (next)
                Changed.wait_until(lock, *next);
            else
                Changed.wait(lock);
        }
    }

    bool m_Stop = false;
    // Declared last: the thread starts in the constructor and uses the other members at once, so
    // they must be built before it.
    std::thread m_Worker;
};

namespace
{
std::mutex registryMutex;

// The map is never freed, so it can still be used while static objects are destroyed. Its weak
// pointers do not keep a line alive.
std::map<std::string, std::weak_ptr<FaultSerialLine>>& Registered()
{
    static auto* registered = new std::map<std::string, std::weak_ptr<FaultSerialLine>>;
    return *registered;
}

// The handle of an opened fault line; the line itself outlives reopening.
class FaultSerialHandle : public SerialPortObject
{
public:
    // Shares ownership, so the line outlives its FaultSerialDevice while a handle is open.
    explicit FaultSerialHandle(std::shared_ptr<FaultSerialLine> line) : m_Line(std::move(line)) {}

    void Close() override
    {
        // The aborts and the release of the line happen under one lock, so the next opener finds
        // no operation left over. Script, logs and settings stay as they are.
        std::lock_guard lock(m_Line->Mutex);
        m_Line->AbortRead();
        m_Line->AbortWrite();
        m_Line->AbortWait();
        m_Line->IsOpen = false;
        m_Line->Notify();
    }

    BOOL Read(void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped) override
    {
        return Start(SerialCall::ReadFile, m_Line->PendingRead, m_Line->ReadLog, buffer, count, done,
                     overlapped);
    }

    BOOL Write(const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped) override
    {
        return Start(SerialCall::WriteFile, m_Line->PendingWrite, m_Line->WriteLog, buffer, count, done,
                     overlapped);
    }

    BOOL GetState(DCB& state) override
    {
        return Guarded(SerialCall::GetCommConfig, [&] { state = m_Line->State; });
    }

    BOOL SetState(const DCB& state) override
    {
        // Checked ahead of the scripted failure, so a rejected state does not use one up.
        const DWORD check = CheckState(state);
        if (check != ERROR_SUCCESS)
            return Fail(check);
        return Guarded(SerialCall::SetCommConfig, [&] { m_Line->State = state; });
    }

    BOOL Setup(DWORD inQueue, DWORD outQueue) override
    {
        return Guarded(SerialCall::SetupComm,
                       [&]
                       {
                           m_Line->InQueueRequest = inQueue;
                           m_Line->OutQueueRequest = outQueue;
                       });
    }

    BOOL SetTimeouts(const COMMTIMEOUTS& timeouts) override
    {
        return Guarded(SerialCall::SetCommTimeouts, [&] { m_Line->Timeouts = timeouts; });
    }

    BOOL GetTimeouts(COMMTIMEOUTS& timeouts) override
    {
        // Does not go through Guarded: this call has no scripted failure.
        std::lock_guard lock(m_Line->Mutex);
        timeouts = m_Line->Timeouts;
        return TRUE;
    }

    BOOL SetMask(DWORD eventMask) override
    {
        return Guarded(SerialCall::SetCommMask,
                       [&]
                       {
                           m_Line->EventMask = eventMask;
                           // A new mask ends a pending wait successfully with an event mask of 0,
                           // as SetCommMask does on Windows.
                           if (m_Line->PendingWait)
                           {
                               *m_Line->PendingWait->EventMask = 0;
                               m_Line->Complete(m_Line->PendingWait, ERROR_SUCCESS, 0, {});
                           }
                       });
    }

    // Takes one wait at a time. If the front step is marked AtOnce, the wait completes inside this
    // call, whatever its delay, and returns TRUE; otherwise the worker completes it later.
    BOOL WaitEvent(DWORD* eventMask, OVERLAPPED* overlapped) override
    {
        std::lock_guard lock(m_Line->Mutex);
        DWORD error;
        if (m_Line->ConsumeFailure(SerialCall::WaitCommEvent, error))
            return Fail(error);
        if (m_Line->PendingWait)
            return Fail(ERROR_INVALID_PARAMETER);
        *eventMask = 0;
        // Begin comes first because CompleteLineEvent fills the pending wait. The worker cannot
        // take the step in between, as the mutex is held.
        Begin(m_Line->PendingWait, overlapped, nullptr, 0, eventMask);
        auto& steps = m_Line->LineSteps;
        if (!steps.empty() && steps.front().Value.AtOnce)
        {
            const auto step = steps.front().Value;
            steps.pop_front();
            m_Line->CompleteLineEvent(step);
            return TRUE;
        }
        return Fail(ERROR_IO_PENDING);
    }

    BOOL GetModemStatus(DWORD& status) override
    {
        return Guarded(SerialCall::GetCommModemStatus, [&] { status = m_Line->ModemStatus; });
    }

    BOOL ClearError(DWORD* errors, COMSTAT* status) override
    {
        return Guarded(SerialCall::ClearCommError,
                       [&]
                       {
                           if (errors != nullptr)
                               *errors = m_Line->Errors;
                           // Cleared even when the caller passes no pointer for the errors.
                           m_Line->Errors = 0;
                           if (status != nullptr)
                               *status = m_Line->Status;
                       });
    }

    BOOL Purge(DWORD flags) override
    {
        return Guarded(SerialCall::PurgeComm,
                       [&]
                       {
                           // Each purge that is not made to fail is logged with its flags, but
                           // only the two abort flags have an effect here.
                           m_Line->PurgeLog.push_back(flags);
                           if (flags & PURGE_TXABORT)
                               m_Line->AbortWrite();
                           if (flags & PURGE_RXABORT)
                               m_Line->AbortRead();
                       });
    }

    BOOL OverlappedResult(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) override
    {
        ResultRule rule;
        {
            // The lock covers only the lookup. ResultOfOverlapped may wait for the completion, and
            // the worker needs the mutex to bring it about.
            std::lock_guard lock(m_Line->Mutex);
            DWORD error;
            if (m_Line->ConsumeFailure(SerialCall::GetOverlappedResult, error))
                return Fail(error);
            const auto found = m_Line->Results.find(overlapped);
            if (found != m_Line->Results.end())
                rule = found->second;
        }
        // A failure of the operation itself comes first; the rule's error counts only when the
        // operation succeeded.
        if (!ResultOfOverlapped(*overlapped, rule.DeliversCount ? transferred : nullptr, wait))
            return FALSE;
        return rule.Error == ERROR_SUCCESS ? TRUE : Fail(rule.Error);
    }

private:
    // Runs change under the lock unless a failure is scripted for the call; then the line stays as
    // it was.
    template <class Change> BOOL Guarded(SerialCall call, Change change)
    {
        std::lock_guard lock(m_Line->Mutex);
        DWORD error;
        if (m_Line->ConsumeFailure(call, error))
            return Fail(error);
        change();
        m_Line->Notify();
        return TRUE;
    }

    void Begin(std::optional<Operation>& operation, OVERLAPPED* overlapped, const void* buffer, DWORD count,
               DWORD* eventMask)
    {
        // Callers reuse their OVERLAPPED, and the rule of its last operation must not apply to the
        // new one.
        m_Line->Results.erase(overlapped);
        StartOverlapped(*overlapped);
        // Reads and writes share this field, hence the cast; CompleteWrite only reads from the
        // buffer.
        operation = Operation{overlapped, static_cast<unsigned char*>(const_cast<void*>(buffer)), count,
                              SerialClock::now(), eventMask};
        m_Line->Notify();
    }

    BOOL Start(SerialCall call, std::optional<Operation>& operation, std::vector<SerialRequest>& log,
               const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped)
    {
        // A blocking call runs as an overlapped one on a structure that RunBlocking supplies. This
        // comes before the lock, since the inner call takes the same non-recursive mutex.
        if (overlapped == nullptr)
            return RunBlocking(done, [&](OVERLAPPED* own)
                               { return Start(call, operation, log, buffer, count, nullptr, own); });
        if (done != nullptr)
            *done = 0;
        std::lock_guard lock(m_Line->Mutex);
        // Logged before the checks, so the log also holds requests that are then refused.
        log.push_back({buffer, count});
        DWORD error;
        if (m_Line->ConsumeFailure(call, error))
            return Fail(error);
        if (operation)
            return Fail(ERROR_INVALID_PARAMETER); // one operation per direction is all this device takes
        Begin(operation, overlapped, buffer, count, nullptr);
        return Fail(ERROR_IO_PENDING);
    }

    std::shared_ptr<FaultSerialLine> m_Line;
};
} // namespace

namespace
{
// Names match without regard to case. Null when no such device is registered or its line is gone.
std::shared_ptr<FaultSerialLine> FindFaultSerialLine(const std::string& name)
{
    std::lock_guard lock(registryMutex);
    const auto found = Registered().find(UpperCase(name));
    return found == Registered().end() ? nullptr : found->second.lock();
}

// Opens the device on the line; INVALID_HANDLE_VALUE with ERROR_ACCESS_DENIED while it is open.
HANDLE OpenFaultSerialLine(const std::shared_ptr<FaultSerialLine>& line)
{
    {
        // Test and set share one lock, so two opens at the same time cannot both succeed.
        std::lock_guard lock(line->Mutex);
        if (line->IsOpen)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        line->IsOpen = true;
        line->Notify();
    }
    return InsertHandle(std::make_shared<FaultSerialHandle>(line));
}

// The serial layer asks this for every name it opens; names of no registered device are left to it.
void InstallFaultDeviceFactory()
{
    // Installed once per process and left in place; with no device registered it finds no line and
    // returns nullptr.
    static std::once_flag installed;
    std::call_once(installed,
                   []
                   {
                       InstallSerialDeviceFactory(
                           [](const std::string& deviceName, DWORD) -> HANDLE
                           {
                               const auto line = FindFaultSerialLine(deviceName);
                               return line ? OpenFaultSerialLine(line) : nullptr;
                           });
                   });
}
} // namespace

// Throws std::invalid_argument when the name is taken, also when it differs only in case, such as
// COM7 and com7.
FaultSerialDevice::FaultSerialDevice(const std::string& name) : m_Line(std::make_shared<FaultSerialLine>())
{
    std::lock_guard lock(registryMutex);
    auto& registered = Registered();
    const std::string key = UpperCase(name);
    if (registered.count(key) != 0)
        throw std::invalid_argument("a fault serial device of that name exists: " + name);
    registered[key] = m_Line;
    InstallFaultDeviceFactory();
}

FaultSerialDevice::~FaultSerialDevice()
{
    std::lock_guard lock(registryMutex);
    for (auto it = Registered().begin(); it != Registered().end(); ++it)
    {
        // Found by the line itself, not by its name. Once the entry is erased the name is free
        // again, while an open handle keeps its line.
        if (it->second.lock() == m_Line)
        {
            Registered().erase(it);
            break;
        }
    }
}

namespace
{
// Stamps the step with the current time, from which DueTime may count, and wakes the worker in
// case an operation is already waiting for it.
template <class Step> void Append(FaultSerialLine& line, std::deque<Given<Step>>& steps, const Step& step)
{
    std::lock_guard lock(line.Mutex);
    steps.push_back({step, SerialClock::now()});
    line.Notify();
}

// Returns a copy made under the lock, so the test can look at it while the port goes on.
template <class Read> auto Observe(FaultSerialLine& line, Read read)
{
    std::lock_guard lock(line.Mutex);
    return read();
}

// Sees an operation only while it is pending, so it suits those that stay so, such as a read
// without a step or a held write. False when the time runs out first.
bool WaitFor(FaultSerialLine& line, DWORD timeoutMs, const std::optional<Operation>& operation)
{
    std::unique_lock lock(line.Mutex);
    return line.Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return operation.has_value(); });
}
} // namespace

void FaultSerialDevice::ScriptRead(const ScriptedRead& step)
{
    Append(*m_Line, m_Line->ReadSteps, step);
}

void FaultSerialDevice::ScriptWrite(const ScriptedWrite& step)
{
    Append(*m_Line, m_Line->WriteSteps, step);
}

void FaultSerialDevice::ScriptLineEvent(const ScriptedLineEvent& step)
{
    Append(*m_Line, m_Line->LineSteps, step);
}

// Concerns only writes without a scripted step. Releasing the hold wakes the worker, which then
// completes a write that was held.
void FaultSerialDevice::HoldWrites(bool hold)
{
    std::lock_guard lock(m_Line->Mutex);
    m_Line->WritesHeld = hold;
    m_Line->Notify();
}

void FaultSerialDevice::FailCall(SerialCall call, DWORD error, unsigned times)
{
    std::lock_guard lock(m_Line->Mutex);
    // Replaces what was set for this call before; a count of 0 cancels it. No notification is
    // needed, as failures are checked when a call comes in, not by the worker.
    m_Line->Failures[call] = {error, times};
}

void FaultSerialDevice::SetModemStatus(DWORD status)
{
    std::lock_guard lock(m_Line->Mutex);
    m_Line->ModemStatus = status;
}

bool FaultSerialDevice::IsOpen() const
{
    return Observe(*m_Line, [&] { return m_Line->IsOpen; });
}

std::vector<SerialRequest> FaultSerialDevice::Reads() const
{
    return Observe(*m_Line, [&] { return m_Line->ReadLog; });
}

std::vector<SerialRequest> FaultSerialDevice::Writes() const
{
    return Observe(*m_Line, [&] { return m_Line->WriteLog; });
}

// The accepted bytes of all completed writes in one string, also across a reopening of the port.
std::string FaultSerialDevice::Written() const
{
    return Observe(*m_Line, [&] { return m_Line->Written; });
}

std::vector<DWORD> FaultSerialDevice::Purges() const
{
    return Observe(*m_Line, [&] { return m_Line->PurgeLog; });
}

// The settings belong to the line, so they can still be read after the port has closed.
DCB FaultSerialDevice::State() const
{
    return Observe(*m_Line, [&] { return m_Line->State; });
}

COMMTIMEOUTS FaultSerialDevice::Timeouts() const
{
    return Observe(*m_Line, [&] { return m_Line->Timeouts; });
}

DWORD FaultSerialDevice::EventMask() const
{
    return Observe(*m_Line, [&] { return m_Line->EventMask; });
}

// The size from the last Setup that succeeded, 0 before one.
DWORD FaultSerialDevice::InQueueRequest() const
{
    return Observe(*m_Line, [&] { return m_Line->InQueueRequest; });
}

DWORD FaultSerialDevice::OutQueueRequest() const
{
    return Observe(*m_Line, [&] { return m_Line->OutQueueRequest; });
}

bool FaultSerialDevice::WaitForPendingRead(DWORD timeoutMs) const
{
    return WaitFor(*m_Line, timeoutMs, m_Line->PendingRead);
}

bool FaultSerialDevice::WaitForPendingWrite(DWORD timeoutMs) const
{
    return WaitFor(*m_Line, timeoutMs, m_Line->PendingWrite);
}

bool FaultSerialDevice::WaitForPendingLineWait(DWORD timeoutMs) const
{
    return WaitFor(*m_Line, timeoutMs, m_Line->PendingWait);
}
