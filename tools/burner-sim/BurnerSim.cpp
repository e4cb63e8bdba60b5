/*
 * Runs the burner as a loop over a serial line: bytes read become frame events, each event becomes
 * a Reply, and its steps are sent at their due times. All of this happens on one thread, so the
 * next frame is not read until the current answer is finished. The stop descriptor is watched both
 * in the main poll and in the waits while answering, which lets Stop() end the thread at either
 * place.
 */
#include "BurnerSim.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// The burner is built from the member, as the parameter has been moved from by then; this needs
// m_Config declared before m_Burner.
BurnerSim::BurnerSim(BurnerSimConfig config) : m_Config(std::move(config)), m_Burner(m_Config) {}

BurnerSim::~BurnerSim()
{
    Stop();
}

bool BurnerSim::Open(std::string& error)
{
    // The images are read first, so a bad one fails before a line is opened.
    return m_Burner.Load(error) && m_Line.Open(m_Config.Line, error);
}

bool BurnerSim::Start(std::string& error)
{
    if (!Open(error))
    {
        return false;
    }
    // Must exist before the thread starts, which takes its descriptor.
    m_StopEvent.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_StopEvent.IsValid())
    {
        error = "cannot create the stop event";
        return false;
    }
    m_Thread = std::thread([this] { Serve(m_StopEvent.Get()); });
    return true;
}

void BurnerSim::Stop()
{
    // False if the thread never started or was already joined, which makes a second call harmless.
    if (m_Thread.joinable())
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_StopEvent.Get(), &one, sizeof one);
        m_Thread.join();
    }
    // Only after the join, as the thread uses both the event and the line.
    m_StopEvent.Reset();
    m_Line.HangUp();
}

bool BurnerSim::Serve(int stopFd)
{
    FrameReader reader(m_Config.ResyncGap);
    std::vector<FrameReader::Event> events;
    std::array<std::uint8_t, 4096> buffer{};
    for (;;)
    {
        pollfd fds[3] = {{stopFd, POLLIN, 0}, {m_Line.WatchFd(), POLLIN, 0}, {m_Line.Fd(), POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            Report("cannot wait for the line");
            return false;
        }
        if (fds[0].revents != 0)
        {
            return true;
        }
        // The host's closes first, so that its leftovers are dropped before a new frame is answered.
        if (fds[1].revents != 0)
        {
            m_Line.OnWatchEvents();
        }
        if (fds[2].revents == 0)
        {
            continue;
        }
        const long got = m_Line.Read(buffer);
        if (got < 0)
        {
            Report("the line is gone");
            return false;
        }
        const auto now = SerialLine::Clock::now();
        reader.Feed(std::span(buffer.data(), static_cast<std::size_t>(got)), now, events);
        const auto arrival = m_Line.ArrivalOf(static_cast<std::size_t>(got), now);
        for (const FrameReader::Event& event : events)
        {
            // Anything but an answer ends serving and drops the events left; only a failure
            // returns false.
            if (const Outcome outcome = Respond(event, arrival, stopFd); outcome != Outcome::Answered)
            {
                return outcome != Outcome::Failed;
            }
        }
        events.clear();
        // Answering may take longer than the gap, so the gap is measured afresh from here.
        reader.RestartGap(SerialLine::Clock::now());
    }
}

BurnerSim::Outcome BurnerSim::Respond(const FrameReader::Event& event, SerialLine::Clock::time_point arrival,
                                      int stopFd)
{
    const Reply reply = m_Burner.Answer(event);
    if (m_Config.Verbose)
    {
        Report(reply.Log);
    }
    if (!reply.Warning.empty())
    {
        Report(reply.Warning);
    }
    if (reply.HangUp)
    {
        m_Line.HangUp();
        return Outcome::HungUp;
    }
    if (reply.Break)
    {
        m_Line.SendBreak();
    }
    // Counts from the later of the two: if the arrival lies 10 ms ahead and the step waits 5 ms,
    // it is sent 15 ms from now.
    auto from = std::max(arrival, SerialLine::Clock::now());
    for (const Reply::Step& step : reply.Steps)
    {
        // No line descriptor is given, so running into the deadline is the normal outcome.
        WaitResult result = WaitFor(-1, 0, stopFd, from + step.Wait);
        if (result == WaitResult::TimedOut && !m_Line.HostListening())
        {
            // The host closed the port meanwhile: what is left of the answer is lost.
            return Outcome::Answered;
        }
        if (result == WaitResult::TimedOut)
        {
            result = m_Line.Send(step.Bytes, stopFd);
        }
        if (result == WaitResult::Stopped)
        {
            return Outcome::Stopped;
        }
        if (result != WaitResult::Ready)
        {
            Report("cannot send the answer");
            return Outcome::Failed;
        }
        from = SerialLine::Clock::now();
    }
    return Outcome::Answered;
}

void BurnerSim::Report(const std::string& text) const
{
    std::fprintf(stderr, "burner-sim: %s\n", text.c_str());
}
