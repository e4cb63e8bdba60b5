#pragma once
// A tty as a Windows serial device. The handle owns the non-blocking descriptor and one I/O thread
// that waits (poll) on it and on a control event; reads, writes and comm-event waits are queued
// for that thread, which moves bytes straight into or out of the caller's buffer, keeps each
// time-out as a deadline on the monotonic clock and completes the OVERLAPPED. Where the driver
// has TIOCMIWAIT (real UARTs, USB adapters), a second thread blocks in it for modem-line changes;
// close wakes it with a signal. All state is guarded by one mutex; the descriptor is only used
// non-blocking while holding it, except by the TIOCMIWAIT thread.

#include "platform/posix/serial/LineState.h"
#include "platform/posix/serial/SerialPortObject.h"
#include "platform/posix/serial/TransferTimeouts.h"
#include "platform/termios/UniqueDescriptor.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>

class TermiosDevice : public SerialPortObject
{
public:
    // Opens the tty at path exclusively (TIOCEXCL and a non-blocking flock); null with the last
    // error set when it cannot: ERROR_ACCESS_DENIED while another holder has it and for the
    // program's own terminal (/dev/tty, the controlling terminal, the terminal of the standard
    // input, output or error), ERROR_FILE_NOT_FOUND when path is no terminal device (other
    // devices are not even opened). The driver's low-latency mode is switched on where it has one.
    // Close gives the tty back the settings it had at open.
    static std::shared_ptr<TermiosDevice> Open(const std::string& path, DWORD access);
    ~TermiosDevice() override;

    void Close() override;
    BOOL Read(void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped) override;
    BOOL Write(const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped) override;

    BOOL GetState(DCB& state) override;
    BOOL SetState(const DCB& state) override;
    BOOL Setup(DWORD inQueue, DWORD outQueue) override;
    BOOL SetTimeouts(const COMMTIMEOUTS& timeouts) override;
    BOOL GetTimeouts(COMMTIMEOUTS& timeouts) override;
    BOOL SetMask(DWORD eventMask) override;
    BOOL WaitEvent(DWORD* eventMask, OVERLAPPED* overlapped) override;
    BOOL GetModemStatus(DWORD& status) override;
    BOOL ClearError(DWORD* errors, COMSTAT* status) override;
    BOOL Purge(DWORD flags) override;

    // The termios computed for the last SetState (a pseudo-terminal keeps only part of it).
    termios ComputedTermios();

private:
    struct Transfer
    {
        OVERLAPPED* Overlapped;
        unsigned char* Buffer;
        DWORD Count;
        DWORD Done;
        std::optional<TransferTimeouts> Timeouts;
    };
    struct LineWait
    {
        OVERLAPPED* Overlapped;
        DWORD* EventMask;
    };

    TermiosDevice(UniqueDescriptor descriptor, UniqueDescriptor control, DWORD access, const termios& found);
    void Start(const termios& raw);

    void RunTransfers();
    void RunModemWatch();
    void StopModemWatch();
    void Wake();

    BOOL StartTransfer(std::deque<Transfer>& queue, const void* buffer, DWORD count, DWORD* done,
                       OVERLAPPED* overlapped, DWORD neededAccess);
    void Service(short descriptorEvents);
    bool ServiceReads(SerialClock::time_point now, bool& movedAny);
    bool ServiceWrites(SerialClock::time_point now);
    void BeginFront(std::deque<Transfer>& queue, bool isRead, SerialClock::time_point now);
    void CompleteFront(std::deque<Transfer>& queue, DWORD error);
    void AbortAll(std::deque<Transfer>& queue, DWORD error);
    void FailEverything(DWORD error);
    void NoteLineChanges();
    void CompleteLineWaitIfDue();
    short DescriptorEventsWanted() const;
    std::optional<SerialClock::time_point> NextDeadline() const;
    BOOL ApplyState(const DCB& state);
    bool IsRefused(DWORD& error) const;
    BOOL FailCall() const;

    // Closed by Close(), under the mutex.
    UniqueDescriptor m_Descriptor;
    UniqueDescriptor m_Control;
    const DWORD m_Access;
    const bool m_IsPseudoTerminal;
    const termios m_Found;
    bool m_LowLatency = false; // switched on at open, off again at close

    std::mutex m_Mutex;
    std::deque<Transfer> m_Reads;
    std::deque<Transfer> m_Writes;
    std::optional<LineWait> m_Wait;
    DCB m_State{};
    termios m_Computed{};
    COMMTIMEOUTS m_Timeouts{};
    DWORD m_EventMask = 0;
    DWORD m_Events = 0;
    DWORD m_Errors = 0;
    LineSample m_Line;
    bool m_ErrorLock = false;
    DWORD m_GoneError = ERROR_SUCCESS;
    bool m_Stopping = false;
    bool m_Closed = false;

    std::thread m_TransferThread;
    std::thread m_ModemThread;
    std::atomic<bool> m_ModemStop{false};
    std::mutex m_ModemMutex;
    std::condition_variable m_ModemEnded;
    bool m_ModemRunning = false;
};
