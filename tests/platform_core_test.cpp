// The platform core: handles, last error, events and waits, threads, files and system facts.
#include "platform/Win32.h"
#include "platform/posix/ErrnoErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
TEST(PlatformCoreTest, LastErrorIsPerThreadAndMapsErrno)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 1 so that the success code seen afterwards must have been read in the new thread.
    // That thread begins with no error, and the one set here survives it.
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // The codes are written as plain Windows numbers, so the mapping is checked against values
    // that do not come from the layer's own headers. ENOENT and ENOTDIR must stay apart as 2 and
    // 3.
    const struct
    {
        int errnoValue;
        DWORD code;
    } cases[] = {{ENOENT, 2}, {ENOTDIR, 3},     {EACCES, 5},  {EBADF, 6},
                 {EIO, 31},   {ECANCELED, 995}, {ENOSPC, 112}};
    for (const auto& c : cases)
        EXPECT_EQ(ErrorFromErrno(c.errnoValue), c.code) << c.errnoValue;
}

TEST(PlatformCoreTest, FormatMessageGivesTheTextWithItsLineEnd)
{
    char text[500];
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, text, 500, nullptr);
    EXPECT_EQ(std::string(text), "Access is denied.\r\n");
    // The returned length leaves out the terminating zero but includes the line end.
    EXPECT_EQ(length, std::strlen(text));
    EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_IO_PENDING, 0, text, 500, nullptr),
              0u);
    // A number without a text gives 0, and so does a buffer of 4 characters that cannot hold the
    // text: nothing is reported as a cut success.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 123456, 0, text, 500, nullptr), 0u);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, text, 4, nullptr),
              0u);
}

// The text says what the Windows number means, not what the errno it was mapped from says: a
// missing folder on the way is ENOTDIR ("Not a directory") but ERROR_PATH_NOT_FOUND.
TEST(PlatformCoreTest, EveryMappedNumberHasTheTextOfItsOwnMeaning)
{
    char text[500];
    ASSERT_GT(
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ErrorFromErrno(ENOTDIR), 0, text, 500, nullptr),
        0u);
    EXPECT_STREQ(text, "The system cannot find the path specified.\r\n");
    // Runs over the errno values 1 to 133 of Linux, so an errno without a mapping of its own must
    // also end in a code that has a text.
    for (int errnoValue = 1; errnoValue < 134; ++errnoValue)
    {
        const DWORD code = ErrorFromErrno(errnoValue);
        EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, text, 500, nullptr), 0u)
            << "errno " << errnoValue << " gives " << code;
        EXPECT_EQ(std::string(text).find(std::strerror(errnoValue)), std::string::npos) << text;
    }
}

TEST(PlatformCoreTest, WaitReportsTheLowestSignalledEventAndManualResetHolds)
{
    // All three are manual-reset events, and only the last starts signalled. A wait therefore
    // changes none of them, and the later steps build on the state left by the earlier ones.
    HANDLE events[3] = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                        CreateEventA(nullptr, TRUE, FALSE, nullptr),
                        CreateEventA(nullptr, TRUE, TRUE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, INFINITE), WAIT_OBJECT_0 + 2);
    // Event 2 is still signalled, so the answer 1 shows that the lowest index wins.
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1); // not consumed
    ResetEvent(events[1]);
    ResetEvent(events[2]);
    ResetEvent(events[2]); // resetting a reset event is fine
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 20), WAIT_TIMEOUT);
    // The order of the two threads does not matter: a manual-reset event set before the wait
    // begins is still signalled when it does.
    std::thread setter([&] { SetEvent(events[0]); });
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    for (HANDLE event : events)
        EXPECT_TRUE(CloseHandle(event));
}

TEST(PlatformCoreTest, ClosedOrInvalidHandlesFailTheWait)
{
    HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                        CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ASSERT_TRUE(CloseHandle(events[1]));
    EXPECT_FALSE(CloseHandle(events[1]));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Event 0 is valid but not signalled. One bad handle must fail the whole wait at once instead
    // of letting it run into a time-out.
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(events[1]));
    HANDLE none = nullptr;
    EXPECT_EQ(WaitForSingleObject(none, 0), WAIT_FAILED);
    CloseHandle(events[0]);
}

// The argument points to a flag on the test's stack, so the test must wait for the thread before
// it returns.
unsigned RecordThread(void* argument)
{
    *static_cast<std::atomic<bool>*>(argument) = true;
    return 0;
}

TEST(PlatformCoreTest, ThreadHandleIsSignalledWhenTheThreadEnds)
{
    std::atomic<bool> ran{false};
    unsigned id = 0;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &RecordThread, &ran, 0, &id));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(IsCurrentThread(thread));
    EXPECT_TRUE(CloseHandle(thread));
}

// Linux lets a file be unlinked whenever its folder is writable, so the refusal of a read-only
// file has to come from DeleteFileA itself.
TEST(PlatformCoreTest, DeleteRefusesReadOnlyFilesAndFolders)
{
    char pattern[] = "/tmp/platform-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string file = folder + "/image.bin";
    // The mode applies to later opens only, so creating the file for writing works although it
    // ends up read-only.
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0444));
    EXPECT_FALSE(DeleteFileA(file.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileA(folder.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    chmod(file.c_str(), 0644);
    EXPECT_TRUE(DeleteFileA(file.c_str()));
    EXPECT_FALSE(DeleteFileA(file.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    std::filesystem::remove_all(folder);
}

TEST(PlatformCoreTest, SystemFacts)
{
    OSVERSIONINFOA info{};
    // The caller has to state the size of the structure before the call, as Windows demands.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    char name[100];
    ASSERT_TRUE(GetForeignSystemName(name, sizeof name));
    EXPECT_EQ(std::string(name).rfind("Linux ", 0), 0u);

    char path[400];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // Ties the test to the name of its executable; renaming the build target breaks it.
    EXPECT_EQ(std::filesystem::path(std::string(path, length)).filename(), "platform_core_test");
    // A buffer that is too small is filled with three characters and a zero, and the return value
    // is the buffer size, 4, not the length of the text.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, 4), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::strlen(path), 3u);

    const DWORD before = GetTickCount();
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32.
    EXPECT_LT(GetTickCount() - before, 1000u);
}
} // namespace
