// Port configuration: line settings from text into the DCB and onto the line, and the time-outs.
#include "platform/Files.h"
#include "platform/posix/serial/TermiosSettings.h"
#include "support/DebugFileCapture.h"
#include "support/FaultSerialDevice.h"
#include "support/PortTestSupport.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

namespace
{
// The port under test is the global g_Port, shared by all tests of the program. Each test
// therefore opens it itself and the fixture closes it, so that no open port or setting in use is
// carried into the next one.
class PortConfigurationTest : public testing::Test
{
protected:
    // Runs after a failed ASSERT too. Devices and terminals that a test body declares are already
    // destroyed at this point.
    void TearDown() override { g_Port.ClosePort(); }

    // Ends the capture to read it, so it belongs behind the last step whose trace a test wants to
    // see.
    std::vector<std::string> PortTexts(const std::string& function)
    {
        return TextsOf(m_Capture.FinishEntries(), "c_Port", function);
    }

    DebugFileCapture m_Capture;
};

// One row: three setting texts as a user would write them, followed by what the terminal must show
// for them. The texts vary in upper and lower case because their spelling must not matter.
struct LineCase
{
    const char* name;
    const char* handShake;
    const char* bitrate;
    const char* stopBits;
    // Expected for both directions, since the port has a single bit rate.
    speed_t speed;
    bool twoStopBits;
    bool rtsCts;
    // Output that pauses on a received XOFF is IXON in termios, and input that sends XOFF itself
    // is IXOFF. The two are easily swapped, so the one-directional rows SoftToModem and SoftToPc
    // set just one of them.
    bool xonOut;
    bool xonIn;
};

class PortLineSettingsTest : public PortConfigurationTest, public testing::WithParamInterface<LineCase>
{
};

TEST_P(PortLineSettingsTest, ReachTheOtherSideOfAPseudoTerminal)
{
    const LineCase& line = GetParam();
    PseudoTerminal terminal;
    ASSERT_TRUE(g_Port.OpenPort(terminal.SlaveName().c_str()));
    PortSettings settings = LineSettings(line.handShake, line.bitrate, line.stopBits);
    ASSERT_TRUE(g_Port.ConfigPort(settings));
    EXPECT_TRUE(g_Port.IsConfigured());

    // Read from the terminal and not from the port, so the whole way through text, DCB and termios
    // is covered.
    const termios seen = terminal.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&seen), line.speed);
    EXPECT_EQ(cfgetispeed(&seen), line.speed);
    EXPECT_EQ((seen.c_cflag & CSTOPB) != 0, line.twoStopBits);
    EXPECT_EQ((seen.c_cflag & CRTSCTS) != 0, line.rtsCts);
    EXPECT_EQ((seen.c_iflag & IXON) != 0, line.xonOut);
    EXPECT_EQ((seen.c_iflag & IXOFF) != 0, line.xonIn);
    // The control characters are compared only where a software handshake uses them; 17 and 19 are
    // the ASCII codes DC1 and DC3, the usual XON and XOFF.
    if (line.xonOut || line.xonIn)
    {
        EXPECT_EQ(seen.c_cc[VSTART], 17);
        EXPECT_EQ(seen.c_cc[VSTOP], 19);
    }
}

INSTANTIATE_TEST_SUITE_P(
    HandShakes, PortLineSettingsTest,
    testing::Values(LineCase{"Off", "OFF", "9600", "1", B9600, false, false, false, false},
                    LineCase{"RtsCts", "rts+cts", "19200", "2", B19200, true, true, false, false},
                    LineCase{"SoftBiDir", "SoftBiDir", "115200", "1", B115200, false, false, true, true},
                    LineCase{"SoftToModem", "SOFTTOMODEM", "2400", "2", B2400, true, false, true, false},
                    LineCase{"SoftToPc", "SOFTTOPC", "57600", "1", B57600, false, false, false, true}),
    CaseName());

// The expected values are termios flags: the size is one value of the CSIZE field, and the parity
// is the full combination of flags, 0 for none.
struct FramingCase
{
    const char* name;
    const char* byteSize;
    const char* parity;
    tcflag_t size;
    tcflag_t parityFlags;
};

class PortFramingTest : public PortConfigurationTest, public testing::WithParamInterface<FramingCase>
{
};

// A pseudo-terminal forces 8 data bits and no parity, so these are checked on the termios that the
// layer makes of the port's DCB.
TEST_P(PortFramingTest, ByteSizeAndParityReachTheTermiosOfTheLine)
{
    const FramingCase& framing = GetParam();
    PseudoTerminal terminal;
    ASSERT_TRUE(g_Port.OpenPort(terminal.SlaveName().c_str()));
    PortSettings settings = LineSettings("OFF", "9600", "1", framing.parity);
    settings.ByteSize = framing.byteSize;
    ASSERT_TRUE(g_Port.ConfigPort(settings));
    // The terminal's present settings serve as the base on which the port's DCB is laid, just as
    // when a real line is configured.
    const termios computed = TermiosForState(g_Port.GetDcb(), terminal.SlaveSettings());
    // CSIZE covers several bits that form one value, so it must be masked and compared; testing
    // for a single bit would confuse the sizes.
    EXPECT_EQ(computed.c_cflag & CSIZE, framing.size);
    // Masks all three parity flags so that a surplus one is noticed as well. Mark is odd parity
    // plus CMSPAR, and space is even parity plus CMSPAR.
    EXPECT_EQ(computed.c_cflag & (PARENB | PARODD | CMSPAR), framing.parityFlags);
}

INSTANTIATE_TEST_SUITE_P(Framings, PortFramingTest,
                         testing::Values(FramingCase{"EightNone", "8", "NONE", CS8, 0},
                                         FramingCase{"SevenEven", "7", "even", CS7, PARENB},
                                         FramingCase{"FiveOdd", "5", "Odd", CS5, PARENB | PARODD},
                                         FramingCase{"SixMark", "6", "MARK", CS6, PARENB | PARODD | CMSPAR},
                                         FramingCase{"EightSpace", "8", "space", CS8, PARENB | CMSPAR}),
                         CaseName());

// The name is the handshake text handed to the port as well as the label of the test. The other
// fields are the only parts of the DCB that differ between handshakes.
struct HandShakeCase
{
    const char* name;
    bool ctsOut;
    // Receiving is throttled by RTS only in the two rows with RTS in their name; in the others the
    // line is simply held on.
    DWORD rtsControl;
    bool outX;
    bool inX;
};

class PortHandShakeTest : public PortConfigurationTest, public testing::WithParamInterface<HandShakeCase>
{
};

TEST_P(PortHandShakeTest, SetsTheDcbFieldsOfItsRow)
{
    const HandShakeCase& row = GetParam();
    // Plays the part of COM3 and so has to exist before the port is opened.
    FaultSerialDevice device("COM3");
    ASSERT_TRUE(g_Port.OpenPort("COM3"));
    PortSettings settings = LineSettings(row.name);
    ASSERT_TRUE(g_Port.ConfigPort(settings));

    // Asks the device and not g_Port, so the values must really have been handed over.
    const DCB dcb = device.State();
    EXPECT_EQ(dcb.fOutxCtsFlow, row.ctsOut);
    EXPECT_EQ(dcb.fRtsControl, row.rtsControl);
    EXPECT_EQ(dcb.fOutX, row.outX);
    EXPECT_EQ(dcb.fInX, row.inX);
    // From here on the values are the same for every row: DSR is ignored, DTR stays on, and the
    // XON and XOFF characters and limits are set even where no software handshake uses them.
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fDsrSensitivity, 0u);
    EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
    EXPECT_EQ(dcb.XonChar, 17);
    EXPECT_EQ(dcb.XoffChar, 19);
    EXPECT_EQ(dcb.XonLim, 80);
    EXPECT_EQ(dcb.XoffLim, 200);
    EXPECT_EQ(dcb.fTXContinueOnXoff, 1u);
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.fParity, 0u);
    EXPECT_EQ(dcb.fAbortOnError, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, PortHandShakeTest,
                         testing::Values(HandShakeCase{"off", false, RTS_CONTROL_ENABLE, false, false},
                                         HandShakeCase{"CTS", true, RTS_CONTROL_ENABLE, false, false},
                                         HandShakeCase{"RTS", false, RTS_CONTROL_HANDSHAKE, false, false},
                                         HandShakeCase{"RTS+CTS", true, RTS_CONTROL_HANDSHAKE, false, false},
                                         HandShakeCase{"SoftToModem", false, RTS_CONTROL_ENABLE, true, false},
                                         HandShakeCase{"SOFTTOPC", false, RTS_CONTROL_ENABLE, false, true},
                                         HandShakeCase{"SOFTBIDIR", false, RTS_CONTROL_ENABLE, true, true}),
                         CaseName());

TEST_F(PortConfigurationTest, EachStepTracesWhatItSet)
{
    FaultSerialDevice device("COM3");
    ASSERT_TRUE(g_Port.OpenPort("COM3"));
    // Differs from the usual settings in each value, so a trace that printed a default would be
    // noticed.
    PortSettings settings = LineSettings("rts+cts", "38400", "1.5", "even");
    // Parity checking is a switch of its own: it sets fParity, which stays 0 in the handshake
    // table above.
    settings.CheckParity = true;
    ASSERT_TRUE(g_Port.ConfigPort(settings));
    EXPECT_EQ(device.State().Parity, EVENPARITY);
    EXPECT_EQ(device.State().StopBits, ONE5STOPBITS);
    EXPECT_EQ(device.State().fParity, 1u);

    // A single ConfigPort call leaves entries under four function names, one for each step, and
    // all are taken from one finished capture.
    const auto entries = m_Capture.FinishEntries();
    // The handshake is traced in upper case although it was given in lower case, because
    // ConfigPort converts the text before it compares it.
    EXPECT_EQ(TextsOf(entries, "c_Port", "ConfigPort"), (std::vector<std::string>{"Handshake : RTS+CTS"}));
    EXPECT_EQ(TextsOf(entries, "c_Port", "SetSoftwareHandshake"),
              (std::vector<std::string>{
                  "X-Out N, X-In N, XONchar 17, XOFFchar 19, XON-Limit 80, XOFF-Limit 200, ContOnXOFF Y"}));
    EXPECT_EQ(TextsOf(entries, "c_Port", "SetHardwareHandshake"),
              (std::vector<std::string>{"CTSout Y, DSRout N, DSRin N, DTR AlwaysON, RTS Handshake"}));
    EXPECT_EQ(TextsOf(entries, "c_Port", "SetUartConfig"),
              (std::vector<std::string>{"BitRate 38400, Multiplier 1, ByteSize 8, StopBits 1.5, Parity even, "
                                        "CheckParity Y, AbortOnError N"}));
}

TEST_F(PortConfigurationTest, HardwareHandshakeNamesEveryMode)
{
    FaultSerialDevice device("COM3");
    ASSERT_TRUE(g_Port.OpenPort("COM3"));
    // Called directly, without ConfigPort, because no handshake text leads to these combinations.
    // The effect is read from the port's own DCB.
    g_Port.SetHardwareHandshake(false, true, true, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE);
    g_Port.SetHardwareHandshake(true, false, false, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_TOGGLE);
    EXPECT_EQ(g_Port.GetDcb().fRtsControl, RTS_CONTROL_TOGGLE);
    EXPECT_EQ(g_Port.GetDcb().fDtrControl, DTR_CONTROL_HANDSHAKE);
    // The toggle mode adds no RTS part to the trace, so the second text ends after DTR.
    EXPECT_EQ(PortTexts("SetHardwareHandshake"),
              (std::vector<std::string>{"CTSout N, DSRout Y, DSRin Y, DTR AlwaysOFF, RTS AlwaysOFF",
                                        "CTSout Y, DSRout N, DSRin N, DTR Handshake"}));
}

// One setting is bad in each row. The last two fields say which step must complain and with which
// exact text.
struct Refusal
{
    const char* name;
    const char* handShake;
    const char* stopBits;
    const char* parity;
    const char* function;
    const char* text;
};

class PortRefusedSettingTest : public PortConfigurationTest, public testing::WithParamInterface<Refusal>
{
};

TEST_P(PortRefusedSettingTest, LeavesThePortOpenAndTheDeviceUnchanged)
{
    const Refusal& refusal = GetParam();
    FaultSerialDevice device("COM3");
    ASSERT_TRUE(g_Port.OpenPort("COM3"));
    // Taken before the attempt, so the comparison below shows that a refused setting never reaches
    // the device.
    const DCB before = device.State();
    // The bit rate is valid in every row; the refusal must come from the text under test alone.
    PortSettings settings = LineSettings(refusal.handShake, "4800", refusal.stopBits, refusal.parity);
    EXPECT_FALSE(g_Port.ConfigPort(settings));
    EXPECT_TRUE(g_Port.IsOpen());
    EXPECT_FALSE(g_Port.IsConfigured());
    EXPECT_EQ(device.State().BaudRate, before.BaudRate);

    // A step may trace something else before it refuses, so only its last entry is compared.
    const auto entries = EntriesOf(m_Capture.FinishEntries(), "c_Port", refusal.function);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().text, refusal.text);
    // A bad name counts as a mistake in the settings, not as a failure of the driver, and
    // therefore does not close the port.
    EXPECT_EQ(entries.back().type, TRACE_INI_ERROR);
}

// Names are compared as texts after conversion to upper case, without trimming: " off" is reported
// as " OFF" with its blank, and "1.50" is refused although it equals 1.5 as a number. The
// handshake is refused by ConfigPort itself, stop bits and parity by SetUartConfig.
INSTANTIATE_TEST_SUITE_P(Names, PortRefusedSettingTest,
                         testing::Values(Refusal{"SlashInHandShake", "RTS/CTS", "1", "NONE", "ConfigPort",
                                                 "Illegaler Parameter : RTS/CTS"},
                                         Refusal{"BlankBeforeHandShake", " off", "1", "NONE", "ConfigPort",
                                                 "Illegaler Parameter :  OFF"},
                                         Refusal{"StopBitsWithZero", "OFF", "1.50", "NONE", "SetUartConfig",
                                                 "Setzen auf \"1.50\" Stopbits nicht möglich !"},
                                         Refusal{"BlankBeforeStopBits", "OFF", " 1", "NONE", "SetUartConfig",
                                                 "Setzen auf \" 1\" Stopbits nicht möglich !"},
                                         Refusal{"BlankAfterParity", "OFF", "1", "odd ", "SetUartConfig",
                                                 "Setzen auf Parität \"ODD \" nicht möglich !"}),
                         CaseName());

// The fields of the DCB that the line settings do not name keep what the driver reported at open.
TEST_F(PortConfigurationTest, FieldsThatNoSettingNamesKeepTheDriversValues)
{
    FaultSerialDevice device("COM3");
    {
        // A second handle plays an earlier user of the line who leaves unusual values behind. It
        // shares nothing, as the 0 says, so it must be closed before the port can open the device.
        const HANDLE other = CreateFileA("\\\\.\\COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        COMMCONFIG config{};
        DWORD size = sizeof config;
        // Reading first and changing single fields keeps all the others as the driver had them.
        ASSERT_TRUE(GetCommConfig(other, &config, &size));
        config.dcb.fNull = 1;
        config.dcb.fErrorChar = 1;
        config.dcb.ErrorChar = '?';
        config.dcb.EofChar = 26;
        config.dcb.EvtChar = '\n';
        ASSERT_TRUE(SetCommConfig(other, &config, size));
        CloseHandle(other);
    }
    ASSERT_TRUE(g_Port.OpenPort("COM3"));
    PortSettings settings = LineSettings("SOFTBIDIR", "2400", "2", "odd");
    ASSERT_TRUE(g_Port.ConfigPort(settings));
    const DCB dcb = device.State();
    // The five values planted above must have survived the port's own configuration, while rate,
    // parity and stop bits are the new ones.
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fNull, 1u);
    EXPECT_EQ(dcb.fErrorChar, 1u);
    EXPECT_EQ(dcb.ErrorChar, '?');
    EXPECT_EQ(dcb.EofChar, 26);
    EXPECT_EQ(dcb.EvtChar, '\n');
    EXPECT_EQ(dcb.BaudRate, 2400u);
    EXPECT_EQ(dcb.Parity, ODDPARITY);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
}

TEST_F(PortConfigurationTest, RefusalKeepsAnEarlierConfiguration)
{
    FaultSerialDevice device("COM3");
    ASSERT_TRUE(g_Port.OpenPort("COM3"));
    PortSettings good = LineSettings();
    ASSERT_TRUE(g_Port.ConfigPort(good));
    // No handshake has this name, so the call fails before anything reaches the device, and the
    // port still counts as configured from the first call.
    PortSettings bad = LineSettings("XON");
    EXPECT_FALSE(g_Port.ConfigPort(bad));
    EXPECT_TRUE(g_Port.IsConfigured());
}

TEST_F(PortConfigurationTest, BitRateTextIsConvertedAsTheCLibraryDoes)
{
    FaultSerialDevice device("COM3");
    ASSERT_TRUE(g_Port.OpenPort("COM3"));
    // The leading blank and the plus sign are accepted and conversion stops at the "b", which
    // leaves 1200. Text behind the number is not an error.
    PortSettings settings = LineSettings("OFF", " +1200baud");
    ASSERT_TRUE(g_Port.ConfigPort(settings));
    EXPECT_EQ(device.State().BaudRate, 1200u);
}

TEST_F(PortConfigurationTest, RateThatTheDriverRejectsClosesThePort)
{
    PseudoTerminal terminal;
    ASSERT_TRUE(g_Port.OpenPort(terminal.SlaveName().c_str()));
    // A text without digits converts to 0. The port does not check the rate itself, so the refusal
    // comes from the driver and, unlike a refused name, closes the port.
    PortSettings settings = LineSettings("OFF", "abc");
    EXPECT_FALSE(g_Port.ConfigPort(settings));
    EXPECT_FALSE(g_Port.IsOpen());
    const auto entries = m_Capture.FinishEntries();
    // The rate 0 is traced before the failure, which shows that SetUartConfig accepted it.
    EXPECT_EQ(TextsOf(entries, "c_Port", "SetUartConfig").back().rfind("BitRate 0, ", 0), 0u);
    const auto failures = EntriesOf(entries, "c_Port", "ConfigPort");
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().type, TRACE_API_ERROR);
    EXPECT_EQ(failures.back().text.rfind("Der Port Status konnte nicht gesetzt werden. Fehler Nr. ", 0), 0u);
    // The slave name comes without "/dev/", and the reason adds it.
    EXPECT_EQ(g_Port.GetOpenFailure().Str(),
              "The serial driver of /dev/" + terminal.SlaveName() + " does not take 0 bit/s.");
}

// The reason names the bit rate only where nothing else can be what the driver refused.
TEST_F(PortConfigurationTest, ARefusedConfigurationNamesTheRateOnlyWhereItIsTheCause)
{
    // The same call fails in three ways. An invalid parameter with 8 data bits leaves only the
    // rate to blame; with 7 data bits the framing might be the cause, and a general failure says
    // nothing about parameters. The last two therefore give no reason.
    const struct
    {
        DWORD error;
        const char* byteSize;
        std::string reason;
    } cases[] = {
        {ERROR_INVALID_PARAMETER, "8", "The serial driver of \\\\.\\COM3 does not take 460800 bit/s."},
        {ERROR_INVALID_PARAMETER, "7", ""},
        {ERROR_GEN_FAILURE, "8", ""}};
    for (const auto& refused : cases)
    {
        FaultSerialDevice device("COM3");
        ASSERT_TRUE(g_Port.OpenPort("COM3"));
        // Armed after the opening, so that only the configuration meets the error.
        device.FailCall(SerialCall::SetCommConfig, refused.error);
        PortSettings settings = LineSettings("OFF", "460800");
        settings.ByteSize = refused.byteSize;
        EXPECT_FALSE(g_Port.ConfigPort(settings));
        EXPECT_EQ(g_Port.GetOpenFailure().Str(), refused.reason) << refused.error << " " << refused.byteSize;
        // The failed configuration has closed the port. Opening it again must clear the old
        // reason, or a later failure would be explained with it.
        ASSERT_TRUE(g_Port.OpenPort("COM3"));
        EXPECT_EQ(g_Port.GetOpenFailure().Str(), "");
        // Closes the port while this turn's device still exists; the next turn creates a new COM3.
        g_Port.ClosePort();
    }
}

TEST_F(PortConfigurationTest, TimeOutsReachTheDevice)
{
    FaultSerialDevice device("COM3");
    ASSERT_TRUE(g_Port.OpenPort("COM3"));
    // The order is receive interval, receive total, send total, all in milliseconds.
    ASSERT_TRUE(g_Port.SetTimeOuts(200, 5000, 5000));
    const COMMTIMEOUTS timeouts = device.Timeouts();
    EXPECT_EQ(timeouts.ReadIntervalTimeout, 200u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 5000u);
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 5000u);
    // With multipliers of 0 the total times do not grow with the length: a block of 512 bytes gets
    // the same 5000 ms as a single one.
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(PortTexts("SetTimeOuts"),
              (std::vector<std::string>{"RxInterval 200, RxTotal 5000, TxTotal 5000"}));
}

TEST_F(PortConfigurationTest, FailingDeviceCallsCloseThePort)
{
    // A row names the device call that is made to fail, the port method that runs into it and the
    // start of the text it must trace.
    struct Case
    {
        SerialCall call;
        const char* function;
        const char* text;
    };
    for (const Case& step :
         {Case{SerialCall::SetCommConfig, "ConfigPort", "Der Port Status konnte nicht gesetzt werden."},
          Case{SerialCall::SetCommTimeouts, "SetTimeOuts", "Die TimeOuts konnten nicht gesetzt werden."}})
    {
        // Each turn has its own capture, so the last entry of a function cannot stem from the turn
        // before. It stands ahead of the device and thus outlives it.
        DebugFileCapture capture;
        FaultSerialDevice device("COM3");
        ASSERT_TRUE(g_Port.OpenPort("COM3"));
        device.FailCall(step.call, ERROR_GEN_FAILURE);
        PortSettings settings = LineSettings();
        // Picks the port method that issues the failing device call; the settings are used only by
        // ConfigPort.
        const bool done = step.call == SerialCall::SetCommConfig ? g_Port.ConfigPort(settings)
                                                                 : g_Port.SetTimeOuts(10, 20, 30);
        EXPECT_FALSE(done);
        EXPECT_FALSE(g_Port.IsOpen());
        // The device's view is checked too: a port that merely marked itself closed would leave
        // the handle open.
        EXPECT_FALSE(device.IsOpen());
        const auto entries = EntriesOf(capture.FinishEntries(), "c_Port", step.function);
        ASSERT_FALSE(entries.empty());
        // 31 is ERROR_GEN_FAILURE. The system's message follows, so only the part before it is
        // compared.
        EXPECT_EQ(entries.back().text.rfind(std::string(step.text) + " Fehler Nr. 31 :  ", 0), 0u)
            << entries.back().text;
    }
}

TEST_F(PortConfigurationTest, ClosedPortRefusesAndKeepsItsValues)
{
    // A copy from before the attempt. The closed port must not take over the values 1, 2 and 3 for
    // a later opening.
    const COMMTIMEOUTS before = g_Port.GetTimeOuts();
    PortSettings settings = LineSettings();
    EXPECT_FALSE(g_Port.ConfigPort(settings));
    EXPECT_FALSE(g_Port.SetTimeOuts(1, 2, 3));
    EXPECT_EQ(g_Port.GetTimeOuts().ReadIntervalTimeout, before.ReadIntervalTimeout);
    EXPECT_EQ(g_Port.GetTimeOuts().WriteTotalTimeoutConstant, before.WriteTotalTimeoutConstant);
    const auto entries = m_Capture.FinishEntries();
    for (const char* function : {"ConfigPort", "SetTimeOuts"})
    {
        const auto refusals = EntriesOf(entries, "c_Port", function);
        // Exactly one entry for each function: the check for an open port comes first and ends the
        // call, so no setting is examined or traced.
        ASSERT_EQ(refusals.size(), 1u) << function;
        EXPECT_EQ(refusals[0].text, "Der Port ist nicht geöffnet !");
        // Calling a closed port is an error of the calling code, which sets it apart from bad
        // settings and from driver failures.
        EXPECT_EQ(refusals[0].type, TRACE_PROGRAMMERS_ERROR);
    }
}
} // namespace
