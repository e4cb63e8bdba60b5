#include "platform/posix/serial/TermiosDevice.h"

#include "platform/Errors.h"
#include "platform/posix/ErrnoErrors.h"
#include "platform/posix/serial/BitRate.h"
#include "platform/posix/serial/DeviceNames.h"
#include "platform/posix/serial/LowLatency.h"
#include "platform/posix/serial/OverlappedCompletion.h"
#include "platform/posix/serial/TermiosSettings.h"
#include "platform/termios/Timespec.h"
#include "platform/termios/UniqueDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
// Unix98 pseudo-terminal slaves use the majors 136 to 143, the legacy ones major 3.
bool IsPseudoTerminal(dev_t device)
{
    const unsigned major = major(device);
    return (major >= 136 && major <= 143) || major == 3;
}

bool IsPseudoTerminal(int descriptor)
{
    struct stat status;
    return fstat(descriptor, &status) == 0 && IsPseudoTerminal(status.st_rdev);
}

// Opening some character devices acts (a watchdog starts, a tape rewinds), so only terminals are
// opened: the tty class in sysfs, or a pseudo-terminal slave (which sysfs does not list). Without
// sysfs there is nothing to ask, and the device is trusted.
bool IsTerminalDevice(dev_t device)
{
    if (IsPseudoTerminal(device))
        return true;
    const std::string entry =
        "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    struct stat status;
    if (stat("/sys/dev/char", &status) != 0)
        return true;
    char target[PATH_MAX];
    const ssize_t length = readlink((entry + "/subsystem").c_str(), target, sizeof target - 1);
    if (length <= 0)
        return false;
    const std::string subsystem(target, static_cast<std::size_t>(length));
    return subsystem.size() >= 4 && subsystem.compare(subsystem.size() - 4, 4, "/tty") == 0;
}

// A driver may round a rate it cannot make exactly; a UART still works within this tolerance.
bool IsCloseEnough(DWORD asked, DWORD got)
{
    const std::int64_t difference = std::int64_t{asked} - std::int64_t{got};
    return std::llabs(difference) * 100 <= std::int64_t{asked} * 3;
}

// Wakes the TIOCMIWAIT thread out of its ioctl; the handler itself has nothing to do.
int ModemWakeSignal()
{
    static const int signal = []
    {
        const int number = SIGRTMIN + 2;
        struct sigaction action
        {
        };
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the ioctl must end with EINTR
        sigaction(number, &action, nullptr);
        return number;
    }();
    return signal;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

bool LacksModemLines(int error)
{
    return error == ENOTTY || error == EINVAL;
}

bool SetLine(int descriptor, const termios& settings, DWORD bitRate)
{
    if (tcsetattr(descriptor, TCSANOW, &settings) != 0)
        return false;
    return StandardSpeed(bitRate) != B0 || SetCustomBitRate(descriptor, bitRate);
}

void RestoreLine(int descriptor, const termios& previous, DWORD previousRate)
{
    tcsetattr(descriptor, TCSANOW, &previous);
    if (previousRate != 0 && StandardSpeed(previousRate) == B0)
        SetCustomBitRate(descriptor, previousRate);
}

// Whether the driver kept what it was given, as a Windows driver refuses what its UART cannot do:
// the bit rate, and the byte size (a pseudo-terminal has no UART and always keeps CS8).
bool DriverTook(int descriptor, bool isPseudoTerminal, const DCB& state, const termios& wanted)
{
    termios applied{};
    if (tcgetattr(descriptor, &applied) != 0)
        return false;
    const DWORD rate = ReadBitRate(descriptor);
    if (rate != 0 && !IsCloseEnough(state.BaudRate, rate))
        return false;
    return isPseudoTerminal || (applied.c_cflag & CSIZE) == (wanted.c_cflag & CSIZE);
}

// Drivers without modem output lines (a pseudo-terminal) refuse, which changes nothing.
void SetModemOutputs(int descriptor, const DCB& state)
{
    int dtr = TIOCM_DTR;
    ioctl(descriptor, state.fDtrControl == DTR_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &dtr);
    if (state.fOutxCtsFlow)
        return; // CRTSCTS drives RTS
    int rts = TIOCM_RTS;
    ioctl(descriptor, state.fRtsControl == RTS_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &rts);
}

// Opens, locks and makes raw the terminal at path, keeping in found the settings it had; an empty
// descriptor with the last error set when it cannot.
UniqueDescriptor OpenTerminal(const std::string& path, termios& found, termios& raw)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode) || !IsTerminalDevice(status.st_rdev))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return {};
    }
    // Refused as a port in use: the user's terminal is never opened as a line.
    if (IsProgramsOwnTerminal(status.st_rdev))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    UniqueDescriptor terminal(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!terminal.IsValid())
    {
        // EBUSY: another holder set TIOCEXCL.
        SetLastError(errno == EBUSY ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
        return {};
    }
    const int descriptor = terminal.Get();
    termios current{};
    DWORD error = ERROR_SUCCESS;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        error = errno == EWOULDBLOCK ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
    else if (tcgetattr(descriptor, &current) != 0)
        error = ERROR_FILE_NOT_FOUND; // not a terminal after all
    found = current;
    raw = RawTermios(current);
    if (error == ERROR_SUCCESS && tcsetattr(descriptor, TCSANOW, &raw) != 0)
        error = ErrorFromErrno(errno);
    if (error != ERROR_SUCCESS)
    {
        SetLastError(error);
        return {};
    }
    ioctl(descriptor, TIOCEXCL);
    return terminal;
}
} // namespace

std::shared_ptr<TermiosDevice> TermiosDevice::Open(const std::string& path, DWORD access)
{
    termios found{};
    termios raw{};
    UniqueDescriptor terminal = OpenTerminal(path, found, raw);
    if (!terminal.IsValid())
        return nullptr;
    UniqueDescriptor control(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!control.IsValid())
    {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    std::shared_ptr<TermiosDevice> device(
        new TermiosDevice(std::move(terminal), std::move(control), access, found));
    device->Start(raw);
    return device;
}

void TermiosDevice::Start(const termios& raw)
{
    m_State = StateFromTermios(raw, ReadBitRate(m_Descriptor.Get()));
    m_Computed = raw;
    m_Line = SampleLine(m_Descriptor.Get());
    m_LowLatency = EnableLowLatency(m_Descriptor.Get());
    m_TransferThread = std::thread([this] { RunTransfers(); });
    if (m_Line.ModemBits && !m_IsPseudoTerminal)
    {
        m_ModemRunning = true;
        ModemWakeSignal();
        m_ModemThread = std::thread([this] { RunModemWatch(); });
    }
}

TermiosDevice::TermiosDevice(UniqueDescriptor descriptor, UniqueDescriptor control, DWORD access,
                             const termios& found)
    : m_Descriptor(std::move(descriptor)), m_Control(std::move(control)), m_Access(access),
      m_IsPseudoTerminal(IsPseudoTerminal(m_Descriptor.Get())), m_Found(found)
{
}

TermiosDevice::~TermiosDevice()
{
    Close();
}

void TermiosDevice::Close()
{
    {
        std::lock_guard lock(m_Mutex);
        if (m_Closed)
            return;
        m_Closed = true;
        m_Stopping = true;
        AbortAll(m_Reads, ERROR_OPERATION_ABORTED);
        AbortAll(m_Writes, ERROR_OPERATION_ABORTED);
        if (m_Wait)
            CompleteOverlapped(*m_Wait->Overlapped, ERROR_OPERATION_ABORTED, 0);
        m_Wait.reset();
        Wake();
    }
    m_TransferThread.join();
    StopModemWatch();
    // The next user of the tty finds it as this one did: a terminal left raw at another speed
    // would not echo or take a line any more.
    tcsetattr(m_Descriptor.Get(), TCSANOW, &m_Found);
    if (m_LowLatency)
        DisableLowLatency(m_Descriptor.Get());
    // Under the lock: a call that is still inside the device finds the descriptors gone (EBADF),
    // not a number the system may already have given to another open.
    std::lock_guard lock(m_Mutex);
    // TIOCEXCL stays on the tty after the last close of a pseudo-terminal slave; leave it free.
    ioctl(m_Descriptor.Get(), TIOCNXCL);
    m_Descriptor.Reset();
    m_Control.Reset();
}

void TermiosDevice::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_Control.Get(), &one, sizeof one);
}

// ---- Reads and writes ----

BOOL TermiosDevice::Read(void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped)
{
    if (overlapped == nullptr)
        return RunBlocking(done, [&](OVERLAPPED* own) { return Read(buffer, count, nullptr, own); });
    return StartTransfer(m_Reads, buffer, count, done, overlapped, GENERIC_READ);
}

BOOL TermiosDevice::Write(const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped)
{
    if (overlapped == nullptr)
        return RunBlocking(done, [&](OVERLAPPED* own) { return Write(buffer, count, nullptr, own); });
    return StartTransfer(m_Writes, buffer, count, done, overlapped, GENERIC_WRITE);
}

// A call on a device that went away fails as its transfers did, whatever the driver answers now.
BOOL TermiosDevice::FailCall() const
{
    if (m_GoneError != ERROR_SUCCESS)
        return Fail(m_GoneError);
    SetLastErrorFromErrno(errno);
    return FALSE;
}

bool TermiosDevice::IsRefused(DWORD& error) const
{
    if (m_Closed)
        error = ERROR_INVALID_HANDLE;
    else if (m_GoneError != ERROR_SUCCESS)
        error = m_GoneError;
    else if (m_ErrorLock)
        error = ERROR_OPERATION_ABORTED;
    else
        return false;
    return true;
}

BOOL TermiosDevice::StartTransfer(std::deque<Transfer>& queue, const void* buffer, DWORD count, DWORD* done,
                                  OVERLAPPED* overlapped, DWORD neededAccess)
{
    if (done != nullptr)
        *done = 0;
    if ((m_Access & neededAccess) == 0)
        return Fail(ERROR_ACCESS_DENIED);
    if (buffer == nullptr && count > 0)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(m_Mutex);
    DWORD error;
    if (IsRefused(error))
        return Fail(error);
    StartOverlapped(*overlapped);
    queue.push_back(
        Transfer{overlapped, static_cast<unsigned char*>(const_cast<void*>(buffer)), count, 0, {}});
    if (queue.size() == 1)
    {
        // The first in line is tried at once: a write mostly goes straight to the driver, and a
        // read finds what has come already. What remains is left to the I/O thread.
        const auto now = SerialClock::now();
        const bool isRead = &queue == &m_Reads;
        BeginFront(queue, isRead, now);
        bool moved = false;
        if (!(isRead ? ServiceReads(now, moved) : ServiceWrites(now)))
            FailEverything(ERROR_DEVICE_NOT_CONNECTED);
    }
    if (!IsOverlappedPending(*overlapped))
        return ResultOfOverlapped(*overlapped, done, FALSE);
    Wake();
    return Fail(ERROR_IO_PENDING);
}

void TermiosDevice::BeginFront(std::deque<Transfer>& queue, bool isRead, SerialClock::time_point now)
{
    if (queue.empty() || queue.front().Timeouts)
        return;
    Transfer& front = queue.front();
    front.Timeouts = isRead ? TransferTimeouts::ForRead(m_Timeouts, front.Count, now)
                            : TransferTimeouts::ForWrite(m_Timeouts, front.Count, now);
}

void TermiosDevice::CompleteFront(std::deque<Transfer>& queue, DWORD error)
{
    CompleteOverlapped(*queue.front().Overlapped, error, queue.front().Done);
    queue.pop_front();
}

void TermiosDevice::AbortAll(std::deque<Transfer>& queue, DWORD error)
{
    while (!queue.empty())
        CompleteFront(queue, error);
}

void TermiosDevice::FailEverything(DWORD error)
{
    m_GoneError = error;
    AbortAll(m_Reads, error);
    AbortAll(m_Writes, error);
    if (m_Wait)
        CompleteOverlapped(*m_Wait->Overlapped, error, 0);
    m_Wait.reset();
}

// Moves what the driver has into the front reads; false when the device is gone.
bool TermiosDevice::ServiceReads(SerialClock::time_point now, bool& movedAny)
{
    while (!m_Reads.empty())
    {
        BeginFront(m_Reads, true, now);
        Transfer& read = m_Reads.front();
        bool moved = false;
        while (read.Done < read.Count)
        {
            const ssize_t n = ::read(m_Descriptor.Get(), read.Buffer + read.Done, read.Count - read.Done);
            if (n > 0)
            {
                read.Done += static_cast<DWORD>(n);
                moved = true;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                break;
            return false; // 0 bytes: hung up; EIO: the device went away
        }
        if (moved)
        {
            movedAny = true;
            read.Timeouts->BytesMoved(now);
            NoteLineChanges();
            if (m_Reads.empty())
                return true; // aborted for a line error
        }
        const auto& rule = *read.Timeouts;
        const bool ends = read.Done == read.Count || rule.EndsAtOnce() ||
                          (rule.EndsWithFirstBytes() && read.Done > 0) || rule.HasExpired(now);
        if (!ends)
            return true;
        CompleteFront(m_Reads, ERROR_SUCCESS);
    }
    return true;
}

// Hands the front writes to the driver; false when the device is gone.
bool TermiosDevice::ServiceWrites(SerialClock::time_point now)
{
    while (!m_Writes.empty())
    {
        BeginFront(m_Writes, false, now);
        Transfer& write = m_Writes.front();
        while (write.Done < write.Count)
        {
            const ssize_t n =
                ::write(m_Descriptor.Get(), write.Buffer + write.Done, write.Count - write.Done);
            if (n > 0)
            {
                write.Done += static_cast<DWORD>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                break;
            return false;
        }
        if (write.Done < write.Count && !write.Timeouts->HasExpired(now))
            return true;
        CompleteFront(m_Writes, ERROR_SUCCESS);
    }
    return true;
}

void TermiosDevice::Service(short descriptorEvents)
{
    const auto now = SerialClock::now();
    bool moved = false;
    bool alive = ServiceReads(now, moved) && ServiceWrites(now);
    // After a hang-up the driver may still hand out what it had; once nothing comes, it is final.
    if (alive && !moved && (descriptorEvents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        alive = false;
    if (!alive)
        FailEverything(ERROR_DEVICE_NOT_CONNECTED);
    CompleteLineWaitIfDue();
}

short TermiosDevice::DescriptorEventsWanted() const
{
    short events = 0;
    if (!m_Reads.empty())
        events |= POLLIN;
    if (!m_Writes.empty())
        events |= POLLOUT;
    return events;
}

std::optional<SerialClock::time_point> TermiosDevice::NextDeadline() const
{
    std::optional<SerialClock::time_point> next;
    for (const auto* queue : {&m_Reads, &m_Writes})
    {
        if (queue->empty() || !queue->front().Timeouts)
            continue;
        const auto deadline = queue->front().Timeouts->Deadline();
        if (deadline && (!next || *deadline < *next))
            next = deadline;
    }
    return next;
}

void TermiosDevice::RunTransfers()
{
    std::unique_lock lock(m_Mutex);
    short descriptorEvents = 0;
    while (!m_Stopping)
    {
        if (m_GoneError == ERROR_SUCCESS)
            Service(descriptorEvents);
        // The descriptor is watched only while something waits on it: a hung-up tty reports
        // POLLHUP for good, which must not keep this thread spinning.
        const bool watch = m_GoneError == ERROR_SUCCESS && (!m_Reads.empty() || !m_Writes.empty() || m_Wait);
        pollfd descriptors[2] = {{m_Control.Get(), POLLIN, 0},
                                 {watch ? m_Descriptor.Get() : -1, DescriptorEventsWanted(), 0}};
        const auto deadline = NextDeadline();
        lock.unlock();
        timespec timeout{};
        if (deadline)
            timeout = TimespecFor(*deadline - SerialClock::now());
        const int ready = ppoll(descriptors, 2, deadline ? &timeout : nullptr, nullptr);
        if (ready > 0 && (descriptors[0].revents & POLLIN) != 0)
        {
            std::uint64_t wakes;
            [[maybe_unused]] const auto n = ::read(m_Control.Get(), &wakes, sizeof wakes);
        }
        lock.lock();
        descriptorEvents = ready > 0 ? descriptors[1].revents : 0;
    }
}

// ---- Configuration ----

BOOL TermiosDevice::GetState(DCB& state)
{
    std::lock_guard lock(m_Mutex);
    state = m_State;
    return TRUE;
}

BOOL TermiosDevice::SetState(const DCB& state)
{
    const DWORD check = CheckState(state);
    if (check != ERROR_SUCCESS)
        return Fail(check);
    std::lock_guard lock(m_Mutex);
    return ApplyState(state);
}

BOOL TermiosDevice::ApplyState(const DCB& state)
{
    termios previous{};
    if (tcgetattr(m_Descriptor.Get(), &previous) != 0)
        return FailCall();
    const DWORD previousRate = ReadBitRate(m_Descriptor.Get());
    const termios wanted = TermiosForState(state, previous);
    if (!SetLine(m_Descriptor.Get(), wanted, state.BaudRate))
    {
        const int error = errno;
        RestoreLine(m_Descriptor.Get(), previous, previousRate);
        errno = error;
        return FailCall();
    }
    if (!DriverTook(m_Descriptor.Get(), m_IsPseudoTerminal, state, wanted))
    {
        RestoreLine(m_Descriptor.Get(), previous, previousRate);
        return Fail(ERROR_INVALID_PARAMETER);
    }
    SetModemOutputs(m_Descriptor.Get(), state);
    m_State = state;
    m_State.DCBlength = sizeof(DCB);
    m_Computed = wanted;
    return TRUE;
}

termios TermiosDevice::ComputedTermios()
{
    std::lock_guard lock(m_Mutex);
    return m_Computed;
}

BOOL TermiosDevice::Setup(DWORD, DWORD)
{
    // The tty driver's queues have fixed sizes, larger than the blocks a port asks for.
    return TRUE;
}

BOOL TermiosDevice::SetTimeouts(const COMMTIMEOUTS& timeouts)
{
    std::lock_guard lock(m_Mutex);
    m_Timeouts = timeouts;
    return TRUE;
}

BOOL TermiosDevice::GetTimeouts(COMMTIMEOUTS& timeouts)
{
    std::lock_guard lock(m_Mutex);
    timeouts = m_Timeouts;
    return TRUE;
}

// ---- Line events and status ----

void TermiosDevice::NoteLineChanges()
{
    const LineSample now = SampleLine(m_Descriptor.Get());
    const LineChanges changes = ChangesBetween(m_Line, now);
    m_Line = now;
    m_Events |= changes.Events;
    m_Errors |= changes.Errors;
    if (changes.Errors != 0 && m_State.fAbortOnError)
    {
        m_ErrorLock = true;
        AbortAll(m_Reads, ERROR_OPERATION_ABORTED);
        AbortAll(m_Writes, ERROR_OPERATION_ABORTED);
    }
}

void TermiosDevice::CompleteLineWaitIfDue()
{
    if (!m_Wait || (m_Events & m_EventMask) == 0)
        return;
    *m_Wait->EventMask = m_Events & m_EventMask;
    m_Events &= ~m_EventMask;
    CompleteOverlapped(*m_Wait->Overlapped, ERROR_SUCCESS, 0);
    m_Wait.reset();
}

BOOL TermiosDevice::SetMask(DWORD eventMask)
{
    std::lock_guard lock(m_Mutex);
    m_EventMask = eventMask;
    m_Events = 0;
    if (m_Wait)
    {
        *m_Wait->EventMask = 0;
        CompleteOverlapped(*m_Wait->Overlapped, ERROR_SUCCESS, 0);
        m_Wait.reset();
    }
    return TRUE;
}

BOOL TermiosDevice::WaitEvent(DWORD* eventMask, OVERLAPPED* overlapped)
{
    std::lock_guard lock(m_Mutex);
    if (m_Closed)
        return Fail(ERROR_INVALID_HANDLE);
    if (m_GoneError != ERROR_SUCCESS)
        return Fail(m_GoneError);
    if (m_Wait || m_EventMask == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    *eventMask = 0;
    StartOverlapped(*overlapped);
    NoteLineChanges();
    m_Wait = LineWait{overlapped, eventMask};
    if ((m_Events & m_EventMask) != 0)
    {
        CompleteLineWaitIfDue();
        return TRUE;
    }
    Wake();
    return Fail(ERROR_IO_PENDING);
}

void TermiosDevice::RunModemWatch()
{
    constexpr int lines = TIOCM_RNG | TIOCM_DSR | TIOCM_CD | TIOCM_CTS;
    while (!m_ModemStop.load(std::memory_order_acquire))
    {
        const int result = ioctl(m_Descriptor.Get(), TIOCMIWAIT, lines);
        if (result != 0 && errno != EINTR)
            break; // no TIOCMIWAIT here, or the device went away
        std::lock_guard lock(m_Mutex);
        if (result == 0)
        {
            NoteLineChanges();
            CompleteLineWaitIfDue();
        }
    }
    std::lock_guard lock(m_ModemMutex);
    m_ModemRunning = false;
    m_ModemEnded.notify_all();
}

void TermiosDevice::StopModemWatch()
{
    if (!m_ModemThread.joinable())
        return;
    m_ModemStop.store(true, std::memory_order_release);
    std::unique_lock lock(m_ModemMutex);
    // The signal may come just before the thread enters its ioctl and be lost; it is sent again
    // until the thread has seen the stop.
    while (m_ModemRunning)
    {
        pthread_kill(m_ModemThread.native_handle(), ModemWakeSignal());
        m_ModemEnded.wait_for(lock, std::chrono::milliseconds(50));
    }
    lock.unlock();
    m_ModemThread.join();
}

BOOL TermiosDevice::GetModemStatus(DWORD& status)
{
    std::lock_guard lock(m_Mutex);
    int bits = 0;
    if (ioctl(m_Descriptor.Get(), TIOCMGET, &bits) == 0)
        status = ModemStatusOf(bits);
    else if (LacksModemLines(errno))
        status = 0;
    else
        return FailCall();
    return TRUE;
}

BOOL TermiosDevice::ClearError(DWORD* errors, COMSTAT* status)
{
    std::lock_guard lock(m_Mutex);
    NoteLineChanges();
    if (errors != nullptr)
        *errors = m_Errors;
    m_Errors = 0;
    m_ErrorLock = false;
    if (status == nullptr)
        return TRUE;
    int inQueue = 0;
    int outQueue = 0;
    if (ioctl(m_Descriptor.Get(), TIOCINQ, &inQueue) != 0 ||
        ioctl(m_Descriptor.Get(), TIOCOUTQ, &outQueue) != 0)
        return FailCall();
    *status = COMSTAT{};
    status->cbInQue = static_cast<DWORD>(inQueue);
    status->cbOutQue = static_cast<DWORD>(outQueue);
    const bool ctsOff = m_Line.ModemBits && (*m_Line.ModemBits & TIOCM_CTS) == 0;
    status->fCtsHold = m_State.fOutxCtsFlow && ctsOff && outQueue > 0;
    return TRUE;
}

BOOL TermiosDevice::Purge(DWORD flags)
{
    std::lock_guard lock(m_Mutex);
    if (flags & PURGE_TXABORT)
        AbortAll(m_Writes, ERROR_OPERATION_ABORTED);
    if (flags & PURGE_RXABORT)
        AbortAll(m_Reads, ERROR_OPERATION_ABORTED);
    Wake();
    const bool input = (flags & PURGE_RXCLEAR) != 0;
    const bool output = (flags & PURGE_TXCLEAR) != 0;
    if (!input && !output)
        return TRUE;
    if (tcflush(m_Descriptor.Get(), input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH) != 0)
        return FailCall();
    return TRUE;
}
