// The recycle bin: files moved into the freedesktop.org trash, restorable from their records.
#include "platform/posix/shell/Trash.h"
#include "support/DebugFileCapture.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "system/c_System.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <regex>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
// The moment a DeletionDate names, read as local time; -1 when it is not YYYY-MM-DDThh:mm:ss.
std::time_t LocalMoment(const std::string& date)
{
    static const std::regex format("(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})");
    std::smatch match;
    // The whole text must match, so a zone suffix or fractions of a second give -1 too.
    if (!std::regex_match(date, match, format))
        return -1;
    std::tm local{};
    // tm counts years from 1900 and months from 0: 2024-03 becomes 124 and 2.
    local.tm_year = std::stoi(match[1]) - 1900;
    local.tm_mon = std::stoi(match[2]) - 1;
    local.tm_mday = std::stoi(match[3]);
    local.tm_hour = std::stoi(match[4]);
    local.tm_min = std::stoi(match[5]);
    local.tm_sec = std::stoi(match[6]);
    // With -1 mktime finds out by itself whether daylight saving time applied at that moment; 0
    // would shift summer dates by an hour.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// A time zone for the life of a test, made known to the C library at once and again at the end
// (localtime_r reads TZ only once by itself).
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The variable has to be set before tzset reads it, otherwise the C library would keep the
        // former zone.
        m_Environment.Set("TZ", zone);
        tzset();
    }

private:
    struct Reread
    {
        ~Reread() { tzset(); }
    } m_Reread; // destroyed after m_Environment has restored TZ
    ScopedEnvironment m_Environment;
};

// Turns each %XX back into one byte, so "%C3%A4" gives the two UTF-8 bytes of "ä". Digits that are
// not hexadecimal make std::stoi throw, which fails the test.
std::string PercentDecoded(const std::string& encoded)
{
    std::string decoded;
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        // Two more characters must follow the percent sign; a "%" too close to the end is copied
        // as it is.
        if (encoded[i] == '%' && i + 2 < encoded.size())
        {
            decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
        {
            decoded += encoded[i];
        }
    }
    return decoded;
}

struct TrashRecord
{
    std::string path; // as written, encoded
    std::string date;
    bool wellFormed = false;
};

// Accepts exactly the header, Path and DeletionDate in this order, each ended by a line feed.
// Anything else, an empty text included, comes back with wellFormed false and empty fields.
TrashRecord ParseRecord(const std::string& text)
{
    static const std::regex format("\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=([^\n]*)\n");
    std::smatch match;
    TrashRecord record;
    if (std::regex_match(text, match, format))
        record = {match[1], match[2], true};
    return record;
}

// Files to be removed live in m_Dir, while m_Data plays the user's data folder, so the trash never
// touches the real one. m_Trash is just a path: the folder does not exist until the code under
// test or a test makes it.
class RecycleBin : public testing::Test
{
protected:
    TempDir m_Dir{"eprom-trash"};
    TempDir m_Data{"eprom-data-home"};
    ScopedEnvironment m_Environment;
    std::string m_Trash = m_Data.File("Trash");

    void SetUp() override { m_Environment.Set("XDG_DATA_HOME", m_Data.Path()); }

    static std::string Record(const std::string& trash, const std::string& name)
    {
        return TempDirRead(trash + "/info/" + name + ".trashinfo");
    }
    // Reads any file whole.
    static std::string TempDirRead(const std::string& path) { return ReadDebugFileText(path); }
    // Moves a trashed file back to where its record says it came from.
    static bool Restore(const std::string& trash, const std::string& name)
    {
        // The record's path is decoded before the rename, as the file system knows the plain name.
        // The record itself stays in the info folder.
        const TrashRecord record = ParseRecord(TempDirRead(trash + "/info/" + name + ".trashinfo"));
        return record.wellFormed &&
               rename((trash + "/files/" + name).c_str(), PercentDecoded(record.path).c_str()) == 0;
    }
};

TEST_F(RecycleBin, OldDebugFileGoesToTheTrashAndComesBack)
{
    // The blanks, the percent sign and the umlaut are there for the encoding of the path in the
    // record.
    ASSERT_TRUE(m_Dir.Write("Debug Ordner/EpromBurner-Debug 100% ä.htm", "previous run"));
    const std::string path = m_Dir.File("Debug Ordner/EpromBurner-Debug 100% ä.htm");
    // Fourteen hours east of UTC: a date written in UTC would be far from the moment.
    const ScopedTimeZone zone("UTC-14");
    // Both moments are whole seconds like the DeletionDate, so the date must lie between them, the
    // bounds included.
    const std::time_t before = std::time(nullptr);
    DebugFileCapture capture;
    EXPECT_TRUE(g_System.RemoveFile(path.c_str()));
    const std::time_t after = std::time(nullptr);

    EXPECT_FALSE(m_Dir.Exists("Debug Ordner/EpromBurner-Debug 100% ä.htm"));
    const std::string name = "EpromBurner-Debug 100% ä.htm";
    EXPECT_EQ(TempDirRead(m_Trash + "/files/" + name), "previous run");
    const TrashRecord record = ParseRecord(Record(m_Trash, name));
    ASSERT_TRUE(record.wellFormed) << Record(m_Trash, name);
    // Separators stay as they are, a blank becomes %20, the percent sign %25 and "ä" its two UTF-8
    // bytes. The file in the trash keeps its unencoded name.
    EXPECT_EQ(record.path, m_Dir.Path() + "/Debug%20Ordner/EpromBurner-Debug%20100%25%20%C3%A4.htm");
    const std::time_t deleted = LocalMoment(record.date);
    EXPECT_GE(deleted, before) << record.date;
    EXPECT_LE(deleted, after) << record.date;

    ASSERT_TRUE(Restore(m_Trash, name));
    EXPECT_EQ(m_Dir.Read("Debug Ordner/EpromBurner-Debug 100% ä.htm"), "previous run");

    EXPECT_EQ(TextsOf(capture.FinishEntries(), "c_System", "RemoveFile"),
              (std::vector<std::string>{"Path \"" + path + "\", Recycle Y"}));
}

// An old debug file that is a link goes to the trash as the link, even one that leads nowhere;
// the file it leads to keeps its bytes and its read-only mode.
TEST_F(RecycleBin, ALinkGoesToTheTrashAndItsTargetStaysAsItWas)
{
    ASSERT_TRUE(m_Dir.Write("kept.htm", "someone's file"));
    // Code that made the file writable through the link before moving it would change this mode,
    // which is compared at the end.
    ASSERT_EQ(chmod(m_Dir.File("kept.htm").c_str(), 0444), 0);
    ASSERT_EQ(symlink(m_Dir.File("kept.htm").c_str(), m_Dir.File("linked.htm").c_str()), 0);
    ASSERT_EQ(symlink(m_Dir.File("missing.htm").c_str(), m_Dir.File("dangling.htm").c_str()), 0);

    for (const char* name : {"linked.htm", "dangling.htm"})
    {
        EXPECT_TRUE(g_System.RemoveFile(m_Dir.File(name).c_str())) << name;
        struct stat status
        {
        };
        // lstat looks at the link itself. With stat the dangling link would seem to be gone even
        // if it were still in place.
        EXPECT_NE(lstat(m_Dir.File(name).c_str(), &status), 0) << name;
        ASSERT_EQ(lstat((m_Trash + "/files/" + name).c_str(), &status), 0) << name;
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << name;
    }
    struct stat kept
    {
    };
    ASSERT_EQ(stat(m_Dir.File("kept.htm").c_str(), &kept), 0);
    // The mask drops the file type bits, so that only the permissions are compared.
    EXPECT_EQ(kept.st_mode & 07777, 0444u);
    EXPECT_EQ(m_Dir.Read("kept.htm"), "someone's file");
    EXPECT_FALSE(m_Dir.Exists("missing.htm"));
}

TEST_F(RecycleBin, NamesNeverCollideWithEarlierOnes)
{
    // The plain name is free for the first file. For the second, number 2 is taken by a record and
    // number 3 by a file, so it gets 4, and the third gets 5.
    ASSERT_TRUE(m_Data.Write("Trash/info/run.htm.2.trashinfo", "a record of someone else's"));
    ASSERT_TRUE(m_Data.Write("Trash/files/run.htm.3", "a file without record"));
    for (const char* content : {"first", "second", "third"})
    {
        ASSERT_TRUE(m_Dir.Write("run.htm", content));
        EXPECT_TRUE(g_System.RemoveFile(m_Dir.File("run.htm").c_str()));
    }
    EXPECT_EQ(TempDirRead(m_Trash + "/files/run.htm"), "first");
    EXPECT_EQ(TempDirRead(m_Trash + "/files/run.htm.4"), "second");
    EXPECT_EQ(TempDirRead(m_Trash + "/files/run.htm.5"), "third");
    EXPECT_EQ(TempDirRead(m_Trash + "/files/run.htm.3"), "a file without record");
    EXPECT_EQ(Record(m_Trash, "run.htm.2"), "a record of someone else's");
    // Number 3 had no record but a file in the way, so no record may be left behind for it.
    EXPECT_FALSE(m_Data.Exists("Trash/info/run.htm.3.trashinfo"));
    EXPECT_EQ(ParseRecord(Record(m_Trash, "run.htm.5")).path, m_Dir.File("run.htm"));
}

TEST_F(RecycleBin, ReadOnlyFileIsRecycled)
{
    ASSERT_TRUE(m_Dir.Write("old.htm", "x"));
    // Renaming needs rights on the folders, not on the file, so the read-only mode must not stop
    // the move.
    chmod(m_Dir.File("old.htm").c_str(), 0444);
    EXPECT_TRUE(g_System.RemoveFile(m_Dir.File("old.htm").c_str()));
    EXPECT_FALSE(m_Dir.Exists("old.htm"));
    EXPECT_EQ(TempDirRead(m_Trash + "/files/old.htm"), "x");
}

// A data folder that is a link to another folder, as some users keep theirs, holds the trash too.
TEST_F(RecycleBin, TrashIsMadeInsideALinkedDataFolder)
{
    const std::string linked = m_Dir.File("linked-data");
    ASSERT_EQ(symlink(m_Data.Path().c_str(), linked.c_str()), 0);
    m_Environment.Set("XDG_DATA_HOME", linked);
    ASSERT_TRUE(m_Dir.Write("old.htm", "x"));
    EXPECT_TRUE(g_System.RemoveFile(m_Dir.File("old.htm").c_str()));
    // m_Trash is spelled with the real folder, which shows that the file arrived behind the link.
    EXPECT_EQ(TempDirRead(m_Trash + "/files/old.htm"), "x");
    EXPECT_EQ(ParseRecord(Record(m_Trash, "old.htm")).path, m_Dir.File("old.htm"));
}

// Makes renameat2 fail on the calling thread alone, as NFS and CIFS answer its RENAME_NOREPLACE.
bool RenameFlagsRefusedOnThisThread()
{
    // The first step loads the system call's number. If it is renameat2, the jump goes 0 steps on
    // and EINVAL is returned; otherwise it skips 1 step to the one that allows the call.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // Without root's rights the kernel accepts a filter only from a thread that has given up
    // gaining new privileges, so this call comes first.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(RecycleBin, FileSystemWithoutNoReplaceRenamesStillTakesTheFile)
{
    ASSERT_TRUE(m_Data.Write("Trash/files/old.htm", "an earlier file"));
    ASSERT_TRUE(m_Dir.Write("old.htm", "x"));
    bool filtered = false;
    bool moved = false;
    // A seccomp filter cannot be taken off again, so it is set on a thread that ends with the
    // move. The join also makes both flags ready to be read.
    std::thread(
        [&]
        {
            filtered = RenameFlagsRefusedOnThisThread();
            moved = filtered && MoveToTrash(m_Dir.File("old.htm"));
        })
        .join();
    // The skip stands out here because GTEST_SKIP returns from the function it is in, which on the
    // thread would be just the lambda.
    if (!filtered)
        GTEST_SKIP() << "no seccomp filter can be set here";
    EXPECT_TRUE(moved);
    EXPECT_FALSE(m_Dir.Exists("old.htm"));
    // A plain rename would replace this file, so the fallback has to keep earlier files by itself
    // and choose the next number.
    EXPECT_EQ(TempDirRead(m_Trash + "/files/old.htm"), "an earlier file");
    EXPECT_EQ(TempDirRead(m_Trash + "/files/old.htm.2"), "x");
    EXPECT_EQ(ParseRecord(Record(m_Trash, "old.htm.2")).path, m_Dir.File("old.htm"));
}

TEST_F(RecycleBin, HomeTrashIsTheDefault)
{
    // SetUp has set the variable, and it would win over HOME if it stayed.
    m_Environment.Unset("XDG_DATA_HOME");
    m_Environment.Set("HOME", m_Data.Path());
    ASSERT_TRUE(m_Dir.Write("old.htm", "x"));
    EXPECT_TRUE(g_System.RemoveFile(m_Dir.File("old.htm").c_str()));
    EXPECT_TRUE(m_Data.Exists(".local/share/Trash/files/old.htm"));
    EXPECT_TRUE(m_Data.Exists(".local/share/Trash/info/old.htm.trashinfo"));
}

TEST_F(RecycleBin, EmptyRelativeAndMissingPaths)
{
    DebugFileCapture capture;
    EXPECT_TRUE(g_System.RemoveFile(""));
    EXPECT_FALSE(g_System.RemoveFile("EpromBurner-Debug.htm"));
    EXPECT_TRUE(g_System.RemoveFile(m_Dir.File("missing.htm").c_str()));
    const auto entries = EntriesOf(capture.FinishEntries(), "c_System", "RemoveFile");
    // The empty path succeeds without an entry, the relative one leaves its path and an error, and
    // the missing file leaves its path alone and counts as removed.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Path \"EpromBurner-Debug.htm\", Recycle Y");
    EXPECT_EQ(entries[1].type, TRACE_PROGRAMMERS_ERROR);
    EXPECT_EQ(entries[1].text, "Es muß der vollständige Pfad angegeben werden !");
    EXPECT_EQ(entries[2].text, "Path \"" + m_Dir.File("missing.htm") + "\", Recycle Y");
    // Nothing was moved, so not even the trash folder may have been made.
    EXPECT_FALSE(m_Data.Exists("Trash"));
}

TEST_F(RecycleBin, UnusableTrashRefusesTheMove)
{
    // A plain file under this name keeps the files and info folders from being made below it.
    ASSERT_TRUE(m_Data.Write("Trash", "a file where the trash should be"));
    ASSERT_TRUE(m_Dir.Write("old.htm", "x"));
    DebugFileCapture capture;
    EXPECT_FALSE(g_System.RemoveFile(m_Dir.File("old.htm").c_str()));
    EXPECT_EQ(m_Dir.Read("old.htm"), "x");
    const auto entries = EntriesOf(capture.FinishEntries(), "c_System", "RemoveFile");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].type, TRACE_API_ERROR);
    EXPECT_EQ(entries[1].text,
              "Die Datei \"" + m_Dir.File("old.htm") + "\" konnte nicht in den Papierkorb verschoben werden");
}

TEST_F(RecycleBin, PathTooLongForTheShellListIsRefused)
{
    // Six folders of 180 letters with their separators and "old.htm" make 6 * 181 + 7 = 1093
    // characters, the temporary folder not counted. Each single name is short enough for the file
    // system, so the file can be written.
    std::string name;
    for (int level = 0; level < 6; ++level)
        name += std::string(180, 'd') + "/";
    name += "old.htm";
    ASSERT_TRUE(m_Dir.Write(name, "x"));
    DebugFileCapture capture;
    EXPECT_FALSE(g_System.RemoveFile(m_Dir.File(name).c_str()));
    EXPECT_TRUE(m_Dir.Exists(name));
    const auto texts = TextsOf(capture.FinishEntries(), "c_System", "RemoveFile");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find("konnte nicht in den Papierkorb verschoben werden"), std::string::npos);
}

TEST_F(RecycleBin, OnlyTheMoveToTheTrashIsOffered)
{
    ASSERT_TRUE(m_Dir.Write("old.htm", "x"));
    // pFrom is a list that ends with an empty entry: the added zero closes the path, and the
    // terminator of c_str closes the list.
    const std::string list = m_Dir.File("old.htm") + '\0';
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    // FOF_ALLOWUNDO is left out, which asks for deletion instead of the recycle bin. The call must
    // then fail and leave the file in place.
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    EXPECT_NE(SHFileOperationA(&operation), 0) << "deleting for good is not offered";
    EXPECT_TRUE(m_Dir.Exists("old.htm"));
}

// A file on another file system goes to the trash of that file system's top folder. /dev/shm is
// a file system of its own on most machines; the test uses it only where nothing of its own is there,
// and one run at a time (suites of other checkouts may run at the same moment).
class TopFolderTrash : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Lock = open("/tmp/eprom-top-folder-trash.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(m_Lock, 0);
        // Waits until another run that holds the lock is done. The lock lasts until the descriptor
        // is closed in TearDown.
        ASSERT_EQ(flock(m_Lock, LOCK_EX), 0);
        struct stat shm
        {
        }, data{};
        // Equal device numbers mean that /dev/shm is not a file system apart from the data folder.
        // An existing trash there may belong to the user, so the test keeps away from it.
        if (stat("/dev/shm", &shm) != 0 || stat(m_Data.Path().c_str(), &data) != 0 ||
            shm.st_dev == data.st_dev || access("/dev/shm", W_OK) != 0 || std::filesystem::exists(m_Shared) ||
            std::filesystem::exists(m_Own))
            GTEST_SKIP() << "no separate, unused /dev/shm";
        m_Environment.Set("XDG_DATA_HOME", m_Data.Path());
        // TempDir reads TMPDIR in its constructor, so the variable is set before m_Dir is made.
        // m_Data was built earlier, as a member, and stays on the usual file system.
        m_Environment.Set("TMPDIR", "/dev/shm");
        m_Dir = std::make_unique<TempDir>("eprom-other-fs");
        m_Used = true;
    }
    void TearDown() override
    {
        // TearDown also runs after a skip. m_Used is still false then, so a trash that was there
        // before is not deleted.
        if (m_Used)
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_Shared, ignored);
            std::filesystem::remove_all(m_Own, ignored);
        }
        if (m_Lock >= 0)
            close(m_Lock);
    }

    TempDir m_Data{"eprom-data-home"};
    ScopedEnvironment m_Environment;
    std::unique_ptr<TempDir> m_Dir;
    const std::string m_Uid = std::to_string(geteuid());
    const std::string m_Shared = "/dev/shm/.Trash";
    const std::string m_Own = "/dev/shm/.Trash-" + m_Uid;
    int m_Lock = -1;
    bool m_Used = false;
};

TEST_F(TopFolderTrash, FileGoesToTheTrashOfItsMount)
{
    ASSERT_TRUE(m_Dir->Write("first.htm", "x"));
    EXPECT_TRUE(g_System.RemoveFile(m_Dir->File("first.htm").c_str()));
    EXPECT_FALSE(m_Dir->Exists("first.htm"));
    EXPECT_TRUE(std::filesystem::exists(m_Own + "/files/first.htm"));
    const TrashRecord record = ParseRecord(ReadDebugFileText(m_Own + "/info/first.htm.trashinfo"));
    // The record names the full path here too, not one relative to the top folder.
    EXPECT_EQ(record.path, m_Dir->File("first.htm"));
    EXPECT_FALSE(std::filesystem::exists(m_Data.File("Trash/info/first.htm.trashinfo")));

    // A shared trash without the sticky bit would let others take the files: it is passed over.
    ASSERT_EQ(mkdir(m_Shared.c_str(), 0777), 0);
    // mkdir applies the umask, so the mode is set again to be exactly 0777.
    chmod(m_Shared.c_str(), 0777);
    ASSERT_TRUE(m_Dir->Write("second.htm", "x"));
    EXPECT_TRUE(g_System.RemoveFile(m_Dir->File("second.htm").c_str()));
    EXPECT_TRUE(std::filesystem::exists(m_Own + "/files/second.htm"));

    // With the sticky bit set the shared trash is accepted, and the file goes into the sub-folder
    // named by the user's id instead of m_Own.
    chmod(m_Shared.c_str(), 01777);
    ASSERT_TRUE(m_Dir->Write("third.htm", "x"));
    EXPECT_TRUE(g_System.RemoveFile(m_Dir->File("third.htm").c_str()));
    EXPECT_TRUE(std::filesystem::exists(m_Shared + "/" + m_Uid + "/files/third.htm"));
    EXPECT_TRUE(std::filesystem::exists(m_Shared + "/" + m_Uid + "/info/third.htm.trashinfo"));
}
} // namespace
