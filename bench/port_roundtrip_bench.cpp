// Round trip of one 8-byte command and its 1-byte answer through c_Port and the scheduler thread on a
// pseudo-terminal, against the same exchange done with plain blocking reads and writes on a second
// pseudo-terminal in the same run (the limit the line itself sets). Prints median and spread of each
// and the ratio of the medians; then how long receives on the silent line take to end at a 20 ms
// total time-out, against that setting.
#include "port/c_Port.h"
#include "support/PseudoTerminal.h"
#include "system/c_Callback.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int WARM_UP = 200;
constexpr int ROUNDS = 3000;
constexpr int TIMEOUT_MS = 20;
constexpr int TIMEOUT_ROUNDS = 100;

bool ReadExactly(int descriptor, unsigned char* bytes, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        const ssize_t n = read(descriptor, bytes + done, count - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            return false;
    }
    return true;
}

// A pseudo-terminal whose master side answers every 8 bytes with one byte, on a thread of its own.
class AnsweringLine
{
public:
    AnsweringLine()
    {
        termios raw = m_Line.SlaveSettings();
        cfmakeraw(&raw);
        tcsetattr(m_Line.MasterDescriptor(), TCSANOW, &raw);
        if (pipe(m_Stop) != 0)
            throw std::runtime_error("no pipe");
        m_Answerer = std::thread([this] { Answer(); });
    }

    ~AnsweringLine()
    {
        close(m_Stop[1]);
        m_Answerer.join();
        close(m_Stop[0]);
    }

    const std::string& SlavePath() const { return m_Line.SlavePath(); }

private:
    // Ends when the stop pipe is closed.
    void Answer()
    {
        const int master = m_Line.MasterDescriptor();
        unsigned char command[8];
        size_t received = 0;
        const unsigned char answer = 0x06;
        for (;;)
        {
            pollfd descriptors[2] = {{master, POLLIN, 0}, {m_Stop[0], POLLIN, 0}};
            if (poll(descriptors, 2, -1) < 0 && errno != EINTR)
                return;
            if (descriptors[1].revents != 0)
                return;
            if ((descriptors[0].revents & POLLIN) == 0)
                continue;
            const ssize_t n = read(master, command + received, sizeof command - received);
            if (n <= 0)
                continue;
            received += static_cast<size_t>(n);
            if (received < sizeof command)
                continue;
            received = 0;
            if (write(master, &answer, 1) != 1)
                return;
        }
    }

    PseudoTerminal m_Line;
    int m_Stop[2] = {-1, -1};
    std::thread m_Answerer;
};

// The limit: blocking write of the command and read of the answer, nothing else in between.
class PlainExchange
{
public:
    explicit PlainExchange(const std::string& path)
    {
        m_Slave = open(path.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        tcgetattr(m_Slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_Slave, TCSANOW, &raw);
    }
    ~PlainExchange() { close(m_Slave); }

    bool RoundTrip()
    {
        const unsigned char command[8] = {0x55, 1, 2, 3, 4, 5, 6, 0xAA};
        unsigned char answer = 0;
        return write(m_Slave, command, sizeof command) == sizeof command && ReadExactly(m_Slave, &answer, 1);
    }

private:
    int m_Slave = -1;
};

// The count that the last callback of a round delivered, handed from the scheduler thread.
class RoundEnd
{
public:
    void Reset()
    {
        std::lock_guard lock(m_Mutex);
        m_Count.reset();
    }

    void Finish(int count)
    {
        std::lock_guard lock(m_Mutex);
        m_Count = count;
        m_Changed.notify_all();
    }

    // The count, or -1 when the round did not end within a generous bound.
    int Wait()
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_Count.has_value(); })
                   ? *m_Count
                   : -1;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::optional<int> m_Count;
};

// The protocol's way: SendBlock, its completion starts RecvBlock, whose completion ends the round.
class PortExchange
{
public:
    PortExchange()
    {
        m_Sent.Set(this, &PortExchange::ComandSent, "ComandSent", CLASS_PARSER);
        m_Answered.Set(this, &PortExchange::GetResult, "GetResult", CLASS_PARSER);
    }

    bool RoundTrip()
    {
        m_End.Reset();
        return g_Port.SendBlock(sizeof m_Command, m_Command, &m_Sent, false) && m_End.Wait() == 1;
    }

private:
    bool ComandSent(int count, INT_PTR)
    {
        if (count != sizeof m_Command || !g_Port.RecvBlock(1, m_Buffer, &m_Answered))
            m_End.Finish(-1);
        return true;
    }

    bool GetResult(int count, INT_PTR)
    {
        m_End.Finish(count);
        return true;
    }

    const BYTE m_Command[8] = {0x55, 1, 2, 3, 4, 5, 6, 0xAA};
    BYTE m_Buffer[2] = {};
    c_Callback<PortExchange> m_Sent;
    c_Callback<PortExchange> m_Answered;
    RoundEnd m_End;
};

// A receive on a line that stays silent: it ends at the total time-out with nothing.
class SilentReceive
{
public:
    SilentReceive() { m_Done.Set(this, &SilentReceive::GetResult, "GetResult", CLASS_PARSER); }

    bool RoundTrip()
    {
        m_End.Reset();
        return g_Port.RecvBlock(1, m_Buffer, &m_Done) && m_End.Wait() == 0;
    }

private:
    bool GetResult(int count, INT_PTR)
    {
        m_End.Finish(count);
        return true;
    }

    BYTE m_Buffer[2] = {};
    c_Callback<SilentReceive> m_Done;
    RoundEnd m_End;
};

struct Spread
{
    double median;
    double low;  // 10th percentile
    double high; // 90th percentile
};

Spread SpreadOf(std::vector<double> microseconds)
{
    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double share)
    { return microseconds[static_cast<size_t>(share * (microseconds.size() - 1))]; };
    return {at(0.5), at(0.1), at(0.9)};
}

template <class Exchange> double TimeOne(Exchange& exchange)
{
    const auto start = Clock::now();
    if (!exchange.RoundTrip())
        throw std::runtime_error("a round trip failed");
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void Print(const char* name, const Spread& spread)
{
    std::printf("%-28s median %8.1f us   p10 %8.1f us   p90 %8.1f us\n", name, spread.median, spread.low,
                spread.high);
}
} // namespace

int main()
{
    try
    {
        AnsweringLine plainLine;
        AnsweringLine portLine;
        PlainExchange plain(plainLine.SlavePath());
        PortSettings settings;
        settings.HandShake = "OFF";
        settings.Bitrate = "115200";
        settings.ByteSize = "8";
        settings.StopBits = "1";
        settings.Parity = "NONE";
        if (!g_Port.OpenPort(portLine.SlavePath().c_str()) || !g_Port.ConfigPort(settings) ||
            !g_Port.SetTimeOuts(200, 5000, 5000))
            throw std::runtime_error("the port cannot be opened");
        PortExchange port;

        // Interleaved, so that both see the same machine load.
        std::vector<double> plainTimes;
        std::vector<double> portTimes;
        for (int round = 0; round < WARM_UP + ROUNDS; ++round)
        {
            const double plainTime = TimeOne(plain);
            const double portTime = TimeOne(port);
            if (round < WARM_UP)
                continue;
            plainTimes.push_back(plainTime);
            portTimes.push_back(portTime);
        }

        // The line stays silent from here on: each receive ends at its total time-out.
        if (!g_Port.SetTimeOuts(TIMEOUT_MS, TIMEOUT_MS, 5000))
            throw std::runtime_error("the time-outs cannot be set");
        SilentReceive silent;
        std::vector<double> timeoutTimes;
        for (int round = 0; round < TIMEOUT_ROUNDS; ++round)
            timeoutTimes.push_back(TimeOne(silent));
        g_Port.ClosePort();

        const Spread limit = SpreadOf(plainTimes);
        const Spread measured = SpreadOf(portTimes);
        std::printf("%d round trips of an 8-byte command and a 1-byte answer on a pseudo-terminal\n", ROUNDS);
        Print("plain blocking I/O (limit)", limit);
        Print("c_Port and scheduler", measured);
        std::printf("ratio of medians (c_Port / limit): %.2f\n", measured.median / limit.median);
        const Spread timeout = SpreadOf(timeoutTimes);
        std::printf("\n%d receives on a silent line with a total time-out of %d ms\n", TIMEOUT_ROUNDS,
                    TIMEOUT_MS);
        Print("ended after", timeout);
        std::printf("ratio of median to the time-out: %.3f (overshoot %.2f ms)\n",
                    timeout.median / (TIMEOUT_MS * 1000.0), timeout.median / 1000.0 - TIMEOUT_MS);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "port_roundtrip_bench: %s\n", error.what());
        return 1;
    }
}
