#include "programs/ImageFiles.h"

#include "platform/Extensions.h"
#include "platform/termios/UniqueDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace
{
namespace fs = std::filesystem;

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

bool ReadAll(int fd, std::size_t limit, std::string& content)
{
    char buffer[65536];
    while (content.size() <= limit)
    {
        const std::size_t wanted = std::min(sizeof buffer, limit + 1 - content.size());
        const ssize_t count = ::read(fd, buffer, wanted);
        if (count == 0)
            return true;
        if (count < 0 && errno == EINTR)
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

#ifdef _WIN32
// A folder of this run's own in the user's temporary folder, under a name that nothing had.
bool MakeTemporaryFolder(std::string& path, std::string& error)
{
    char temporary[MAX_PATH + 1] = "";
    const DWORD length = GetTempPathA(sizeof temporary, temporary);
    if (length == 0 || length > MAX_PATH)
    {
        error = "the temporary folder is not known";
        return false;
    }
    constexpr unsigned ATTEMPTS = 100;
    for (unsigned attempt = 0; attempt < ATTEMPTS; ++attempt)
    {
        path = std::string(temporary) + "eprom-burner-cli." + std::to_string(GetCurrentProcessId()) + "." +
               std::to_string(attempt);
        if (CreateDirectoryA(path.c_str(), nullptr))
            return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    error = "a temporary folder cannot be made in " + std::string(temporary);
    return false;
}
#else
// A folder of this run's own below $TMPDIR (or /tmp).
bool MakeTemporaryFolder(std::string& path, std::string& error)
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                          "/eprom-burner-cli.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        error = SystemError("a temporary folder cannot be made in " + pattern);
        return false;
    }
    path = pattern;
    return true;
}
#endif
} // namespace

StagingFolder::~StagingFolder()
{
    if (m_Path.empty())
        return;
    std::error_code error;
    fs::remove_all(m_Path, error);
}

bool StagingFolder::FilePath(const std::string& name, std::string& path, std::string& error)
{
    if (m_Path.empty() && !MakeTemporaryFolder(m_Path, error))
    {
        m_Path.clear();
        return false;
    }
    path = m_Path + PATH_SEPARATOR + name;
    return true;
}

bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& content)
{
    content.clear();
    if (path == "-")
    {
        UseBinaryMode(STDIN_FILENO);
        return ReadAll(STDIN_FILENO, limit, content);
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
