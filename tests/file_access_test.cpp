// Disk files: the Win32 file functions of the platform, and the file access members of the system
// object with their trace entries.
#include "platform/Extensions.h"
#include "platform/Serial.h"
#include "platform/posix/KernelObject.h"
#include "support/DebugFileCapture.h"
#include "support/FileReplacement.h"
#include "support/FileSizeLimit.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "support/UnfinishedFile.h"
#include "support/UserWithoutAccess.h"
#include "system/c_System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace
{
// Leaves the outcome in GetLastError, which the tests read directly after the call, before another
// function can change it.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition)
{
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Drops the file type and keeps the permission bits with setuid, setgid and sticky. Because stat
// follows links, a link's path would give the mode of its target.
mode_t ModeOf(const std::string& path)
{
    struct stat status
    {
    };
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Gives each test a folder of its own. m_File is just a path in it: no file exists there until the
// test makes one.
class DiskFiles : public testing::Test
{
protected:
    TempDir m_Dir{"eprom-files"};
    // Built from m_Dir, so it must stay declared after it.
    std::string m_File = m_Dir.File("data.bin");
};

// ---- The platform's file functions ----

TEST_F(DiskFiles, DispositionsAsOnWindows)
{
    // Each disposition is tried twice, once with no file and once with a file holding "old".
    struct Case
    {
        bool exists;
        DWORD disposition;
        // ERROR_ALREADY_EXISTS also goes with an open handle: CREATE_ALWAYS and OPEN_ALWAYS report
        // it when the file was there before.
        DWORD error; // ERROR_SUCCESS: opens
        // A null pointer means that no file may exist afterwards; "" means an empty one must.
        const char* contentAfter;
    } cases[] = {
        {false, CREATE_NEW, ERROR_SUCCESS, ""},
        {true, CREATE_NEW, ERROR_FILE_EXISTS, "old"},
        {false, CREATE_ALWAYS, ERROR_SUCCESS, ""},
        {true, CREATE_ALWAYS, ERROR_ALREADY_EXISTS, ""},
        {false, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
        {true, OPEN_EXISTING, ERROR_SUCCESS, "old"},
        {false, OPEN_ALWAYS, ERROR_SUCCESS, ""},
        {true, OPEN_ALWAYS, ERROR_ALREADY_EXISTS, "old"},
        {false, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
        {true, TRUNCATE_EXISTING, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases)
    {
        // Removes what the previous case left, so that a case without a file really starts without
        // one.
        unlink(m_File.c_str());
        if (c.exists)
        {
            ASSERT_TRUE(m_Dir.Write("data.bin", "old"));
        }
        HANDLE handle = Open(m_File, GENERIC_WRITE, 0, c.disposition);
        // Taken before CloseHandle and the folder checks, which could change it. A plain success
        // is expected to report ERROR_SUCCESS, not an error left from earlier.
        const DWORD error = GetLastError();
        const bool opens = c.error == ERROR_SUCCESS || c.error == ERROR_ALREADY_EXISTS;
        EXPECT_EQ(handle != INVALID_HANDLE_VALUE, opens) << c.disposition << " exists " << c.exists;
        EXPECT_EQ(error, c.error) << c.disposition << " exists " << c.exists;
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        EXPECT_EQ(m_Dir.Exists("data.bin"), c.contentAfter != nullptr);
        if (c.contentAfter != nullptr)
        {
            EXPECT_EQ(m_Dir.Read("data.bin"), c.contentAfter) << c.disposition << " exists " << c.exists;
        }
    }
}

// A new file is made where nothing has the name, or nowhere: a link there, to a file or to nothing,
// is neither followed nor removed, by the platform's CREATE_NEW nor by the framework's file.
TEST_F(DiskFiles, ANewFileIsNeverMadeThroughALink)
{
    // Each opener tells whether a file was opened and leaves its error in GetLastError, so both
    // ways of creating a file are held to the same result below.
    const std::vector<std::pair<const char*, std::function<bool()>>> openers = {
        {"CREATE_NEW",
         [this]
         {
             const HANDLE file = Open(m_File, GENERIC_WRITE, 0, CREATE_NEW);
             if (file != INVALID_HANDLE_VALUE)
                 CloseHandle(file);
             return file != INVALID_HANDLE_VALUE;
         }},
        {"CFile::modeCreateNew",
         [this]
         {
             CFile file;
             return file.Open(m_File.c_str(), CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite);
         }},
    };
    ASSERT_TRUE(m_Dir.Write("victim", "kept"));
    for (const auto& [name, open] : openers)
    {
        // The relative targets are resolved in the link's own folder. "victim" exists there and
        // could be overwritten, while "missing" could be created by following the link.
        for (const char* target : {"victim", "missing"})
        {
            unlink(m_File.c_str());
            ASSERT_EQ(symlink(target, m_File.c_str()), 0);
            EXPECT_FALSE(open()) << name << " " << target;
            EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS) << name << " " << target;
            // The link must still be there with its text unchanged, so it was not removed to make
            // room for the new file.
            EXPECT_EQ(std::filesystem::read_symlink(m_File), target);
        }
        EXPECT_EQ(m_Dir.Read("victim"), "kept");
        EXPECT_FALSE(m_Dir.Exists("missing"));
    }
}

TEST_F(DiskFiles, MissingFolderIsAPathError)
{
    // A missing folder gives ERROR_PATH_NOT_FOUND for creating and for reading alike, whereas a
    // missing file in an existing folder gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Open(m_Dir.File("no/data.bin"), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open(m_Dir.File("no/data.bin"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(DiskFiles, ReadOnlyFileCannotBeWrittenEvenByRoot)
{
    ASSERT_TRUE(m_Dir.Write("data.bin", "keep"));
    // POSIX lets root write a file of mode 0444, so the refusals below cannot be left to the
    // system's own permission check when the tests run as root.
    chmod(m_File.c_str(), 0444);
    for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING, OPEN_ALWAYS})
    {
        EXPECT_EQ(Open(m_File, GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE) << disposition;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // Reading alone is no excuse here: CREATE_ALWAYS would empty the file, so a read-only file
    // refuses it for any access.
    EXPECT_EQ(Open(m_File, GENERIC_READ, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(m_Dir.Read("data.bin"), "keep");
    HANDLE reader = Open(m_File, GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // On POSIX the folder's permissions decide whether a file can be deleted. Refusing because of
    // the file's own mode is the Windows rule for read-only files.
    EXPECT_FALSE(DeleteFileA(m_File.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(m_Dir.Exists("data.bin"));
}

TEST_F(DiskFiles, FoldersAndPipesAreNoDiskFiles)
{
    // Opening a pipe for reading normally blocks until a writer comes, so the open below must be
    // refused without waiting or the test would hang.
    ASSERT_EQ(mkfifo(m_Dir.File("pipe").c_str(), 0600), 0);
    for (const std::string& path : {m_Dir.Path(), m_Dir.File("pipe")})
    {
        EXPECT_EQ(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // Deleting a file is not a way to delete a folder, even though this one is empty but for the
    // pipe.
    EXPECT_FALSE(DeleteFileA(m_Dir.Path().c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetFileAttributesA(m_Dir.File("pipe").c_str()), FILE_ATTRIBUTE_DEVICE);
    EXPECT_EQ(GetFileAttributesA("/dev/null"), FILE_ATTRIBUTE_DEVICE);
}

// The attributes a link is given are its own: its target keeps its mode.
TEST_F(DiskFiles, AttributesOfALinkNeverReachItsTarget)
{
    ASSERT_TRUE(m_Dir.Write("data.bin", "x"));
    ASSERT_EQ(chmod(m_File.c_str(), 0444), 0);
    ASSERT_EQ(symlink(m_File.c_str(), m_Dir.File("link").c_str()), 0);
    // The call succeeds on the link, yet the file behind it stays at 0444. The same call on the
    // file itself then raises it to 0644.
    EXPECT_TRUE(SetFileAttributesA(m_Dir.File("link").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ModeOf(m_File), 0444u);
    EXPECT_TRUE(SetFileAttributesA(m_File.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ModeOf(m_File), 0644u);
}

TEST_F(DiskFiles, LinkTargetsAreFollowedToTheEnd)
{
    ASSERT_TRUE(m_Dir.MakeFolder("sub"));
    // Each relative link is resolved from the folder it lies in: "first" leads to "sub/second",
    // and "../data.bin" then counts from "sub". The expected path "sub/../data.bin" shows that the
    // parts are joined and not shortened.
    ASSERT_EQ(symlink("sub/second", m_Dir.File("first").c_str()), 0);
    ASSERT_EQ(symlink("../data.bin", m_Dir.File("sub/second").c_str()), 0);
    // A link to a missing file can still be followed, so its target path is returned. The link to
    // itself has no end and is the case that fails.
    ASSERT_EQ(symlink("missing", m_Dir.File("dangling").c_str()), 0);
    ASSERT_EQ(symlink("loop", m_Dir.File("loop").c_str()), 0);
    struct Case
    {
        std::string path;
        std::string target; // "" when the links cannot be followed
    } cases[] = {
        {m_File, m_File},
        {m_Dir.File("first"), m_Dir.File("sub/../data.bin")},
        {m_Dir.File("dangling"), m_Dir.File("missing")},
        {m_Dir.File("loop"), ""},
    };
    for (const Case& c : cases)
    {
        char target[4096] = "";
        const DWORD length = GetLinkTargetPathA(c.path.c_str(), target, sizeof target);
        // The returned length leaves out the terminating null; if it were counted, the strings
        // would differ by one character. For a failure it is 0, which matches the empty target.
        EXPECT_EQ(std::string(target, length), c.target) << c.path;
        if (c.target.empty())
        {
            EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);
        }
    }
    // Eight bytes cannot hold even "data.bin" with its terminator. The call then returns 0 instead
    // of a shortened path.
    char small[8];
    EXPECT_EQ(GetLinkTargetPathA(m_File.c_str(), small, sizeof small), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// A lock holds against every other handle, of this process too, and goes with the handle.
TEST_F(DiskFiles, LocksHoldBetweenHandlesUntilTheHolderCloses)
{
    ASSERT_TRUE(m_Dir.Write("data.bin", "locked"));
    // Everything is shared, so both opens succeed and just the locks can stand between the
    // handles.
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Without LOCKFILE_FAIL_IMMEDIATELY the second lock would wait for a holder that this same
    // thread has yet to close.
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    HANDLE holder = Open(m_File, GENERIC_WRITE, all, OPEN_EXISTING);
    HANDLE other = Open(m_File, GENERIC_READ | GENERIC_WRITE, all, OPEN_EXISTING);
    ASSERT_TRUE(LockFileEx(holder, flags, 0, MAXDWORD, MAXDWORD, nullptr));
    EXPECT_FALSE(LockFileEx(other, flags, 0, MAXDWORD, MAXDWORD, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    // The lock is not released first: closing the handle alone must free it.
    CloseHandle(holder);
    // The range's start as Windows takes it, from an OVERLAPPED: only offset 0 is offered.
    OVERLAPPED start{};
    EXPECT_TRUE(LockFileEx(other, flags, 0, MAXDWORD, MAXDWORD, &start));
    EXPECT_TRUE(UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &start));
    OVERLAPPED elsewhere{};
    // A start other than 0 is rejected as a parameter error, not quietly treated as a lock on the
    // whole file.
    elsewhere.Offset = 1;
    EXPECT_FALSE(LockFileEx(other, flags, 0, MAXDWORD, MAXDWORD, &elsewhere));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // No OVERLAPPED means the same start as a zeroed one. This also shows that the refused call
    // left no lock behind.
    EXPECT_TRUE(LockFileEx(other, flags, 0, MAXDWORD, MAXDWORD, nullptr));
    EXPECT_TRUE(UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, nullptr));
    CloseHandle(other);
}

// A file is known by its volume and index, whatever name or link reaches it.
TEST_F(DiskFiles, IdentityIsTheSameForEveryNameOfAFile)
{
    ASSERT_TRUE(m_Dir.Write("data.bin", "one"));
    ASSERT_TRUE(m_Dir.Write("other.bin", "one"));
    ASSERT_EQ(link(m_File.c_str(), m_Dir.File("hard").c_str()), 0);
    ASSERT_EQ(symlink(m_File.c_str(), m_Dir.File("soft").c_str()), 0);
    const auto identity = [](const std::string& path)
    {
        // Access 0 asks for information about the file, neither to read nor to write it.
        HANDLE file = Open(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        BY_HANDLE_FILE_INFORMATION information{};
        EXPECT_TRUE(GetFileInformationByHandle(file, &information)) << path;
        CloseHandle(file);
        return std::make_tuple(information.dwVolumeSerialNumber, information.nFileIndexHigh,
                               information.nFileIndexLow, information.nNumberOfLinks);
    };
    EXPECT_EQ(identity(m_Dir.File("hard")), identity(m_File));
    EXPECT_EQ(identity(m_Dir.File("soft")), identity(m_File));
    EXPECT_NE(identity(m_Dir.File("other.bin")), identity(m_File));
    // The two links are "data.bin" and "hard". A symbolic link is a file of its own and does not
    // count.
    EXPECT_EQ(std::get<3>(identity(m_File)), 2u);
}

// Only "*" and "?" are wildcards; the search sees the folder as it was when it began.
TEST_F(DiskFiles, FolderSearchMatchesOnlyWindowsWildcards)
{
    // In a shell pattern "[1]" stands for the single character 1, so it would find ".a1.7.new" and
    // miss the names with real brackets. The expected result is the reverse.
    for (const char* name : {".a[1].7.new", ".a[1].12.new", ".a1.7.new", ".a[1].7.old", "b"})
        ASSERT_TRUE(m_Dir.Write(name, ""));
    ASSERT_TRUE(m_Dir.MakeFolder(".a[1].dir.new"));
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(m_Dir.File(".a[1].*.new").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<std::pair<std::string, DWORD>> names;
    do
        names.emplace_back(found.cFileName, found.dwFileAttributes);
    while (FindNextFileA(search, &found));
    // The loop ends on any failure, so the error has to confirm that the search came to its end.
    // It is read before FindClose can change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    // The order of a folder's entries is not fixed, so the names are sorted before comparing. "12"
    // comes before "7" because characters are compared, not numbers.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::pair<std::string, DWORD>>{{".a[1].12.new", FILE_ATTRIBUTE_NORMAL},
                                                          {".a[1].7.new", FILE_ATTRIBUTE_NORMAL},
                                                          {".a[1].dir.new", FILE_ATTRIBUTE_DIRECTORY}}));
    // A search that matches nothing fails on its first call with ERROR_FILE_NOT_FOUND, not with
    // ERROR_NO_MORE_FILES.
    EXPECT_EQ(FindFirstFileA(m_Dir.File("?nothing*").c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DiskFiles, ShareModesHoldBetweenHandles)
{
    ASSERT_TRUE(m_Dir.Write("data.bin", "shared"));
    HANDLE writer = Open(m_File, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // Sharing is checked both ways: the writer must allow the second handle's access, and the
    // second handle must allow the writing already going on.
    struct Case
    {
        DWORD access;
        DWORD share;
        bool opens;
    } cases[] = {
        {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true}, // the size query while a save runs
        {GENERIC_READ, FILE_SHARE_READ, false},                   // would deny the writer its writing
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {GENERIC_READ, 0, false},
    };
    for (const Case& c : cases)
    {
        HANDLE second = Open(m_File, c.access, c.share, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens) << c.access << "/" << c.share;
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    // The sharing check has to come before the truncation, or the refused CREATE_ALWAYS would
    // already have emptied the file.
    EXPECT_EQ(Open(m_File, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(m_Dir.Read("data.bin"), "shared") << "a refused open truncates nothing";
    // The writer did not give FILE_SHARE_DELETE, so its open handle keeps the file from being
    // deleted.
    EXPECT_FALSE(DeleteFileA(m_File.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(writer);

    HANDLE again = Open(m_File, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << "the closed handle holds nothing any more";
    CloseHandle(again);
    EXPECT_TRUE(DeleteFileA(m_File.c_str()));
}

TEST_F(DiskFiles, ReadAndWriteMoveAllBytes)
{
    HANDLE writer = Open(m_File, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // The starting value 99 shows that the call itself sets the count.
    DWORD done = 99;
    EXPECT_TRUE(WriteFile(writer, "abcdef", 6, &done, nullptr));
    EXPECT_EQ(done, 6u);
    char buffer[16] = {};
    EXPECT_FALSE(ReadFile(writer, buffer, 4, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A failed read sets the count to 0, so the 6 of the write before it cannot be mistaken for
    // bytes read.
    EXPECT_EQ(done, 0u);
    OVERLAPPED overlapped{};
    // Disk files work synchronously here and refuse an OVERLAPPED as a parameter error.
    EXPECT_FALSE(WriteFile(writer, "x", 1, &done, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(writer);

    HANDLE reader = Open(m_File, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_TRUE(ReadFile(reader, buffer, 4, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "abcd");
    // The file has six bytes and four are read, so a request for ten succeeds with the last two.
    EXPECT_TRUE(ReadFile(reader, buffer, 10, &done, nullptr)) << "the end of the file is no error";
    EXPECT_EQ(std::string(buffer, done), "ef");
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(reader, &high), 6u);
    EXPECT_EQ(high, 0u);
    CloseHandle(reader);

    // A closed handle must be recognised as invalid, not lead to whatever it used to stand for.
    EXPECT_FALSE(ReadFile(reader, buffer, 4, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(reader, nullptr), INVALID_FILE_SIZE);
}

// Devices of other kinds (the serial line) take ReadFile and WriteFile through their handle objects.
class RecordingDevice : public KernelObject
{
public:
    // Answers with half the count, for example 4 for 8, so the test can tell that the result comes
    // from this object.
    BOOL Read(void*, DWORD count, DWORD* done, OVERLAPPED* overlapped) override
    {
        m_Overlapped = overlapped;
        *done = count / 2;
        return TRUE;
    }
    // Answers as a started overlapped write does: FALSE with ERROR_IO_PENDING. ReadFile and
    // WriteFile must pass return value, error and count on unchanged.
    BOOL Write(const void*, DWORD count, DWORD* done, OVERLAPPED* overlapped) override
    {
        m_Overlapped = overlapped;
        *done = count;
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    // Holds the pointer from the latest call, to compare with the one the caller passed.
    OVERLAPPED* m_Overlapped = nullptr;
};

TEST(DeviceHandles, ReadAndWriteReachTheHandlesObject)
{
    // The test keeps its own shared pointer beside the handle, so it can look into the object
    // afterwards.
    auto device = std::make_shared<RecordingDevice>();
    HANDLE handle = InsertHandle(device);
    OVERLAPPED overlapped{};
    char buffer[8];
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(handle, buffer, 8, &done, &overlapped));
    EXPECT_EQ(done, 4u);
    // The address itself is compared: the device must get the caller's record and not a copy,
    // since a pending operation completes through it.
    EXPECT_EQ(device->m_Overlapped, &overlapped);
    EXPECT_FALSE(WriteFile(handle, buffer, 3, &done, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(done, 3u);
    CloseHandle(handle);
}

TEST_F(DiskFiles, SerialNamesNeverBecomeDiskFiles)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // Backslashes and colons are ordinary characters in POSIX file names. If these names were
    // taken for files, CREATE_ALWAYS would make them in the current folder, so that is set to the
    // empty test folder.
    ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
    for (const char* name : {"\\\\.\\NOSUCHPORT9", "NOSUCHPORT9:"})
    {
        EXPECT_EQ(Open(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_Dir.Path()));
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(previous), 0);
}

TEST_F(DiskFiles, FullDiskFailsTheWriteWithTheBytesWritten)
{
    HANDLE writer = Open(m_File, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    {
        // The size limit plays the full disk: 10 of the 16 bytes fit, then the write fails. The
        // block keeps the limit to this one call.
        FileSizeLimit limit(10);
        EXPECT_FALSE(WriteFile(writer, "0123456789abcdef", 16, &done, nullptr));
    }
    // The failure must still report the 10 bytes that reached the file.
    EXPECT_EQ(done, 10u);
    CloseHandle(writer);
}

TEST_F(DiskFiles, SizeBeyondFourGigabytesHasHighBits)
{
    HANDLE writer = Open(m_File, GENERIC_WRITE, 0, CREATE_ALWAYS);
    // Extends the file without writing data. 0x100000010 is 4 GiB plus 16 bytes, which splits into
    // high part 1 and low part 0x10.
    ASSERT_EQ(truncate(m_File.c_str(), 0x100000010LL), 0);
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(writer, &high), 0x10u);
    EXPECT_EQ(high, 1u);
    CloseHandle(writer);
}

TEST_F(DiskFiles, ReadOnlyAttributeIsTheOwnersWriteBit)
{
    ASSERT_TRUE(m_Dir.Write("data.bin", "x"));
    // A mode with group write permission, to show below that it is not restored.
    chmod(m_File.c_str(), 0664);
    EXPECT_EQ(GetFileAttributesA(m_File.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(m_Dir.Path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(m_Dir.File("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(SetFileAttributesA(m_File.c_str(), FILE_ATTRIBUTE_READONLY));
    // Setting the attribute takes away all write bits. Clearing it gives back the owner's alone,
    // so 0664 becomes 0444 and then 0644.
    EXPECT_EQ(ModeOf(m_File), 0444u);
    EXPECT_EQ(GetFileAttributesA(m_File.c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(SetFileAttributesA(m_File.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ModeOf(m_File), 0644u);
    EXPECT_FALSE(SetFileAttributesA(m_Dir.File("missing").c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST_F(DiskFiles, MoveReplacesOnlyWhatMayBeReplaced)
{
    ASSERT_TRUE(m_Dir.Write("new", "new"));
    ASSERT_TRUE(m_Dir.Write("data.bin", "old"));
    // Without MOVEFILE_REPLACE_EXISTING an existing target is an error, unlike a POSIX rename,
    // which replaces it silently.
    EXPECT_FALSE(MoveFileExA(m_Dir.File("new").c_str(), m_File.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    chmod(m_File.c_str(), 0444);
    // The flag does not override a read-only target. A POSIX rename would not look at the target's
    // mode, so the check has to be made separately.
    EXPECT_FALSE(MoveFileExA(m_Dir.File("new").c_str(), m_File.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(m_Dir.Read("data.bin"), "old");
    chmod(m_File.c_str(), 0644);
    EXPECT_TRUE(MoveFileExA(m_Dir.File("new").c_str(), m_File.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(m_Dir.Read("data.bin"), "new");
    EXPECT_FALSE(m_Dir.Exists("new"));
}

TEST_F(DiskFiles, ReplacementTakesOverThePermissions)
{
    ASSERT_TRUE(m_Dir.Write("new", "new"));
    ASSERT_TRUE(m_Dir.Write("data.bin", "old"));
    // The two modes differ, so the mode found at the end tells which file it came from: 0600 is
    // that of the replaced file.
    chmod(m_Dir.File("new").c_str(), 0664);
    chmod(m_File.c_str(), 0600);
    // A backup name is refused as a parameter error, and neither file is touched.
    EXPECT_FALSE(ReplaceFileA(m_File.c_str(), m_Dir.File("new").c_str(), m_Dir.File("backup").c_str(), 0,
                              nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Unlike a move, a replacement needs an existing target.
    EXPECT_FALSE(
        ReplaceFileA(m_Dir.File("missing").c_str(), m_Dir.File("new").c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Without the owner's write bit the file counts as read-only and is not replaced.
    chmod(m_File.c_str(), 0400);
    EXPECT_FALSE(ReplaceFileA(m_File.c_str(), m_Dir.File("new").c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(m_Dir.Read("data.bin"), "old");

    chmod(m_File.c_str(), 0600);
    EXPECT_TRUE(ReplaceFileA(m_File.c_str(), m_Dir.File("new").c_str(), nullptr, REPLACEFILE_WRITE_THROUGH,
                             nullptr, nullptr));
    EXPECT_EQ(m_Dir.Read("data.bin"), "new");
    EXPECT_EQ(ModeOf(m_File), 0600u);
    EXPECT_FALSE(m_Dir.Exists("new"));
}

// ---- The system object's file access ----

TEST_F(DiskFiles, OpenAndCloseAreTracedWithTheirHandles)
{
    ASSERT_TRUE(m_Dir.Write("data.bin", "content"));
    DebugFileCapture capture;
    // The second argument chooses the direction: true opens for reading, false for writing.
    HANDLE reader = g_System.OpenFile(m_File.c_str(), true);
    ASSERT_NE(reader, nullptr);
    // The number has to be taken now, because CloseFile sets the caller's handle to null.
    const int readerNumber = HandleNumber(reader);
    g_System.CloseFile(&reader);
    EXPECT_EQ(reader, nullptr);
    // Closing a null handle does nothing and leaves no trace: the list below has one entry for the
    // reader, not two.
    g_System.CloseFile(&reader);

    HANDLE writer = g_System.OpenFile(m_File.c_str(), false);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(m_Dir.Read("data.bin"), "") << "writing starts a new, empty file";
    const int writerNumber = HandleNumber(writer);
    g_System.CloseFile(&writer);

    const auto entries = capture.FinishEntries();
    EXPECT_EQ(
        TextsOf(entries, "c_System", "OpenFile"),
        (std::vector<std::string>{"File \"" + m_File + "\", Read, Handle " + std::to_string(readerNumber),
                                  "File \"" + m_File + "\", Write, Handle " + std::to_string(writerNumber)}));
    EXPECT_EQ(TextsOf(entries, "c_System", "CloseFile"),
              (std::vector<std::string>{"Handle " + std::to_string(readerNumber),
                                        "Handle " + std::to_string(writerNumber)}));
}

TEST_F(DiskFiles, FailuresAreReportedInGerman)
{
    // The folder "no" does not exist, which is where error number 3, ERROR_PATH_NOT_FOUND, comes
    // from in the expected texts.
    const std::string missing = m_Dir.File("no/data.bin");
    ASSERT_TRUE(m_Dir.Write("data.bin", ""));
    DebugFileCapture capture;
    EXPECT_EQ(g_System.OpenFile(missing.c_str(), false), nullptr);
    // 0xFFFFFFFF reports the failure, which keeps it apart from the 0 of an empty file.
    EXPECT_EQ(g_System.GetFileSize(missing.c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(g_System.GetFileSize(m_File.c_str()), 0u);

    HANDLE writer = g_System.OpenFile(m_File.c_str(), false);
    char buffer[4];
    // The count goes both ways: it holds the bytes wanted on the call and the bytes moved
    // afterwards. The handle is open for writing, so the read fails and sets it to 0.
    DWORD count = 4;
    g_System.ReadFile(writer, buffer, &count);
    EXPECT_EQ(count, 0u);
    g_System.CloseFile(&writer);
    HANDLE reader = g_System.OpenFile(m_File.c_str(), true);
    count = 4;
    EXPECT_FALSE(g_System.WriteFile(reader, "abcd", &count));
    EXPECT_EQ(count, 0u);
    const int readerNumber = HandleNumber(reader);
    g_System.CloseFile(&reader);

    const auto entries = capture.FinishEntries();
    const auto open = EntriesOf(entries, "c_System", "OpenFile");
    // Later successful opens are traced under the same name, so just the first entry is certain to
    // be the failure.
    ASSERT_GE(open.size(), 1u);
    EXPECT_EQ(open[0].type, TRACE_API_ERROR);
    // Finding the text at position 0 means that the entry begins with it. What follows is left
    // unchecked.
    EXPECT_EQ(
        open[0].text.rfind("Die Datei \"" + missing + "\" konnte nicht geöffnet werden Fehler Nr. 3 :  ", 0),
        0u)
        << open[0].text;
    const auto size = TextsOf(entries, "c_System", "GetFileSize");
    ASSERT_EQ(size.size(), 1u) << "a size taken leaves no entry";
    EXPECT_EQ(size[0].rfind("Die Datei \"" + missing + "\" konnte nicht geöffnet werden Fehler Nr. 3 :  ", 0),
              0u);
    const auto read = TextsOf(entries, "c_System", "ReadFile");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].rfind("Fehler beim Lesen aus Datei Handle ", 0), 0u);
    const auto write = TextsOf(entries, "c_System", "WriteFile");
    ASSERT_EQ(write.size(), 1u);
    // Error 5 is ERROR_ACCESS_DENIED, because the handle was opened for reading.
    EXPECT_EQ(write[0].rfind("Fehler beim Schreiben in Datei Handle " + std::to_string(readerNumber) +
                                 " Fehler Nr. 5 :  ",
                             0),
              0u);
}

TEST_F(DiskFiles, FileExistsForFilesAndFolders)
{
    ASSERT_TRUE(m_Dir.Write("data.bin", ""));
    // Here "file exists" is true for a folder as well, so a caller cannot take it as proof of a
    // regular file.
    EXPECT_TRUE(g_System.FileExists(m_File.c_str()));
    EXPECT_TRUE(g_System.FileExists(m_Dir.Path().c_str()));
    EXPECT_FALSE(g_System.FileExists(m_Dir.File("missing").c_str()));
}

// Adds the settings file as target and a check of the whole folder, so that a test notices
// temporary files left beside the target.
class TextFiles : public DiskFiles
{
protected:
    std::string m_Text = m_Dir.File("EpromBurner.ini");

    // Nothing of a replacement stays in the folder.
    void ExpectOnlyTheTarget(std::vector<std::string> others = {})
    {
        // The parameter lists what else may be in the folder; the target itself is expected in
        // each case.
        others.push_back("EpromBurner.ini");
        std::vector<std::string> names;
        // The iterator also returns names beginning with a dot, the form replacements have here.
        // It does not enter subfolders, so a folder counts as one name.
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::sort(others.begin(), others.end());
        EXPECT_EQ(names, others);
    }
};

TEST_F(TextFiles, EmptyTextMakesAnEmptyFile)
{
    // The target does not exist yet, so writing must also work with nothing to replace.
    EXPECT_TRUE(g_System.WriteTextFile(m_Text.c_str(), ""));
    EXPECT_TRUE(m_Dir.Exists("EpromBurner.ini"));
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), "");
    ExpectOnlyTheTarget();
}

TEST_F(TextFiles, TextReplacesTheFileInOneStep)
{
    ASSERT_TRUE(m_Dir.Write("EpromBurner.ini", "old text"));
    // A reader that has the old file open keeps seeing it whole: the new text is a new file.
    const int oldFile = open(m_Text.c_str(), O_RDONLY);
    DebugFileCapture capture;
    EXPECT_TRUE(g_System.WriteTextFile(m_Text.c_str(), "new text\r\n"));
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), "new text\r\n");
    char buffer[16] = {};
    // The descriptor still leads to the old file with its 8 bytes. A text written in place would
    // show up here.
    EXPECT_EQ(read(oldFile, buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "old text");
    close(oldFile);
    ExpectOnlyTheTarget();
    // Success leaves a single entry under this name, holding nothing but the path.
    EXPECT_EQ(TextsOf(capture.FinishEntries(), "c_System", "WriteTextFile"),
              (std::vector<std::string>{m_Text}));
}

// Another copy of the program may be writing the same file at the same time.
TEST_F(TextFiles, AnotherWritersReplacementIsLeftAlone)
{
    ASSERT_TRUE(m_Dir.Write("EpromBurner.ini", "old text"));
    // This name has no process number, so it is not one that a rewrite may clear away or use for
    // itself.
    ASSERT_TRUE(m_Dir.Write(".EpromBurner.ini.new", "half of another"));
    EXPECT_TRUE(g_System.WriteTextFile(m_Text.c_str(), "new text"));
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), "new text");
    EXPECT_EQ(m_Dir.Read(".EpromBurner.ini.new"), "half of another");
    ExpectOnlyTheTarget({".EpromBurner.ini.new"});
}

TEST_F(TextFiles, ReplacedFileKeepsItsPermissions)
{
    ASSERT_TRUE(m_Dir.Write("EpromBurner.ini", "old text"));
    // The text goes into a new file, so the mode must be carried over, or a private settings file
    // could become readable to others.
    chmod(m_Text.c_str(), 0600);
    EXPECT_TRUE(g_System.WriteTextFile(m_Text.c_str(), "new text"));
    EXPECT_EQ(ModeOf(m_Text), 0600u);
}

TEST_F(TextFiles, FullDiskLeavesTheOldFileWhole)
{
    ASSERT_TRUE(m_Dir.Write("EpromBurner.ini", "old text"));
    {
        // Just 4 bytes fit, so writing the replacement fails midway. The old file is untouched
        // until the replacement is whole, and the partial one must be removed.
        FileSizeLimit limit(4);
        EXPECT_FALSE(g_System.WriteTextFile(m_Text.c_str(), "a longer new text"));
    }
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), "old text");
    ExpectOnlyTheTarget();
}

TEST_F(TextFiles, ReadOnlyFileIsRefusedAndUnchanged)
{
    ASSERT_TRUE(m_Dir.Write("EpromBurner.ini", "old text"));
    chmod(m_Text.c_str(), 0444);
    DebugFileCapture capture;
    EXPECT_FALSE(g_System.WriteTextFile(m_Text.c_str(), "new"));
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), "old text");
    EXPECT_EQ(ModeOf(m_Text), 0444u);
    ExpectOnlyTheTarget();
    // The refusal is traced under OpenFile, although the caller used WriteTextFile.
    const auto refusals = TextsOf(capture.FinishEntries(), "c_System", "OpenFile");
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(
        refusals[0].rfind("Die Datei \"" + m_Text + "\" konnte nicht geöffnet werden Fehler Nr. 5 :  ", 0),
        0u);
}

// Root's file of mode 0644 in a folder that anybody may write: a rename in the folder would
// replace it, but the user may not write the file itself, so it stays as it was. The user's own
// file there is replaced.
TEST_F(TextFiles, AFileThisUserMayNotWriteIsNotReplacedThoughTheFolderMayBeWritten)
{
    const struct passwd* nobody = getpwnam("nobody");
    // Changing a file's owner and acting as another user both need root, so without it the test is
    // skipped.
    if (geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "needs root and the user nobody";
    // Lets nobody create and rename files here, which leaves the file's own permissions as the
    // reason for a refusal.
    ASSERT_EQ(chmod(m_Dir.Path().c_str(), 0777), 0);
    // The first round uses root's file, which must stay; the second uses the user's own, which
    // must be replaced.
    for (const uid_t owner : {uid_t{0}, nobody->pw_uid})
    {
        SCOPED_TRACE(owner);
        const bool othersFile = owner != nobody->pw_uid;
        ASSERT_TRUE(m_Dir.Write("EpromBurner.ini", "old text"));
        ASSERT_EQ(chown(m_Text.c_str(), owner, owner == 0 ? 0 : nobody->pw_gid), 0);
        ASSERT_EQ(chmod(m_Text.c_str(), 0644), 0);
        DebugFileCapture capture;
        {
            // Covers just the calls under test. Preparing the file needs root and stays outside
            // the block.
            const ActingAsNobody user;
            ASSERT_TRUE(user.Possible());
            // The function returns ERROR_SUCCESS when the file may be replaced and otherwise the
            // error of the refusal, so it must agree with what WriteTextFile then does.
            EXPECT_EQ(GetReplacementRefusal(m_Text.c_str()),
                      othersFile ? ERROR_ACCESS_DENIED : ERROR_SUCCESS);
            EXPECT_EQ(g_System.WriteTextFile(m_Text.c_str(), "new text"), !othersFile);
        }
        EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), othersFile ? "old text" : "new text");
        EXPECT_EQ(ModeOf(m_Text), 0644u);
        ExpectOnlyTheTarget();
        const auto refusals = TextsOf(capture.FinishEntries(), "c_System", "OpenFile");
        if (othersFile)
        {
            ASSERT_EQ(refusals.size(), 1u);
            EXPECT_EQ(refusals[0].rfind(
                          "Die Datei \"" + m_Text + "\" konnte nicht geöffnet werden Fehler Nr. 5 :  ", 0),
                      0u);
        }
    }
}

TEST_F(TextFiles, MissingFolderIsRefused)
{
    // The missing folder is not created on the way.
    EXPECT_FALSE(g_System.WriteTextFile(m_Dir.File("no/EpromBurner.ini").c_str(), "text"));
}
// A linked settings file stays a link, and the text reaches the file at its end; a link that leads
// nowhere, and anything that is no regular file, is refused and stays as it was.
TEST_F(TextFiles, ALinkIsWrittenThroughAndWhatIsNoPlainFileIsRefused)
{
    ASSERT_TRUE(m_Dir.Write("stored/settings.ini", "old text"));
    ASSERT_EQ(symlink("stored/settings.ini", m_Text.c_str()), 0);
    EXPECT_TRUE(g_System.WriteTextFile(m_Text.c_str(), "new text"));
    EXPECT_EQ(m_Dir.Read("stored/settings.ini"), "new text");
    EXPECT_TRUE(std::filesystem::is_symlink(m_Text));
    EXPECT_EQ(std::filesystem::read_symlink(m_Text), "stored/settings.ini");
    // The folder itself holds just the link and "stored", so no temporary file stays beside the
    // link.
    ExpectOnlyTheTarget({"stored"});

    ASSERT_EQ(mkfifo(m_Dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("missing.ini", m_Dir.File("dangling").c_str()), 0);
    // Opening a pipe for writing normally blocks until a reader comes, so it has to be recognised
    // before it is opened that way.
    for (const char* name : {"fifo", "dangling"})
    {
        DebugFileCapture capture;
        EXPECT_FALSE(g_System.WriteTextFile(m_Dir.File(name).c_str(), "text")) << name;
        // Each refusal leaves exactly one entry, under OpenFile.
        EXPECT_EQ(TextsOf(capture.FinishEntries(), "c_System", "OpenFile").size(), 1u) << name;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(m_Dir.File("fifo")));
    EXPECT_TRUE(std::filesystem::is_symlink(m_Dir.File("dangling")));
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(m_Dir.Exists("missing.ini"));
}

// A rewrite removes the replacements of writers that are gone (their lock is free), named with or
// without a random part, and keeps those of a writer that still holds its lock and every name
// that is not one of a replacement's.
TEST_F(TextFiles, ARewriteRemovesOnlyAbandonedReplacements)
{
    ASSERT_TRUE(m_Dir.Write("EpromBurner.ini", "old text"));
    // The numbers differ from this process's own, so none of these names can be the one the
    // rewrite uses for itself.
    const std::string other = std::to_string(GetCurrentProcessId() + 2);
    const std::string held = ".EpromBurner.ini." + std::to_string(GetCurrentProcessId() + 1) + ".new";
    const std::vector<std::string> abandoned = {".EpromBurner.ini." + other + ".new",
                                                ".EpromBurner.ini." + other + ".0123456789abcdef.new"};
    // This begins like a replacement of "EpromBurner.ini" but belongs to a target called
    // "EpromBurner.ini.bak". Comparing just the beginning and the end of the name would wrongly
    // remove it.
    const std::string otherTarget = ".EpromBurner.ini.bak." + other + ".new";
    // This random part has 15 digits where a real one has 16, so the name is not a replacement's
    // and must stay.
    const std::string shortRandomPart = ".EpromBurner.ini." + other + ".0123456789abcde.new";
    for (const std::string& name : {held, abandoned[0], abandoned[1], otherTarget, shortRandomPart})
        ASSERT_TRUE(m_Dir.Write(name, "half a text"));
    // Acts as the writer still at work. Locks hold between handles of one process too, so no
    // second process is needed.
    HANDLE writer = Open(m_Dir.File(held), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(LockFileEx(writer, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                           nullptr));
    EXPECT_TRUE(g_System.WriteTextFile(m_Text.c_str(), "new text"));
    // Closed after the rewrite, so the lock is held while the rewrite looks for abandoned files.
    CloseHandle(writer);
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), "new text");
    ExpectOnlyTheTarget({held, otherTarget, shortRandomPart});
}

// The unfinished file's name stays within the file system's limit for every valid name, two long
// names that begin alike get names of their own, and nobody can tell a name before it is made: the
// same target gets another one every time.
TEST(UnfinishedFiles, NamesFitTheLimitAndNeverCollide)
{
    const TempDir folder("eprom-names");
    std::vector<std::string> names;
    // With 228 characters the full form would need 1 + 228 + 1 + 1 + 16 + 17 = 264 before the
    // process number is added, so the name must be shortened. The last two targets differ just in
    // their final character, which shortening can lose.
    for (const std::string& target :
         {std::string("EpromBurner.ini"), std::string(200, 'n'), std::string(228, 'n'), std::string(255, 'n'),
          std::string(254, 'n') + "x"})
    {
        const CString path =
            GetUnfinishedFilePath((folder.Path() + "/" + target).c_str(), ".EpromBurner-save");
        const std::string name = GetFileNamePart(path).Str();
        EXPECT_LE(name.size(), 255u) << target.size();
        EXPECT_EQ(GetFolderPart(path).Str(), folder.Path() + "/");
        // Creating the file lets the file system itself confirm that the name is valid.
        EXPECT_TRUE(folder.Write(name, "x")) << name;
        names.push_back(name);
    }
    const std::string front = ".EpromBurner.ini." + std::to_string(GetCurrentProcessId()) + ".";
    const std::string suffix = ".EpromBurner-save";
    // The form is a dot, the target's name, the process number, 16 random digits and the suffix.
    ASSERT_EQ(names[0].size(), front.size() + 16 + suffix.size()) << names[0];
    EXPECT_EQ(names[0].substr(0, front.size()), front);
    // The first character that is no lower-case hexadecimal digit must be the dot of the suffix,
    // 16 places after the front.
    EXPECT_EQ(names[0].find_first_not_of("0123456789abcdef", front.size()), front.size() + 16) << names[0];
    EXPECT_TRUE(names[0].ends_with(suffix));
    // Asks again for the first target; the process number is the same, so just the random part can
    // make this name different.
    names.push_back(
        GetFileNamePart(GetUnfinishedFilePath((folder.Path() + "/EpromBurner.ini").c_str(), suffix.c_str()))
            .Str());
    std::sort(names.begin(), names.end());
    // std::unique finds equal neighbours, hence the sorting. It returns the end of the list when
    // no two names are the same.
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}
} // namespace
