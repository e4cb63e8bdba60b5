// The record files of the image library against other tools where they are installed: srecord's
// srec_info and srec_cat and binutils' objcopy read the files that a save writes without a
// warning and to the byte, and the files those tools write are read to the byte.
#include "images/ImageFormats.h"

#include "support/RandomImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// Compares the image library with external tools in both directions, each tool running as a child
// process with this process's environment. One test saves random images through FileFromImage()
// and lets the tools check them and turn them back into binaries; the other lets the tools write
// record files and reads them through ImageFromFile(). Run() starts a tool, waits for it and
// returns its exit status and warnings, while the files pass through the fixture's temporary
// folder. Without all three tools the tests are skipped.
extern char** environ;

namespace
{
using Bytes = std::vector<std::uint8_t>;

struct ToolRun
{
    // Stays -1 if the tool could not be started or did not exit normally, for example when a
    // signal ended it, so a check for 0 fails in these cases too.
    int status = -1;
    std::string err; // standard error, where the tools warn
};

// Looks through the folders of PATH for an executable file of this name. For "/a:/b" the first
// turn takes positions 0 to 2, the next starts at 3, finds no further colon and ends at the text's
// length 5; start then becomes 6 and the loop ends.
bool IsInstalled(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();)
    {
        // find() gives npos behind the last colon; the minimum turns that into the end of the
        // text.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (::access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

class RecordToolsTest : public testing::Test
{
protected:
    RecordToolsTest() : m_Folder("record-tools") {}

    // GTEST_SKIP() returns from SetUp() at the first missing tool, and gtest then leaves out the
    // test body.
    void SetUp() override
    {
        for (const char* program : {"srec_info", "srec_cat", "objcopy"})
        {
            if (!IsInstalled(program))
                GTEST_SKIP() << program << " is not installed (Debian packages srecord and binutils)";
        }
    }

    // Runs the tool with standard output to the file out in the folder.
    ToolRun Run(const std::vector<std::string>& arguments) const
    {
        // These actions take effect in the child only. Both files are truncated at each run, so
        // "err" holds the messages of the latest tool alone.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_Folder.File("out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_Folder.File("err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawnp() wants writable, null-terminated strings. The pointers in argv refer to
        // this copy, which must not change until the child is started. The list must hold at least
        // the program's name, as argv[0] is what gets started.
        std::vector<std::string> texts = arguments;
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        ToolRun run;
        int status = 0;
        // The exit status is taken over only if the start, the wait and a normal exit all
        // succeeded.
        if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
            waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        posix_spawn_file_actions_destroy(&actions);
        // Read after waitpid(), when the tool has written all its messages.
        run.err = m_Folder.Read("err");
        return run;
    }

    Bytes ReadBytes(const std::string& name) const
    {
        const std::string content = m_Folder.Read(name);
        return Bytes(content.begin(), content.end());
    }

    TempDir m_Folder;
};

// One image to save. Offset is the address of its first byte, and the file name's extension
// reaches the library through the path given to FileFromImage().
struct SavedCase
{
    const char* Format; // the table's name
    const char* File;
    std::size_t Size;
    std::uint64_t Offset;
};

// Besides plain images at 0 there are some that cross a 64 KiB boundary: 4096 bytes at 0xFFF8 run
// up to 0x10FF7. The 65536 bytes at 0xFFFF0000 end exactly at the last 32-bit address, 0xFFFFFFFF.
const SavedCase SAVED_CASES[] = {
    {"srec", "rom.s19", 2048, 0},       {"srec", "rom.s19", 32768, 0x1000},
    {"srec", "rom.s28", 8192, 0},       {"srec", "rom.s37", 8192, 0},
    {"srec", "rom.srec", 4096, 0xFFF8}, {"srec", "rom.mot", 65536, 0xFFFF0000},
    {"ihex", "rom.hex", 2048, 0},       {"ihex", "rom.hex", 32768, 0x1000},
    {"ihex", "rom.hex", 65536, 0xFFF8}, {"ihex", "rom.ihx", 4096, 0x20000},
};

// srec_info reads every file without a warning, and srec_cat and objcopy give the image back from
// the file's first address.
TEST_F(RecordToolsTest, SavedFilesAreReadWithoutAWarningAndToTheByte)
{
    for (const SavedCase& c : SAVED_CASES)
    {
        // The result is used without a check for null, so the table may name only formats that the
        // library knows.
        const ImageFormat& format = *ImageFormatNamed(c.Format);
        const bool intel = format.Name == "ihex";
        // The seed follows from size and offset, so a failing case gets the same image again on
        // the next run.
        const std::string image = RandomImage(c.Size, static_cast<unsigned>(c.Size + c.Offset));
        const Bytes bytes(image.begin(), image.end());
        const std::string path = m_Folder.File(c.File);
        ASSERT_TRUE(m_Folder.Write(c.File, FileFromImage(format, bytes, c.Offset, path)));
        const std::string what = std::string(c.File) + " at " + std::to_string(c.Offset);
        const char* toolFormat = intel ? "-intel" : "-motorola";

        ToolRun run = Run({"srec_info", path, toolFormat});
        EXPECT_EQ(run.status, 0) << what;
        EXPECT_EQ(run.err, "") << what;

        // A binary file has no addresses, and srec_cat would fill the space below the image. The
        // negative offset moves the image down to 0: for 0x1000 the argument is "-4096".
        run = Run({"srec_cat", path, toolFormat, "-offset", "-" + std::to_string(c.Offset), "-o",
                   m_Folder.File("srec_cat.bin"), "-binary"});
        EXPECT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_EQ(run.err, "") << what;
        EXPECT_TRUE(ReadBytes("srec_cat.bin") == bytes) << what;

        // objcopy starts its binary output at the lowest address used, so it needs no offset.
        run = Run(
            {"objcopy", "-I", intel ? "ihex" : "srec", "-O", "binary", path, m_Folder.File("objcopy.bin")});
        EXPECT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_EQ(run.err, "") << what;
        EXPECT_TRUE(ReadBytes("objcopy.bin") == bytes) << what;
    }
}

// What the tools write by default from a binary: srec_cat's S-records end with their count and no
// termination record, its records hold 32 bytes, objcopy writes S3 records; at offsets too.
TEST_F(RecordToolsTest, TheToolsOwnFilesAreReadToTheByte)
{
    const std::string image = RandomImage(8192, 41);
    const Bytes bytes(image.begin(), image.end());
    ASSERT_TRUE(m_Folder.Write("rom.bin", image));
    const std::string rom = m_Folder.File("rom.bin");
    // Format and Offset must describe what Command writes, since the read below relies on both.
    struct Written
    {
        std::vector<std::string> Command;
        const char* Format;
        std::uint64_t Offset;
    };
    // Each command writes to the same name "file", and the offset in its arguments is repeated as
    // the number after the format. With four address bytes srec_cat writes S3 records.
    const Written written[] = {
        {{"srec_cat", rom, "-binary", "-o", m_Folder.File("file")}, "srec", 0},
        {{"srec_cat", rom, "-binary", "-offset", "0x1000", "-o", m_Folder.File("file"), "-intel"},
         "ihex",
         0x1000},
        {{"srec_cat", rom, "-binary", "-offset", "0x20000", "-o", m_Folder.File("file"), "-motorola",
          "-address-length=4"},
         "srec",
         0x20000},
        {{"objcopy", "-I", "binary", "-O", "srec", rom, m_Folder.File("file")}, "srec", 0},
        {{"objcopy", "-I", "binary", "-O", "ihex", "--change-addresses", "0x8000", rom,
          m_Folder.File("file")},
         "ihex",
         0x8000},
    };
    for (const Written& w : written)
    {
        const ToolRun run = Run(w.Command);
        // Fatal, because after a failed tool "file" could still hold the output of the command
        // before and be compared in its place.
        ASSERT_EQ(run.status, 0) << w.Command[0] << ": " << run.err;
        Bytes read;
        std::string error;
        // The read is given the image's size and first address, so a file that places its data
        // elsewhere does not pass.
        EXPECT_TRUE(ImageFromFile(*ImageFormatNamed(w.Format), m_Folder.Read("file"),
                                  {bytes.size(), 1, w.Offset}, false, read, error))
            << w.Command[0] << " " << w.Format << ": " << error;
        EXPECT_TRUE(read == bytes) << w.Command[0] << " " << w.Format;
    }
}
} // namespace
