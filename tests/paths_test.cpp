// Path parts, separated lists, searches, and the documents folder.
#include "support/Paths.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TextSearch.h"
#include "system/c_System.h"

#include <gtest/gtest.h>

namespace
{
// In each row the folder keeps its closing slash, so folder plus name gives back the whole path. A
// path without a slash has an empty folder, and one that ends in a slash has an empty name.
TEST(Paths, FolderAndFileNameParts)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/usr/lib/eprom/EpromBurner", "/usr/lib/eprom/", "EpromBurner"},
        {"EpromBurner.ini", "", "EpromBurner.ini"},
        {"/home/user/", "/home/user/", ""},
        {"/", "/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetFolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(GetFileNamePart(c.path), c.name) << c.path;
    }
}

// The separator added is a forward slash, whatever the function's name says. One that is already
// there is not doubled, and an empty path becomes "/", which is the root and no longer "nothing".
TEST(Paths, AppendBackslashAddsOneSeparator)
{
    for (auto [path, expected] : {std::pair{"/home/user", "/home/user/"},
                                  std::pair{"/home/user/", "/home/user/"}, std::pair{"", "/"}})
    {
        CString changed = path;
        AppendBackslash(changed);
        EXPECT_EQ(changed, expected) << path;
    }
}

TEST(TextSearch, FindFromSearchesIgnoringCaseFromAnOffset)
{
    // The result counts from the start of the text, not from the offset: searching "|" from 5
    // gives 9. An empty search text is found at 0 in "abc" but not at 3, the text's length, which
    // is also why it is not found in an empty text. The last row shows that bytes outside ASCII
    // are not folded.
    struct Case
    {
        const char* text;
        const char* what;
        int from;
        int expected;
    } cases[] = {
        {"COM1|com2|", "|", 0, 4}, {"COM1|com2|", "|", 5, 9}, {"COM1|com2|", "COM2", 0, 5},
        {"abc", "", 0, 0},         {"abc", "", 3, -1},        {"abc", "a", -1, -1},
        {"abc", "x", 0, -1},       {"", "", 0, -1},           {"a\xE4", "\xC4", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFrom(c.text, c.what, c.from), c.expected)
            << c.text << " / " << c.what << " / " << c.from;
}

TEST(TextSearch, GetTokenTakesTrimmedPieces)
{
    // The start belongs to the untrimmed piece: in "a| b |c" piece 1 starts at 2, the blank,
    // although "b" itself stands at 3. A separator at the end opens one more empty piece at 10,
    // the text's length, while an empty text has no piece at all.
    struct Case
    {
        const char* text;
        unsigned index;
        bool found;
        const char* piece;
        int start;
    } cases[] = {
        {"COM1|COM2", 0, true, "COM1", 0}, {"COM1|COM2", 1, true, "COM2", 5},
        {"COM1|COM2", 2, false, "", -1},   {"COM1|COM2|", 2, true, "", 10},
        {"COM1|COM2|", 3, false, "", -1},  {"  COM1 \t", 0, true, "COM1", 0},
        {"a| b |c", 1, true, "b", 2},      {"", 0, false, "", -1},
    };
    for (const Case& c : cases)
    {
        // Both outputs start with values that no row expects, so a failing call must really write
        // "" and -1.
        CString piece = "stale";
        int start = 99;
        EXPECT_EQ(GetToken(c.text, "|", c.index, &piece, &start), c.found) << c.text << " #" << c.index;
        EXPECT_EQ(piece, c.piece) << c.text << " #" << c.index;
        EXPECT_EQ(start, c.start) << c.text << " #" << c.index;
    }
    CString piece;
    // An empty separator is refused even for index 0, and the start pointer may be null.
    EXPECT_FALSE(GetToken("COM1", "", 0, &piece, nullptr));
    EXPECT_TRUE(GetToken("COM1", "|", 0, &piece, nullptr));
    EXPECT_EQ(piece, "COM1");
}

TEST(TextSearch, GetTextBeforeCutsAtTheFirstSeparator)
{
    // The cut does not trim, so the blanks before "(" stay. Unlike FindFrom the comparison heeds
    // case: "aXbx" is cut at the small x only. Without a separator in it the text comes back
    // whole.
    struct Case
    {
        const char* text;
        const char* separator;
        const char* expected;
    } cases[] = {
        {"2732A     ( 21 V )", "(", "2732A     "},
        {"27128", "(", "27128"},
        {"(x)", "(", ""},
        {"a", "long separator", "a"},
        {"abc", "", "abc"},
        {"aXbx", "x", "aXb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTextBefore(c.text, c.separator), c.expected) << c.text;
}

class DocumentsFolder : public testing::Test
{
protected:
    // Declared before m_Environment and therefore destroyed after it, so the folder outlives the
    // variables that point into it.
    TempDir m_Home{"eprom-home"};
    ScopedEnvironment m_Environment;

    void SetUp() override
    {
        // HOME supplies both the value of $HOME inside the file and the fallback folder;
        // XDG_CONFIG_HOME decides where user-dirs.dirs is looked for.
        m_Environment.Set("HOME", m_Home.Path());
        m_Environment.Set("XDG_CONFIG_HOME", m_Home.File("config"));
    }

    void WriteUserDirs(const std::string& content)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(m_Home.Write("config/user-dirs.dirs", content));
    }

    CString Folder(bool expectFound = true)
    {
        // A lookup that fails must empty the path, which the tests expecting "" rely on.
        CString path = "stale";
        EXPECT_EQ(g_System.GetShellFolder(CSIDL_PERSONAL, &path), expectFound);
        return path;
    }
};

TEST_F(DocumentsFolder, ComesFromTheUserDirsFile)
{
    WriteUserDirs("# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Meine Dokumente\"\n");
    EXPECT_EQ(Folder(), CString(m_Home.Path() + "/Meine Dokumente/"));
}

TEST_F(DocumentsFolder, LaterAssignmentWinsAsInTheShell)
{
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/New\"\n");
    EXPECT_EQ(Folder(), CString(m_Home.Path() + "/New/"));
}

TEST_F(DocumentsFolder, TakesAnAbsoluteFolderWithEscapes)
{
    // In the file the value reads "/srv/docs \"quoted\"", with the backslashes in it; the lookup
    // has to remove them and must not end the value at the first escaped quote.
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"/srv/docs \\\"quoted\\\"\"\n");
    EXPECT_EQ(Folder(), "/srv/docs \"quoted\"/");
}

TEST_F(DocumentsFolder, IsTheHomeFolderWithoutAUsableEntry)
{
    // An empty file, a relative folder and a value without quotes all count as no entry, and the
    // lookup still succeeds with the home folder.
    for (const char* content : {"", "XDG_DOCUMENTS_DIR=\"relative/docs\"\n", "XDG_DOCUMENTS_DIR=$HOME/x\n"})
    {
        WriteUserDirs(content);
        EXPECT_EQ(Folder(), CString(m_Home.Path() + "/")) << content;
    }
    // Here user-dirs.dirs itself cannot be found, which gives the same fallback.
    m_Environment.Set("XDG_CONFIG_HOME", m_Home.File("nowhere"));
    EXPECT_EQ(Folder(), CString(m_Home.Path() + "/"));
}

TEST_F(DocumentsFolder, PathLongerThanTheShellBufferGivesNone)
{
    // The folder has 301 characters, more than the 260 of a Windows MAX_PATH buffer. The result is
    // a failure with an empty path, neither a cut path nor the home folder.
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"/" + std::string(300, 'd') + "\"\n");
    EXPECT_EQ(Folder(false), "");
}

TEST(ShellFolder, OnlyTheDocumentsFolderIsKnown)
{
    CString path = "stale";
    EXPECT_FALSE(g_System.GetShellFolder(0x001A, &path));
    EXPECT_EQ(path, "");
}
} // namespace
