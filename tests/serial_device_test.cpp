// The termios serial device on real pseudo-terminals: names, exclusive open, configuration,
// time-outs, overlapped completion, purge, close and hang-up.
#include "platform/Win32.h"
#include "platform/posix/KernelObject.h"
#include "platform/posix/serial/BitRate.h"
#include "platform/posix/serial/DeviceNames.h"
#include "platform/posix/serial/LineState.h"
#include "platform/posix/serial/SerialDevice.h"
#include "platform/posix/serial/TermiosDevice.h"
#include "platform/posix/serial/TermiosSettings.h"
#include "platform/posix/serial/TransferTimeouts.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"
#include "support/UpperCase.h"

#include "support/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// A pseudo-terminal whose slave is open through the layer, as a port opens it.
class SerialDeviceTest : public testing::Test
{
protected:
    // The upper-case name sends every test of this fixture through the lookup that ignores case.
    // If the open fails, the fatal assertion skips the test body, and TearDown finds no handle to
    // close.
    void SetUp() override
    {
        device = OpenPortDevice(("\\\\.\\" + UpperCase(pty.SlaveName())));
        ASSERT_NE(device, INVALID_HANDLE_VALUE) << GetLastError();
    }
    // A test that closes the device itself must set the handle to INVALID_HANDLE_VALUE or put a
    // newly opened one there, or it would be closed a second time here.
    void TearDown() override
    {
        if (device != INVALID_HANDLE_VALUE)
            CloseHandle(device);
    }

    // Both per-byte multipliers are 0, so the totals do not depend on the count asked for. A value
    // of 0 means no limit of that kind: SetTimeouts(0, 0) leaves a read waiting until its whole
    // count has come.
    void SetTimeouts(DWORD interval, DWORD total, DWORD writeTotal = 0)
    {
        COMMTIMEOUTS timeouts{interval, 0, total, 0, writeTotal};
        ASSERT_TRUE(SetCommTimeouts(device, &timeouts));
    }

    // Tests change single fields of the returned state and hand it to Apply, so the fields they do
    // not name keep the values the device reported.
    DCB State()
    {
        COMMCONFIG config{};
        DWORD size = sizeof config;
        EXPECT_TRUE(GetCommConfig(device, &config, &size));
        return config.dcb;
    }

    // Returns the result instead of asserting it, because the test of refused settings expects
    // failure and then reads GetLastError.
    BOOL Apply(const DCB& state)
    {
        COMMCONFIG config{};
        config.dcb = state;
        return SetCommConfig(device, &config, sizeof config);
    }

    // Watches the line events the port watches; a pseudo-terminal reports none, so it stays pending.
    void StartLineWait(OverlappedRecord& wait, DWORD& events)
    {
        // The mask comes before the wait, since setting a mask ends a wait that is already
        // pending; the purge test uses that to finish its wait. The caller's events variable must
        // live until then, as the completion writes to it.
        ASSERT_TRUE(SetCommMask(device, EV_DSR | EV_RLSD | EV_BREAK | EV_ERR | EV_RING));
        EXPECT_FALSE(WaitCommEvent(device, &events, wait.Get()));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }

    // Starts an overlapped read; it must be pending.
    void StartRead(OverlappedRecord& overlapped, char* buffer, DWORD count)
    {
        // The buffer and the record belong to the device until the read has completed, so the
        // caller must keep both alive and leave the buffer alone.
        EXPECT_FALSE(ReadFileOn(buffer, count, overlapped));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }

    // No count is asked for here: for an overlapped transfer it is valid once the transfer has
    // completed, and the tests fetch it with GetOverlappedResult.
    BOOL ReadFileOn(char* buffer, DWORD count, OverlappedRecord& overlapped)
    {
        return ReadFile(device, buffer, count, nullptr, overlapped.Get());
    }

    BOOL WriteFileOn(const void* buffer, DWORD count, OverlappedRecord& overlapped)
    {
        return WriteFile(device, buffer, count, nullptr, overlapped.Get());
    }

    // Waits until the slave's line discipline holds input, through a descriptor of its own.
    bool WaitForSlaveInput()
    {
        // The open succeeds although the device holds its lock, because flock does not stop a
        // plain open. O_NOCTTY keeps the slave from becoming the controlling terminal of the test
        // process. If the open fails, poll ignores the descriptor -1 and the result is false after
        // five seconds.
        const int descriptor = open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        pollfd watch{descriptor, POLLIN, 0};
        const bool ready = poll(&watch, 1, 5000) == 1;
        close(descriptor);
        return ready;
    }

    // A member, so it exists before SetUp opens its slave and is destroyed after TearDown has
    // closed the device. The master side thus outlives the port unless a test hangs it up.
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

    // The temporary folder takes the place of /dev, so the lookup does not depend on the devices
    // of the machine. It holds plain files, which is enough because resolving a name looks at
    // names and does not open anything as a terminal.
    TempDir dev("serial-names");
    dev.Write("ttyUSB0", "");
    dev.Write("pts/3", "");
    dev.Write("Mixed/Case/ttyACM1", "");
    EXPECT_EQ(ResolveDevicePath("TTYUSB0", dev.Path()), dev.File("ttyUSB0"));
    EXPECT_EQ(ResolveDevicePath("PTS/3", dev.Path()), dev.File("pts/3"));
    EXPECT_EQ(ResolveDevicePath("mixed/CASE/TTYacm1", dev.Path()), dev.File("Mixed/Case/ttyACM1"));
    // A name that already begins with a full path is looked up from the root of the file system.
    // The base folder /nowhere plays no part, and case is still ignored in the folders below.
    EXPECT_EQ(ResolveDevicePath(dev.Path() + "/MIXED/case/TTYACM1", "/nowhere"),
              dev.File("Mixed/Case/ttyACM1"));
    EXPECT_EQ(ResolveDevicePath("COM1", dev.Path()), "");
    EXPECT_EQ(ResolveDevicePath("pts/4", dev.Path()), "");
    EXPECT_EQ(ResolveDevicePath("", dev.Path()), "");
}

TEST(SerialLineSettings, DcbFieldsMapOntoTermios)
{
    // Mark and space parity both need CMSPAR, and PARODD tells them apart: mark sets it, space
    // does not. Termios has one flag for more than one stop bit, so 1.5 stop bits become two.
    const struct
    {
        BYTE byteSize, parity, stopBits;
        tcflag_t size, parityFlags;
        bool twoStopBits;
    } lines[] = {{8, NOPARITY, ONESTOPBIT, CS8, 0, false},
                 {7, EVENPARITY, ONESTOPBIT, CS7, PARENB, false},
                 {7, ODDPARITY, TWOSTOPBITS, CS7, PARENB | PARODD, true},
                 {6, MARKPARITY, ONE5STOPBITS, CS6, PARENB | CMSPAR | PARODD, true},
                 {5, SPACEPARITY, ONE5STOPBITS, CS5, PARENB | CMSPAR, true}};
    // The start settings are those of an interactive terminal. They show that the conversion
    // switches off line editing, echo, signals and character translation itself and does not rely
    // on getting raw settings.
    termios start{};
    start.c_lflag = ICANON | ECHO | ISIG;
    start.c_iflag = ICRNL | IXANY | BRKINT;
    start.c_oflag = OPOST;
    for (const auto& line : lines)
    {
        DCB state{};
        state.BaudRate = CBR_9600;
        state.ByteSize = line.byteSize;
        state.Parity = line.parity;
        state.StopBits = line.stopBits;
        state.fParity = 1;
        const termios settings = TermiosForState(state, start);
        EXPECT_EQ(settings.c_cflag & CSIZE, line.size) << int(line.byteSize);
        EXPECT_EQ(settings.c_cflag & (PARENB | PARODD | CMSPAR), line.parityFlags) << int(line.parity);
        EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, line.twoStopBits);
        EXPECT_NE(settings.c_iflag & INPCK, 0u);
        EXPECT_EQ(cfgetospeed(&settings), B9600);
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(settings.c_iflag & (ICRNL | IXANY | BRKINT), 0u);
        // A break is counted by the driver, never read as a 0 byte amid the data.
        EXPECT_NE(settings.c_iflag & IGNBRK, 0u);
        EXPECT_EQ(settings.c_oflag & OPOST, 0u);
        // With VMIN at 1 a blocking read of the terminal waits for at least one byte.
        EXPECT_EQ(settings.c_cc[VMIN], 1);

        const DCB back = StateFromTermios(settings, CBR_9600);
        EXPECT_EQ(back.ByteSize, line.byteSize);
        EXPECT_EQ(back.Parity, line.parity);
        // The flag cannot say whether 1.5 or 2 was asked for, so ONE5STOPBITS is read back as
        // TWOSTOPBITS. Code that needs the original value has to keep the DCB itself.
        EXPECT_EQ(back.StopBits, line.twoStopBits ? TWOSTOPBITS : ONESTOPBIT);
        // INPCK is set for the line without parity too, so the flag alone does not mean checking:
        // fParity comes back as 1 only together with a parity bit.
        EXPECT_EQ(back.fParity, line.parity != NOPARITY);
    }

    // Parity is checked only where asked for; without a parity bit INPCK stays on all the same,
    // so that the line discipline drops a break that a USB driver put into the data.
    for (const BYTE parity : {NOPARITY, EVENPARITY})
    {
        DCB state{};
        state.BaudRate = CBR_9600;
        state.ByteSize = 8;
        state.Parity = parity;
        const termios settings = TermiosForState(state, start);
        EXPECT_EQ((settings.c_iflag & INPCK) != 0, parity == NOPARITY) << int(parity);
        // Two different reasons give 0 here: with even parity INPCK is off, and without parity
        // INPCK is on but there is no bit to check.
        EXPECT_EQ(StateFromTermios(settings, CBR_9600).fParity, 0u) << int(parity);
    }

    // The CTS field alone decides about CRTSCTS: RTS_CONTROL_HANDSHAKE without it leaves the flag
    // off, and with it changes nothing more. Of the software handshakes, fOutX gives IXON, which
    // stops our output, and fInX gives IXOFF, which stops the other side.
    const struct
    {
        bool ctsOut;
        DWORD rts;
        bool xOut, xIn;
        tcflag_t cflags, iflags;
    } handshakes[] = {{false, RTS_CONTROL_ENABLE, false, false, 0, 0},
                      {true, RTS_CONTROL_ENABLE, false, false, CRTSCTS, 0},
                      {false, RTS_CONTROL_HANDSHAKE, false, false, 0, 0},
                      {true, RTS_CONTROL_HANDSHAKE, false, false, CRTSCTS, 0},
                      {false, RTS_CONTROL_ENABLE, true, false, 0, IXON},
                      {false, RTS_CONTROL_ENABLE, false, true, 0, IXOFF},
                      {false, RTS_CONTROL_ENABLE, true, true, 0, IXON | IXOFF}};
    for (const auto& handshake : handshakes)
    {
        DCB state{};
        state.BaudRate = 250000; // no Bxxx: the speed is left to termios2
        state.ByteSize = 8;
        state.fOutxCtsFlow = handshake.ctsOut;
        state.fRtsControl = handshake.rts;
        state.fOutX = handshake.xOut;
        state.fInX = handshake.xIn;
        state.XonChar = 17;
        state.XoffChar = 19;
        termios current{};
        // A known speed in the start settings shows that a rate without a constant leaves it as it
        // was; it must still be B4800 after the conversion, where 0 would mean a hang-up.
        cfsetospeed(&current, B4800);
        const termios settings = TermiosForState(state, current);
        EXPECT_EQ(settings.c_cflag & CRTSCTS, handshake.cflags);
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), handshake.iflags);
        EXPECT_EQ(settings.c_cc[VSTART], 17);
        EXPECT_EQ(settings.c_cc[VSTOP], 19);
        EXPECT_EQ(cfgetospeed(&settings), B4800);
    }
}

TEST(SerialTimeoutRules, DeadlinesOfReadsAndWrites)
{
    const auto t0 = SerialClock::now();
    const auto at = [&](int ms)
    { return std::optional<SerialClock::time_point>(t0 + std::chrono::milliseconds(ms)); };
    // An empty optional stands for no deadline. It equals another empty one and differs from each
    // real time, so the comparisons below tell "none" from "now".
    const std::optional<SerialClock::time_point> never;

    // The fields are interval, read multiplier, read constant, write multiplier and write
    // constant. The total of 5000 ms counts from the start. Bytes at 30 ms bring the end forward
    // to 30 + 200 = 230; bytes at 4900 would give 5100, so the total wins at 5000.
    auto interval = TransferTimeouts::ForRead({200, 0, 5000, 0, 0}, 512, t0);
    EXPECT_EQ(interval.Deadline(), at(5000));
    interval.BytesMoved(t0 + std::chrono::milliseconds(30));
    EXPECT_EQ(interval.Deadline(), at(230));
    interval.BytesMoved(t0 + std::chrono::milliseconds(4900));
    EXPECT_EQ(interval.Deadline(), at(5000));
    // The deadline itself already counts as expired. If it did not, a wait that wakes exactly on
    // time would have to go round once more.
    EXPECT_TRUE(interval.HasExpired(t0 + std::chrono::milliseconds(5000)));
    EXPECT_FALSE(interval.HasExpired(t0 + std::chrono::milliseconds(4999)));

    auto intervalOnly = TransferTimeouts::ForRead({50, 0, 0, 0, 0}, 8, t0);
    EXPECT_EQ(intervalOnly.Deadline(), never); // the interval starts with the first byte
    intervalOnly.BytesMoved(t0);
    EXPECT_EQ(intervalOnly.Deadline(), at(50));

    EXPECT_EQ(TransferTimeouts::ForRead({0, 0, 0, 0, 0}, 8, t0).Deadline(), never);
    // The multiplier is per byte asked for, not per byte received: 5 * 10 + 100 = 150 ms.
    EXPECT_EQ(TransferTimeouts::ForRead({0, 10, 100, 0, 0}, 5, t0).Deadline(), at(150));
    // An interval of MAXDWORD is not a time but a choice of mode. With both totals 0 the read
    // takes what is there and ends; with the multiplier at MAXDWORD too it waits up to the
    // constant for its first bytes. A constant with multiplier 0 does not end at once.
    EXPECT_TRUE(TransferTimeouts::ForRead({MAXDWORD, 0, 0, 0, 0}, 8, t0).EndsAtOnce());
    const auto firstBytes = TransferTimeouts::ForRead({MAXDWORD, MAXDWORD, 100, 0, 0}, 8, t0);
    EXPECT_TRUE(firstBytes.EndsWithFirstBytes());
    EXPECT_EQ(firstBytes.Deadline(), at(100));
    EXPECT_FALSE(TransferTimeouts::ForRead({MAXDWORD, 0, 100, 0, 0}, 8, t0).EndsAtOnce());

    // A write uses its own two fields, 5 * 2 + 10 = 20 ms, and ignores the read values; with both
    // at 0 it has no deadline even though the read fields are set.
    EXPECT_EQ(TransferTimeouts::ForWrite({200, 0, 5000, 2, 10}, 5, t0).Deadline(), at(20));
    EXPECT_EQ(TransferTimeouts::ForWrite({200, 0, 5000, 0, 0}, 5, t0).Deadline(), never);
    // The product of two MAXDWORD values plus a third is about 1.8e19 ms, too much for a signed
    // 64-bit number and far more than the clock can hold. The result must stay a time in the
    // distant future, since an overflow could put it in the past and end the write at once.
    const auto huge = TransferTimeouts::ForWrite({0, 0, 0, MAXDWORD, MAXDWORD}, MAXDWORD, t0).Deadline();
    ASSERT_TRUE(huge.has_value());
    EXPECT_GT(*huge, t0 + std::chrono::hours(24 * 365));
}

TEST(SerialLineChanges, CountersAndModemLinesGiveEventsAndErrors)
{
    const LineCounters zero;
    // A sample has two optional parts, the driver's counters and the levels of the modem lines.
    // This one has counters but no levels, so the changes found must come from counting.
    const auto withCounters = [](LineCounters counters) { return LineSample{counters, std::nullopt}; };
    LineCounters frame = zero;
    frame.Frame = 1;
    // The amount a counter has grown by does not matter: one framing error and two overruns give a
    // single EV_ERR, while the error bits keep the kinds apart.
    frame.Overrun = 2;
    LineChanges changes = ChangesBetween(withCounters(zero), withCounters(frame));
    EXPECT_EQ(changes.Events, EV_ERR);
    EXPECT_EQ(changes.Errors, CE_FRAME | CE_OVERRUN);

    LineCounters brk = zero;
    brk.Break = 1;
    // Two changes of DSR leave the line at the level it had before. A comparison of levels would
    // miss such a pulse, but the counter shows it.
    brk.Dsr = 2;
    brk.Ring = 1;
    changes = ChangesBetween(withCounters(zero), withCounters(brk));
    EXPECT_EQ(changes.Events, EV_BREAK | EV_DSR | EV_RING);
    EXPECT_EQ(changes.Errors, CE_BREAK);

    // Without counters the levels are compared: CTS goes off and DSR comes on, and both count as
    // changes whatever their direction. The carrier is on in both samples and gives no event.
    changes = ChangesBetween({std::nullopt, TIOCM_CTS | TIOCM_CD}, {std::nullopt, TIOCM_CD | TIOCM_DSR});
    EXPECT_EQ(changes.Events, EV_CTS | EV_DSR);
    EXPECT_EQ(changes.Errors, 0u);
    EXPECT_EQ(ChangesBetween({}, {}).Events, 0u);

    EXPECT_EQ(ModemStatusOf(TIOCM_CTS | TIOCM_DSR), MS_CTS_ON | MS_DSR_ON);
    // RTS is an output of our own side and has no place in the modem status, so it is dropped.
    EXPECT_EQ(ModemStatusOf(TIOCM_RNG | TIOCM_CD | TIOCM_RTS), MS_RING_ON | MS_RLSD_ON);
}

TEST(SerialDeviceOpen, NamesThatAreNoSerialDevice)
{
    TempDir folder("serial-open");
    folder.Write("plain", "x");
    // The name may be missing, or may lead to something that is no terminal: a plain file, a
    // folder or the null device. A caller that tries out port names gets the same error for each
    // of them and need not tell them apart.
    const std::string names[] = {"\\\\.\\NO_SUCH_PORT", "NO_SUCH_PORT:", "\\\\.\\" + folder.File("plain"),
                                 "\\\\.\\" + folder.Path(), "\\\\.\\NULL"};
    for (const auto& name : names)
    {
        EXPECT_EQ(OpenPortDevice(name), INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << name;
    }
}

TEST_F(SerialDeviceTest, OpenIsExclusiveAndFreedByClose)
{
    // The lock belongs to the terminal and not to the spelling of its name, so another case or the
    // form with a colon is refused as well. The error is "access denied", which a caller can tell
    // from the "not found" of a missing port.
    for (const std::string& name : {"\\\\.\\" + pty.SlaveName(), UpperCase(pty.SlaveName()) + ":"})
    {
        EXPECT_EQ(OpenPortDevice(name), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    ASSERT_TRUE(CloseHandle(device));
    // Stored in the fixture's handle, so that TearDown closes the second device too.
    device = OpenPortDevice(("\\\\.\\" + pty.SlavePath()), 0);
    EXPECT_NE(device, INVALID_HANDLE_VALUE);
}

// The program's own terminal is the user's: /dev/tty and the terminal behind a standard stream
// are refused as a port in use, and nothing of them changes.
TEST(SerialDeviceOpen, TheProgramsOwnTerminalIsRefusedAsBusy)
{
    EXPECT_EQ(OpenPortDevice("\\\\.\\/dev/tty"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    PseudoTerminal own;
    const int slave = open(own.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const termios before = own.SlaveSettings();
    // Standard error is saved, pointed at the slave for the one open, and put back before the
    // results are checked, so a failing check does not leave the test program without it. The
    // error code is read right after the open, before the calls that restore the descriptor.
    const int savedError = dup(2);
    ASSERT_EQ(dup2(slave, 2), 2);
    const HANDLE device = OpenPortDevice("\\\\.\\" + own.SlavePath());
    const DWORD error = GetLastError();
    dup2(savedError, 2);
    close(savedError);
    close(slave);
    EXPECT_EQ(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    // An open that had gone on to configure the terminal before refusing would show here as
    // changed local flags or another speed.
    const termios after = own.SlaveSettings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

// A terminal used as a port is given back as it was found: cooked, echoing, at its own speed.
TEST(SerialDeviceOpen, CloseRestoresTheSettingsFoundAtOpen)
{
    PseudoTerminal line;
    termios cooked = line.SlaveSettings();
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST | ONLCR;
    cfsetspeed(&cooked, B4800);
    // A pseudo-terminal has one set of settings for both ends, so setting them through the master
    // prepares what the port finds at its open.
    ASSERT_EQ(tcsetattr(line.MasterDescriptor(), TCSANOW, &cooked), 0);
    // Read back instead of taken from the structure above, since the driver may adjust what it was
    // given. The comparison at the end is with what the open really found.
    const termios before = line.SlaveSettings();

    const HANDLE device = OpenPortDevice("\\\\.\\" + line.SlavePath());
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    COMMCONFIG config{};
    DWORD size = sizeof config;
    ASSERT_TRUE(GetCommConfig(device, &config, &size));
    config.dcb.BaudRate = 9600;
    ASSERT_TRUE(SetCommConfig(device, &config, sizeof config));
    // The terminal must be raw in between; otherwise the comparison after the close would succeed
    // even if nothing had been restored.
    EXPECT_EQ(line.SlaveSettings().c_lflag & (ICANON | ECHO), 0u);
    ASSERT_TRUE(CloseHandle(device));

    const termios after = line.SlaveSettings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(cfgetospeed(&after), B4800);
}

// What another process sees of the lock: the child only makes system calls.
int LockResultInChild(const std::string& path)
{
    // The exit code carries the answer: 0 if the child got the lock, 1 if the open or the lock was
    // refused, and -1 if the child did not exit normally. It leaves through _exit, which skips the
    // exit handlers and stream buffers copied from the test program, and its lock ends with it.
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

    // One pipe reports that the child has tried the lock, the other keeps the child alive while
    // the parent tries to open the port. Without the first, the parent might open the port before
    // the child has locked it.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0)
    {
        // The child inherits a copy of the writing end. While any copy is open the read below sees
        // no end of file, so the child has to close its own or it would wait for ever.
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
    EXPECT_EQ(OpenPortDevice(("\\\\.\\" + pty.SlaveName()), 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Closing the last writing end makes the child's read return 0, and the child exits. No byte
    // has to be sent, and the wait that follows collects the process.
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

    // The pty forces CS8 and clears PARENB, so byte size and parity are read from the device.
    const auto opened = LookupHandleAs<TermiosDevice>(device);
    ASSERT_NE(opened, nullptr);
    const termios computed = opened->ComputedTermios();
    EXPECT_EQ(computed.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_EQ(computed.c_cflag & (PARENB | PARODD | CMSPAR), static_cast<tcflag_t>(PARENB));

    // Termios has no place for XonLim and XoffLim, so they can come back only if the device keeps
    // the state it was given. The byte size of 7 is another case, since the pseudo-terminal itself
    // holds CS8.
    const DCB readBack = State();
    EXPECT_EQ(readBack.BaudRate, CBR_19200);
    EXPECT_EQ(readBack.ByteSize, 7);
    EXPECT_EQ(readBack.XonLim, 80);
    EXPECT_EQ(readBack.XoffLim, 200);

    // fRtsControl still asks for a handshake here; CRTSCTS goes off because the CTS field does.
    state.StopBits = ONE5STOPBITS;
    state.fOutxCtsFlow = 0;
    state.fOutX = 0;
    state.BaudRate = 250000;
    ASSERT_TRUE(Apply(state)) << GetLastError();
    const termios after = pty.SlaveSettings();
    EXPECT_NE(after.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(after.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(after.c_iflag & IXON, 0u);
    // 250000 has no speed constant, so the rate is read as a number, not through cfgetospeed.
    EXPECT_EQ(ReadBitRate(pty.MasterDescriptor()), 250000u);

    // Going back from a free rate to one with a constant must replace the free rate and not leave
    // it in force.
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
    // Each row spoils one field of a good state: a rate of 0, a byte size below 5 or above 8, a
    // parity past SPACEPARITY, and a stop bit value past TWOSTOPBITS. A refusal can then have one
    // cause only.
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
    // Both places are checked, the state the device remembers and the terminal. A refused call
    // that had stored its values before checking them would show in the first, one that had set
    // the line in the second.
    EXPECT_EQ(State().BaudRate, CBR_38400);
    const termios line = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&line), B38400);
}

TEST_F(SerialDeviceTest, ReadEndsAtTheIntervalAfterTheFirstBytes)
{
    SetTimeouts(200, 5000);
    char buffer[512];
    OverlappedRecord overlapped;
    StartRead(overlapped, buffer, sizeof buffer);
    DWORD count = 99;
    // The last argument FALSE means not to wait, so a read that is still running answers
    // "incomplete".
    EXPECT_FALSE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    const auto sent = Clock::now();
    ASSERT_TRUE(pty.Send(std::string(100, 'a')));
    ASSERT_TRUE(overlapped.Signalled());
    const long elapsed = MillisecondsSince(sent);
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(std::string(buffer, 100), std::string(100, 'a'));
    // The lower bound shows that the read waited for more bytes after the hundred had come. The
    // upper bound lies far below the total of 5000 ms, so it was the interval that ended the read.
    // The clock starts before the send, which can only make the measured time longer.
    EXPECT_GE(elapsed, 200);
    EXPECT_LT(elapsed, 2000);
}

TEST_F(SerialDeviceTest, ReadEndsAtTheTotalWithoutBytes)
{
    SetTimeouts(100, 300);
    char buffer[16];
    OverlappedRecord overlapped;
    const auto started = Clock::now();
    StartRead(overlapped, buffer, sizeof buffer);
    ASSERT_TRUE(overlapped.Signalled());
    const long elapsed = MillisecondsSince(started);
    DWORD count = 99;
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    // A read that runs into its total ends with success and a count of 0, not with an error. The
    // interval of 100 ms has no effect, as it starts with the first byte and none came.
    EXPECT_EQ(count, 0u);
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 2000);
}

TEST_F(SerialDeviceTest, ReadOfTheWholeCountAndReturnAtOnce)
{
    SetTimeouts(0, 0); // no time-out: only the whole count ends it
    char buffer[8];
    OverlappedRecord overlapped;
    StartRead(overlapped, buffer, 4);
    ASSERT_TRUE(pty.Send("ab"));
    // Two of the four bytes have come, and without a time-out the read must go on waiting. The
    // next four bytes complete it with "abcd" and leave "ef" for the read below.
    EXPECT_FALSE(overlapped.Signalled(100));
    ASSERT_TRUE(pty.Send("cdef"));
    ASSERT_TRUE(overlapped.Signalled());
    DWORD count = 0;
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    EXPECT_EQ(std::string(buffer, count), "abcd");

    // Returning at once: the call completes before it returns, and signals as well.
    SetTimeouts(MAXDWORD, 0);
    ASSERT_TRUE(WaitForSlaveInput());
    DWORD done = 99;
    ASSERT_TRUE(ReadFile(device, buffer, sizeof buffer, &done, overlapped.Get()));
    EXPECT_EQ(std::string(buffer, done), "ef");
    ASSERT_TRUE(overlapped.Signalled(0));
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    EXPECT_EQ(count, 2u);
    // The same record is used again, now with nothing left to read: the call still succeeds at
    // once, with a count of 0.
    ASSERT_TRUE(ReadFile(device, buffer, sizeof buffer, &done, overlapped.Get()));
    EXPECT_EQ(done, 0u);
}

TEST_F(SerialDeviceTest, ReadThatEndsWithItsFirstBytes)
{
    COMMTIMEOUTS timeouts{MAXDWORD, MAXDWORD, 300, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(device, &timeouts));
    char buffer[64];
    OverlappedRecord overlapped;
    StartRead(overlapped, buffer, sizeof buffer);
    EXPECT_FALSE(overlapped.Signalled(50));
    ASSERT_TRUE(pty.Send("hello"));
    ASSERT_TRUE(overlapped.Signalled());
    DWORD count = 0;
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    EXPECT_EQ(std::string(buffer, count), "hello");

    const auto started = Clock::now();
    StartRead(overlapped, buffer, sizeof buffer);
    // With TRUE the call itself waits for the end of the read. Nothing is sent this time, so the
    // constant of 300 ms ends it without bytes.
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &count, TRUE));
    EXPECT_EQ(count, 0u);
    EXPECT_GE(MillisecondsSince(started), 300);
}

// As the port works: transfers started on one thread, completed by the device's thread and
// collected on another, which starts the next one from its completion.
TEST_F(SerialDeviceTest, ChainedTransfersAcrossThreads)
{
    SetTimeouts(1000, 5000, 5000);
    constexpr int rounds = 200;
    char answer[9] = {};
    OverlappedRecord read;
    OverlappedRecord write;
    int completed = 0;
    std::thread collector(
        [&]
        {
            for (int round = 0; round < rounds; ++round)
            {
                if (!read.Signalled())
                    return;
                // The event is reset before the next read starts. Resetting it afterwards could
                // wipe out the signal of a read that had already completed, and the next round
                // would wait in vain.
                ResetEvent(read.Get()->hEvent);
                DWORD count = 0;
                if (!GetOverlappedResult(device, read.Get(), &count, FALSE) || count != 8 ||
                    std::string(answer, 8) != "answer" + std::to_string(round % 10) + "!")
                    return;
                ++completed;
                const std::string request = "next" + std::to_string(round % 10);
                if (round + 1 < rounds)
                {
                    // The read is started before the request goes out, so it is in place when the
                    // answer to that request arrives. The answer buffer has been compared by now
                    // and may be overwritten.
                    ReadFileOn(answer, 8, read);
                    WriteFileOn(request.data(), 5, write);
                    // The request string lives for one round only, so its write has to complete
                    // before the round ends; the device may read from the string until then.
                    if (!write.Signalled())
                        return;
                }
            }
        });
    StartRead(read, answer, 8);
    for (int round = 0; round < rounds; ++round)
    {
        ASSERT_TRUE(pty.Send("answer" + std::to_string(round % 10) + "!"));
        // The last round has no request, because the collector starts nothing new after the last
        // answer. Waiting for one here would fail.
        if (round + 1 < rounds)
        {
            ASSERT_EQ(pty.Receive(5), "next" + std::to_string(round % 10));
        }
    }
    collector.join();
    // The count has no lock: the collector alone writes it, and it is read after the join. Any
    // early return in the collector shows as a smaller number.
    EXPECT_EQ(completed, rounds);
}

TEST_F(SerialDeviceTest, BlockingReadAndWriteWithoutOverlapped)
{
    SetTimeouts(0, 0);
    ASSERT_TRUE(pty.Send("xyz"));
    char buffer[3];
    DWORD count = 0;
    // Without a record the call returns when the transfer has ended, and the count is valid at
    // once.
    ASSERT_TRUE(ReadFile(device, buffer, 3, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "xyz");
    ASSERT_TRUE(WriteFile(device, "12", 2, &count, nullptr));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(pty.Receive(2), "12");
}

TEST_F(SerialDeviceTest, WriteCompletesWithTheCountOrAtItsTimeout)
{
    SetTimeouts(0, 0, 300);
    const std::string frame = "\x01\x02\x03\x04\x05\x06\x07\x08";
    OverlappedRecord overlapped;
    // The driver takes the bytes at once: the write completes before it returns.
    EXPECT_TRUE(WriteFileOn(frame.data(), 8, overlapped));
    ASSERT_TRUE(overlapped.Signalled(0));
    DWORD count = 0;
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(pty.Receive(8), frame);

    // Nobody reads the other side: the driver's buffer fills and the time-out ends the write.
    const std::string flood(1 << 20, 'f');
    const auto started = Clock::now();
    // One megabyte is far more than the driver buffers, so part of it stays over and the write is
    // left pending until its 300 ms are up.
    EXPECT_FALSE(WriteFileOn(flood.data(), static_cast<DWORD>(flood.size()), overlapped));
    ASSERT_TRUE(overlapped.Signalled());
    EXPECT_GE(MillisecondsSince(started), 300);
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    // A write ended by its time-out counts as successful and reports the part the driver took. A
    // caller has to compare the count with what it asked for.
    EXPECT_GT(count, 0u);
    EXPECT_LT(count, flood.size());
}

TEST_F(SerialDeviceTest, PurgeAbortsThePendingReadAndLeavesTheWait)
{
    SetTimeouts(0, 0);
    OverlappedRecord wait;
    DWORD events = 77;
    StartLineWait(wait, events);

    char buffer[16];
    OverlappedRecord read;
    StartRead(read, buffer, sizeof buffer);
    ASSERT_TRUE(PurgeComm(device, PURGE_RXABORT | PURGE_TXABORT));
    // Waiting 0 ms shows that the abort is finished when PurgeComm returns, so the caller may
    // reuse the buffer and the record from then on.
    ASSERT_TRUE(read.Signalled(0));
    DWORD count = 0;
    EXPECT_FALSE(GetOverlappedResult(device, read.Get(), &count, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    // The abort flags concern reads and writes; the wait for line events stays pending.
    EXPECT_FALSE(wait.Signalled(0));

    ASSERT_TRUE(pty.Send("ab"));
    ASSERT_TRUE(WaitForSlaveInput());
    ASSERT_TRUE(PurgeComm(device, PURGE_RXCLEAR | PURGE_TXCLEAR));
    DWORD errors = 1;
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(device, &errors, &status));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(status.cbInQue, 0u);

    // A new mask ends the pending wait with success and an event mask of 0, written over the 77
    // from the start. It also finishes the wait before its record and variable go out of scope.
    ASSERT_TRUE(SetCommMask(device, EV_RING));
    ASSERT_TRUE(wait.Signalled(0));
    ASSERT_TRUE(GetOverlappedResult(device, wait.Get(), &count, FALSE));
    EXPECT_EQ(events, 0u);
}

TEST_F(SerialDeviceTest, CloseAbortsEverythingPending)
{
    OverlappedRecord wait;
    DWORD events = 0;
    StartLineWait(wait, events);
    char buffer[16];
    OverlappedRecord read;
    StartRead(read, buffer, sizeof buffer);
    ASSERT_TRUE(CloseHandle(device));
    for (OverlappedRecord* overlapped : {&wait, &read})
    {
        ASSERT_TRUE(overlapped->Signalled(0));
        // The handle is gone after the close, so GetOverlappedResult can no longer tell how the
        // operations ended; the status is read from the record itself.
        EXPECT_EQ(overlapped->Record().Internal, ERROR_OPERATION_ABORTED);
    }
    EXPECT_FALSE(GetOverlappedResult(device, read.Get(), nullptr, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    device = INVALID_HANDLE_VALUE;
}

TEST_F(SerialDeviceTest, HangUpFailsThePendingOperations)
{
    OverlappedRecord wait;
    DWORD events = 0;
    StartLineWait(wait, events);
    char buffer[16];
    OverlappedRecord read;
    // Without time-outs nothing but the hang-up can end the read and the write.
    SetTimeouts(0, 0);
    StartRead(read, buffer, sizeof buffer);
    const std::string flood(1 << 20, 'f'); // more than the driver takes while nobody reads
    OverlappedRecord write;
    EXPECT_FALSE(WriteFileOn(flood.data(), static_cast<DWORD>(flood.size()), write));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    pty.HangUp();
    DWORD count = 0;
    // The completions may come in any order, as the loop waits for the three operations one after
    // another and an event that is already set passes at once.
    for (OverlappedRecord* overlapped : {&read, &write, &wait})
    {
        ASSERT_TRUE(overlapped->Signalled());
        EXPECT_FALSE(GetOverlappedResult(device, overlapped->Get(), &count, FALSE));
        EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    }
    // New operations on a line that has hung up fail in the call itself and are not left pending,
    // so a caller learns of it without waiting.
    EXPECT_FALSE(ReadFileOn(buffer, sizeof buffer, read));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(PurgeComm(device, PURGE_RXCLEAR));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

TEST_F(SerialDeviceTest, LineStatusOfAPseudoTerminal)
{
    DWORD modem = 99;
    ASSERT_TRUE(GetCommModemStatus(device, &modem));
    // A pseudo-terminal has no modem lines, yet the call succeeds and reports all of them as off,
    // so a port on one can still be used.
    EXPECT_EQ(modem, 0u);
    ASSERT_TRUE(pty.Send("12345"));
    ASSERT_TRUE(WaitForSlaveInput());
    DWORD errors = 1;
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(device, &errors, &status));
    // Preset to 1, so that a 0 shows the call has written the value and found no line error.
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(status.cbInQue, 5u);
    EXPECT_EQ(status.cbOutQue, 0u);
    EXPECT_TRUE(SetupComm(device, 16384, 16384));
}
} // namespace
