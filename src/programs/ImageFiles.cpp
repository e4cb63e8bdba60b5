#include "programs/ImageFiles.h"

#include "platform/termios/UniqueDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#ifndef _WIN32
#include <poll.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#endif

namespace
{
#ifdef _WIN32
// Windows' C library turns line ends around in files not opened as binary, which would change the
// images' bytes. Windows knows no FIFOs that hold an open, and no descriptors that run on into
// another program.
constexpr int READ_FLAGS = O_RDONLY | O_BINARY;
constexpr int CREATE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
#else
// Non-blocking, so that a FIFO named as the image cannot hold the program before the
// regular-file check refuses it; reads of a regular file never block anyway.
constexpr int READ_FLAGS = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
constexpr int CREATE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
#endif

#ifdef _WIN32
bool WaitUntilReadable(int, int)
{
    return true;
}
#else
// Whether fd has bytes or its end to read before stop (a descriptor, or -1 for none) is set.
bool WaitUntilReadable(int fd, int stop)
{
    if (stop < 0)
        return true;
    pollfd events[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    while (::poll(events, 2, -1) < 0)
    {
        // The read that follows tells what is wrong.
        if (errno != EINTR)
            return true;
    }
    return events[1].revents == 0;
}
#endif

// false also when stop is set before all was read.
bool ReadAll(int fd, std::size_t limit, std::string& content, int stop = -1)
{
    char buffer[65536];
    while (content.size() <= limit)
    {
        if (!WaitUntilReadable(fd, stop))
            return false;
        const std::size_t wanted = std::min(sizeof buffer, limit + 1 - content.size());
        const ssize_t count = ::read(fd, buffer, wanted);
        if (count == 0)
            return true;
        // A descriptor left non-blocking by whoever handed it over has nothing yet.
        if (count < 0 && (errno == EINTR || (stop >= 0 && errno == EAGAIN)))
            continue;
        if (count < 0)
            return false;
        content.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
}

bool WriteAll(int fd, std::string_view content)
{
    while (!content.empty())
    {
        const ssize_t count = ::write(fd, content.data(), content.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        content.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Standard input and output carry images as they are.
void UseBinaryMode([[maybe_unused]] int fd)
{
#ifdef _WIN32
    _setmode(fd, _O_BINARY);
#endif
}

} // namespace

bool ReadWholeFile(const std::string& path, std::size_t limit, const WaitStop& stop, std::string& content)
{
    content.clear();
    if (path == "-")
    {
        UseBinaryMode(STDIN_FILENO);
        return ReadAll(STDIN_FILENO, limit, content, stop.Descriptor());
    }
    const UniqueDescriptor file(::open(path.c_str(), READ_FLAGS));
    struct stat status = {};
    return file.IsValid() && ::fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) &&
           ReadAll(file.Get(), limit, content);
}

bool WriteNewFile(const std::string& path, std::string_view content, std::string& error)
{
    UniqueDescriptor file(::open(path.c_str(), CREATE_FLAGS, 0600));
    if (file.IsValid() && WriteAll(file.Get(), content) && file.Close())
        return true;
    error = SystemError(path);
    return false;
}

bool WriteStandardOutput(std::string_view content)
{
    std::fflush(stdout);
    UseBinaryMode(STDOUT_FILENO);
    return WriteAll(STDOUT_FILENO, content);
}
