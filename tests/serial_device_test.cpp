// The termios serial device on real pseudo-terminals: names, exclusive open, configuration,
// time-outs, overlapped completion, purge, close and hang-up.
#include "platform/Win32.h"
#include "platform/serial/BitRate.h"
#include "platform/serial/DeviceNames.h"
#include "platform/serial/SerialDevice.h"
#include "platform/serial/TermiosDevice.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

long MillisecondsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string Upper(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// One overlapped operation's record and event.
struct Overlapped
{
    Overlapped() { record.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~Overlapped() { CloseHandle(record.hEvent); }
    bool Signalled(DWORD timeoutMs = 5000) const
    {
        return WaitForSingleObject(record.hEvent, timeoutMs) == WAIT_OBJECT_0;
    }
    OVERLAPPED record{};
};

// A pseudo-terminal whose slave is open through the layer, as a port opens it.
class SerialDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        device = OpenSerialDevice(("\\\\.\\" + Upper(pty.SlaveName())).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_FLAG_OVERLAPPED);
        ASSERT_NE(device, INVALID_HANDLE_VALUE) << GetLastError();
    }
    void TearDown() override
    {
        if (device != INVALID_HANDLE_VALUE)
            CloseHandle(device);
    }

    void SetTimeouts(DWORD interval, DWORD total, DWORD writeTotal = 0)
    {
        COMMTIMEOUTS timeouts{interval, 0, total, 0, writeTotal};
        ASSERT_TRUE(SetCommTimeouts(device, &timeouts));
    }

    DCB State()
    {
        COMMCONFIG config{};
        DWORD size = sizeof config;
        EXPECT_TRUE(GetCommConfig(device, &config, &size));
        return config.dcb;
    }

    BOOL Apply(const DCB& state)
    {
        COMMCONFIG config{};
        config.dcb = state;
        return SetCommConfig(device, &config, sizeof config);
    }

    // Starts an overlapped read; it must be pending.
    void StartRead(Overlapped& overlapped, char* buffer, DWORD count)
    {
        EXPECT_FALSE(ReadFileOn(buffer, count, overlapped));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }

    BOOL ReadFileOn(char* buffer, DWORD count, Overlapped& overlapped)
    {
        return LookupHandle(device)->Read(buffer, count, nullptr, &overlapped.record);
    }

    BOOL WriteFileOn(const void* buffer, DWORD count, Overlapped& overlapped)
    {
        return LookupHandle(device)->Write(buffer, count, nullptr, &overlapped.record);
    }

    // Waits until the slave's line discipline holds input, through a descriptor of its own.
    bool WaitForSlaveInput()
    {
        const int descriptor = open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        pollfd watch{descriptor, POLLIN, 0};
        const bool ready = poll(&watch, 1, 5000) == 1;
        close(descriptor);
        return ready;
    }

    PseudoTerminal pty;
    HANDLE device = INVALID_HANDLE_VALUE;
};

TEST(SerialDeviceNames, FormsAndCaseInsensitiveLookup)
{
    const struct
    {
        const char* name;
        const char* serialName;
    } forms[] = {{"\\\\.\\COM1", "COM1"},
                 {"COM7:", "COM7"},
                 {"\\\\.\\PTS/3", "PTS/3"},
                 {"COM1", ""},
                 {"C:\\x:", ""},
                 {":", ""},
                 {"file.txt", ""},
                 {"\\\\.\\/DEV/PTS/1", "/DEV/PTS/1"}};
    for (const auto& form : forms)
        EXPECT_EQ(SerialNameOf(form.name), form.serialName) << form.name;
    EXPECT_TRUE(IsSerialDeviceName("\\\\.\\COM1"));
    EXPECT_FALSE(IsSerialDeviceName("/tmp/data.bin"));

    TempDir dev("serial-names");
    dev.Write("ttyUSB0", "");
    dev.Write("pts/3", "");
    dev.Write("Mixed/Case/ttyACM1", "");
    EXPECT_EQ(ResolveDevicePath("TTYUSB0", dev.Path()), dev.File("ttyUSB0"));
    EXPECT_EQ(ResolveDevicePath("PTS/3", dev.Path()), dev.File("pts/3"));
    EXPECT_EQ(ResolveDevicePath("mixed/CASE/TTYacm1", dev.Path()), dev.File("Mixed/Case/ttyACM1"));
    EXPECT_EQ(ResolveDevicePath(dev.Path() + "/MIXED/case/TTYACM1", "/nowhere"),
              dev.File("Mixed/Case/ttyACM1"));
    EXPECT_EQ(ResolveDevicePath("COM1", dev.Path()), "");
    EXPECT_EQ(ResolveDevicePath("pts/4", dev.Path()), "");
    EXPECT_EQ(ResolveDevicePath("", dev.Path()), "");
}

TEST(SerialDeviceOpen, NamesThatAreNoSerialDevice)
{
    TempDir folder("serial-open");
    folder.Write("plain", "x");
    const std::string names[] = {"\\\\.\\NO_SUCH_PORT", "NO_SUCH_PORT:", "\\\\.\\" + folder.File("plain"),
                                 "\\\\.\\" + folder.Path(), "\\\\.\\NULL"};
    for (const auto& name : names)
    {
        EXPECT_EQ(OpenSerialDevice(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED),
                  INVALID_HANDLE_VALUE)
            << name;
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << name;
    }
}

TEST_F(SerialDeviceTest, OpenIsExclusiveAndFreedByClose)
{
    for (const std::string& name : {"\\\\.\\" + pty.SlaveName(), Upper(pty.SlaveName()) + ":"})
    {
        EXPECT_EQ(OpenSerialDevice(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    ASSERT_TRUE(CloseHandle(device));
    device = OpenSerialDevice(("\\\\.\\" + pty.SlavePath()).c_str(), GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(device, INVALID_HANDLE_VALUE);
}

// What another process sees of the lock: the child only makes system calls.
int LockResultInChild(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const int descriptor = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        _exit(descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SerialDeviceTest, AnotherProcessIsKeptOutAndKeepsUsOut)
{
    EXPECT_EQ(LockResultInChild(pty.SlavePath()), 1);
    ASSERT_TRUE(CloseHandle(device));
    device = INVALID_HANDLE_VALUE;
    EXPECT_EQ(LockResultInChild(pty.SlavePath()), 0);

    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0)
    {
        close(release[1]);
        const int descriptor = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const char held = descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 'Y' : 'N';
        [[maybe_unused]] auto written = write(ready[1], &held, 1);
        char done;
        [[maybe_unused]] auto got = read(release[0], &done, 1);
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'Y');
    EXPECT_EQ(OpenSerialDevice(("\\\\.\\" + pty.SlaveName()).c_str(), GENERIC_READ | GENERIC_WRITE, 0),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    close(release[1]);
    waitpid(holder, nullptr, 0);
    for (int descriptor : {ready[0], ready[1], release[0]})
        close(descriptor);
}

TEST_F(SerialDeviceTest, ConfigurationReachesTheLine)
{
    DCB state = State();
    EXPECT_EQ(state.DCBlength, sizeof(DCB));
    state.BaudRate = CBR_19200;
    state.ByteSize = 7;
    state.Parity = EVENPARITY;
    state.StopBits = TWOSTOPBITS;
    state.fOutxCtsFlow = 1;
    state.fRtsControl = RTS_CONTROL_HANDSHAKE;
    state.fOutX = 1;
    state.fInX = 1;
    state.XonChar = 17;
    state.XoffChar = 19;
    state.XonLim = 80;
    state.XoffLim = 200;
    ASSERT_TRUE(Apply(state)) << GetLastError();

    const termios line = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&line), B19200);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
    EXPECT_NE(line.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(line.c_iflag & IXON, 0u);
    EXPECT_NE(line.c_iflag & IXOFF, 0u);
    EXPECT_EQ(line.c_cc[VSTART], 17);
    EXPECT_EQ(line.c_cc[VSTOP], 19);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);

    termios computed{};
    ASSERT_TRUE(LastComputedTermios(pty.SlavePath(), computed));
    EXPECT_EQ(computed.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_EQ(computed.c_cflag & (PARENB | PARODD | CMSPAR), static_cast<tcflag_t>(PARENB));

    const DCB readBack = State();
    EXPECT_EQ(readBack.BaudRate, CBR_19200);
    EXPECT_EQ(readBack.ByteSize, 7);
    EXPECT_EQ(readBack.XonLim, 80);
    EXPECT_EQ(readBack.XoffLim, 200);

    state.StopBits = ONE5STOPBITS;
    state.fOutxCtsFlow = 0;
    state.fOutX = 0;
    state.BaudRate = 250000;
    ASSERT_TRUE(Apply(state)) << GetLastError();
    const termios after = pty.SlaveSettings();
    EXPECT_NE(after.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(after.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(after.c_iflag & IXON, 0u);
    EXPECT_EQ(ReadBitRate(pty.MasterDescriptor()), 250000u);

    state.BaudRate = CBR_9600;
    ASSERT_TRUE(Apply(state));
    const termios standard = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&standard), B9600);
}

TEST_F(SerialDeviceTest, RefusedSettingsChangeNothing)
{
    DCB good = State();
    good.BaudRate = CBR_38400;
    ASSERT_TRUE(Apply(good));
    const struct
    {
        DWORD rate;
        BYTE byteSize;
        BYTE parity;
        BYTE stopBits;
    } refused[] = {{0, 8, NOPARITY, ONESTOPBIT},
                   {9600, 4, NOPARITY, ONESTOPBIT},
                   {9600, 9, NOPARITY, ONESTOPBIT},
                   {9600, 8, 5, ONESTOPBIT},
                   {9600, 8, NOPARITY, 3}};
    for (const auto& settings : refused)
    {
        DCB state = good;
        state.BaudRate = settings.rate;
        state.ByteSize = settings.byteSize;
        state.Parity = settings.parity;
        state.StopBits = settings.stopBits;
        EXPECT_FALSE(Apply(state)) << settings.rate << " " << int(settings.byteSize);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(State().BaudRate, CBR_38400);
    const termios line = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&line), B38400);
}

TEST_F(SerialDeviceTest, ReadEndsAtTheIntervalAfterTheFirstBytes)
{
    SetTimeouts(200, 5000);
    char buffer[512];
    Overlapped overlapped;
    StartRead(overlapped, buffer, sizeof buffer);
    DWORD count = 99;
    EXPECT_FALSE(GetOverlappedResult(device, &overlapped.record, &count, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    const auto sent = Clock::now();
    ASSERT_TRUE(pty.Send(std::string(100, 'a')));
    ASSERT_TRUE(overlapped.Signalled());
    const long elapsed = MillisecondsSince(sent);
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped.record, &count, FALSE));
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(std::string(buffer, 100), std::string(100, 'a'));
    EXPECT_GE(elapsed, 200);
    EXPECT_LT(elapsed, 2000);
}

TEST_F(SerialDeviceTest, ReadEndsAtTheTotalWithoutBytes)
{
    SetTimeouts(100, 300);
    char buffer[16];
    Overlapped overlapped;
    const auto started = Clock::now();
    StartRead(overlapped, buffer, sizeof buffer);
    ASSERT_TRUE(overlapped.Signalled());
    const long elapsed = MillisecondsSince(started);
    DWORD count = 99;
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped.record, &count, FALSE));
    EXPECT_EQ(count, 0u);
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 2000);
}

TEST_F(SerialDeviceTest, ReadOfTheWholeCountAndReturnAtOnce)
{
    SetTimeouts(0, 0); // no time-out: only the whole count ends it
    char buffer[8];
    Overlapped overlapped;
    StartRead(overlapped, buffer, 4);
    ASSERT_TRUE(pty.Send("ab"));
    EXPECT_FALSE(overlapped.Signalled(100));
    ASSERT_TRUE(pty.Send("cdef"));
    ASSERT_TRUE(overlapped.Signalled());
    DWORD count = 0;
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped.record, &count, FALSE));
    EXPECT_EQ(std::string(buffer, count), "abcd");

    SetTimeouts(MAXDWORD, 0);
    ASSERT_TRUE(WaitForSlaveInput());
    StartRead(overlapped, buffer, sizeof buffer);
    ASSERT_TRUE(overlapped.Signalled());
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped.record, &count, TRUE));
    EXPECT_EQ(std::string(buffer, count), "ef");
    StartRead(overlapped, buffer, sizeof buffer);
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped.record, &count, TRUE));
    EXPECT_EQ(count, 0u);
}

TEST_F(SerialDeviceTest, BlockingReadAndWriteWithoutOverlapped)
{
    SetTimeouts(0, 0);
    ASSERT_TRUE(pty.Send("xyz"));
    char buffer[3];
    DWORD count = 0;
    ASSERT_TRUE(LookupHandle(device)->Read(buffer, 3, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "xyz");
    ASSERT_TRUE(LookupHandle(device)->Write("12", 2, &count, nullptr));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(pty.Receive(2), "12");
}

TEST_F(SerialDeviceTest, WriteCompletesWithTheCountOrAtItsTimeout)
{
    SetTimeouts(0, 0, 300);
    const std::string frame = "\x01\x02\x03\x04\x05\x06\x07\x08";
    Overlapped overlapped;
    EXPECT_FALSE(WriteFileOn(frame.data(), 8, overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    ASSERT_TRUE(overlapped.Signalled());
    DWORD count = 0;
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped.record, &count, FALSE));
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(pty.Receive(8), frame);

    // Nobody reads the other side: the driver's buffer fills and the time-out ends the write.
    const std::string flood(1 << 20, 'f');
    const auto started = Clock::now();
    EXPECT_FALSE(WriteFileOn(flood.data(), static_cast<DWORD>(flood.size()), overlapped));
    ASSERT_TRUE(overlapped.Signalled());
    EXPECT_GE(MillisecondsSince(started), 300);
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped.record, &count, FALSE));
    EXPECT_GT(count, 0u);
    EXPECT_LT(count, flood.size());
}

TEST_F(SerialDeviceTest, PurgeAbortsThePendingReadAndLeavesTheWait)
{
    SetTimeouts(0, 0);
    ASSERT_TRUE(SetCommMask(device, EV_DSR | EV_RLSD | EV_BREAK | EV_ERR | EV_RING));
    Overlapped wait;
    DWORD events = 77;
    EXPECT_FALSE(WaitCommEvent(device, &events, &wait.record));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);

    char buffer[16];
    Overlapped read;
    StartRead(read, buffer, sizeof buffer);
    ASSERT_TRUE(PurgeComm(device, PURGE_RXABORT | PURGE_TXABORT));
    ASSERT_TRUE(read.Signalled(0));
    DWORD count = 0;
    EXPECT_FALSE(GetOverlappedResult(device, &read.record, &count, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_FALSE(wait.Signalled(0));

    ASSERT_TRUE(pty.Send("ab"));
    ASSERT_TRUE(WaitForSlaveInput());
    ASSERT_TRUE(PurgeComm(device, PURGE_RXCLEAR | PURGE_TXCLEAR));
    DWORD errors = 1;
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(device, &errors, &status));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(status.cbInQue, 0u);

    ASSERT_TRUE(SetCommMask(device, EV_RING));
    ASSERT_TRUE(wait.Signalled(0));
    ASSERT_TRUE(GetOverlappedResult(device, &wait.record, &count, FALSE));
    EXPECT_EQ(events, 0u);
}

TEST_F(SerialDeviceTest, CloseAbortsEverythingPending)
{
    ASSERT_TRUE(SetCommMask(device, EV_RING));
    Overlapped wait;
    DWORD events = 0;
    EXPECT_FALSE(WaitCommEvent(device, &events, &wait.record));
    char buffer[16];
    Overlapped read;
    StartRead(read, buffer, sizeof buffer);
    ASSERT_TRUE(CloseHandle(device));
    for (Overlapped* overlapped : {&wait, &read})
    {
        ASSERT_TRUE(overlapped->Signalled(0));
        EXPECT_EQ(overlapped->record.Internal, ERROR_OPERATION_ABORTED);
    }
    EXPECT_FALSE(GetOverlappedResult(device, &read.record, nullptr, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    device = INVALID_HANDLE_VALUE;
}

TEST_F(SerialDeviceTest, HangUpFailsThePendingOperations)
{
    ASSERT_TRUE(SetCommMask(device, EV_RING));
    Overlapped wait;
    DWORD events = 0;
    EXPECT_FALSE(WaitCommEvent(device, &events, &wait.record));
    char buffer[16];
    Overlapped read;
    SetTimeouts(0, 0);
    StartRead(read, buffer, sizeof buffer);
    pty.HangUp();
    DWORD count = 0;
    for (Overlapped* overlapped : {&read, &wait})
    {
        ASSERT_TRUE(overlapped->Signalled());
        EXPECT_FALSE(GetOverlappedResult(device, &overlapped->record, &count, FALSE));
        EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    }
    EXPECT_FALSE(ReadFileOn(buffer, sizeof buffer, read));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
}

TEST_F(SerialDeviceTest, LineStatusOfAPseudoTerminal)
{
    DWORD modem = 99;
    ASSERT_TRUE(GetCommModemStatus(device, &modem));
    EXPECT_EQ(modem, 0u);
    ASSERT_TRUE(pty.Send("12345"));
    ASSERT_TRUE(WaitForSlaveInput());
    DWORD errors = 1;
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(device, &errors, &status));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(status.cbInQue, 5u);
    EXPECT_EQ(status.cbOutQue, 0u);
    EXPECT_TRUE(SetupComm(device, 16384, 16384));
}
} // namespace
