// The ini file: reading values, the three kinds of write, refusals, and files that are not as expected.
#include "support/DebugFileCapture.h"
#include "support/TempDir.h"
#include "support/c_Ini.h"
#include "system/c_System.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
// Runs a real c_Ini against a real file in a temporary directory that each test gets anew. Load
// writes the starting bytes and assigns the file; the test then reads or writes through the object
// and checks two sides: Read asks the object, while OnDisk fetches the bytes of the file. The two
// can differ, because a write the disk refuses still changes the object's memory. Tests that check
// the trace open a DebugFileCapture before the calls they judge and ask it for its entries
// afterwards.
class IniFile : public testing::Test
{
protected:
    TempDir m_Dir{"eprom-ini"};
    // Built from m_Dir, so m_Dir must stay declared above it: members are initialised in the order
    // of their declaration.
    std::string m_Path = m_Dir.File("test.ini");
    c_Ini m_Ini;

    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with the file unassigned.
    void Load(const std::string& content)
    {
        ASSERT_TRUE(m_Dir.Write("test.ini", content));
        ASSERT_TRUE(m_Ini.AssignIniFile(m_Path.c_str(), ""));
    }
    std::string OnDisk() const { return m_Dir.Read("test.ini"); }
    CString Read(const char* section, const char* key, bool expectFound = true)
    {
        // The start value shows whether a failed lookup clears the output: the tests expect "" for
        // a missing key, and an untouched variable would come back as "stale".
        CString value = "stale";
        EXPECT_EQ(m_Ini.ReadIniData(section, key, &value), expectFound) << section << "/" << key;
        return value;
    }
};

TEST_F(IniFile, ReadsValuesAsTheFormatDefines)
{
    // A lookup starts behind the section's header and runs to the end of the file, so later
    // headers do not stop it: Late is found through Settings, but Only, which stands before it, is
    // not. A header may be followed by a blank and more words; "[Glued]x" is no header, and Inside
    // therefore counts as part of settings.
    Load("; comment\r\n"
         "[First]\r\n"
         "Only=first\r\n"
         "[settings] trailing words\r\n"
         "  Spaced   =   two words  \r\n"
         "Empty=\r\n"
         "NoEquals\r\n"
         "Dup=one\r\n"
         "Dup=two\r\n"
         "Semi=a;b\r\n"
         "Key2=x\r\n"
         "[Glued]x\r\n"
         "Inside=glued\r\n"
         "[Later]\r\n"
         "Late=later\r\n"
         "\t; Hidden=comment\r\n");
    struct Case
    {
        const char* section;
        const char* key;
        bool found;
        // For a missing key this is what the output must hold after the failed read, not a
        // default.
        const char* value;
    } cases[] = {
        {"Settings", "Spaced", true, "two words"},
        {"SETTINGS", "spaced", true, "two words"},
        {"Settings", "Empty", true, ""},
        {"Settings", "NoEquals", false, ""},
        {"Settings", "Dup", true, "one"},
        {"Settings", "Semi", true, "a;b"},
        {"Settings", "Key", false, ""},
        {"Settings", "Only", false, ""},
        {"Settings", "Late", true, "later"},
        {"Settings", "Inside", true, "glued"},
        {"Glued", "Inside", false, ""},
        {"Settings", "Hidden", false, ""},
        {"Missing", "Only", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.section, c.key, c.found), c.value) << c.section << "/" << c.key;
}

TEST_F(IniFile, CaseFoldsAsciiLettersOnly)
{
    // The two bytes E4 and C4 differ by 0x20, just as ASCII small and capital letters do, so a
    // folding that merely flips that bit would wrongly match them. The escape ends at the r
    // because r is no hex digit.
    Load("[S]\r\n\xE4rger=1\r\n");
    EXPECT_EQ(Read("S", "\xE4rger"), "1");
    EXPECT_EQ(Read("S", "\xC4RGER", false), "");
    EXPECT_EQ(Read("s", "\xE4RGER"), "1");
}

// The program may run in the user's locale; in a Latin-1 one the C library folds umlauts too.
TEST_F(IniFile, CaseFoldsAsciiLettersOnlyInALatin1Locale)
{
    TempDir locales{"eprom-locale"};
    const std::string build =
        "localedef -i de_DE -f ISO-8859-1 '" + locales.File("de_DE.ISO-8859-1") + "' >/dev/null 2>&1";
    // The C library looks for locales where LOCPATH points, so it must be set before setlocale is
    // called.
    setenv("LOCPATH", locales.Path().c_str(), 1);
    if (std::system(build.c_str()) != 0 || std::setlocale(LC_ALL, "de_DE.ISO-8859-1") == nullptr)
        GTEST_SKIP() << "no Latin-1 locale can be made here";
    Load("[S]\r\n\xE4rger=1\r\n");
    EXPECT_EQ(Read("S", "\xC4RGER", false), "");
    EXPECT_EQ(Read("S", "\xE4RGER"), "1");
    // The locale belongs to the whole process; without this step the tests that run later would
    // inherit it.
    std::setlocale(LC_ALL, "C");
}

TEST_F(IniFile, WritesInThePlacesTheFormatDefines)
{
    // No line end after the comment: the text added for a new section begins with two line ends,
    // which here give one blank line.
    Load("; comment");
    ASSERT_TRUE(m_Ini.WriteIniData("S", "A", "1"));
    EXPECT_EQ(OnDisk(), "; comment\r\n\r\n[S]\r\nA=1\r\n");
    // A new key goes directly below the header, so the newest one stands first.
    ASSERT_TRUE(m_Ini.WriteIniData("S", "B", "2"));
    EXPECT_EQ(OnDisk(), "; comment\r\n\r\n[S]\r\nB=2\r\nA=1\r\n");
    // The key matches without regard to case, and the line takes the spelling of the caller.
    ASSERT_TRUE(m_Ini.WriteIniData("s", "a", "9"));
    EXPECT_EQ(OnDisk(), "; comment\r\n\r\n[S]\r\nB=2\r\na=9\r\n");
    // The file now ends with a line end, so the same two leading line ends show as two blank
    // lines.
    ASSERT_TRUE(m_Ini.WriteIniData("T", "C", "3"));
    EXPECT_EQ(OnDisk(), "; comment\r\n\r\n[S]\r\nB=2\r\na=9\r\n\r\n\r\n[T]\r\nC=3\r\n");
    EXPECT_EQ(Read("S", "A"), "9");
    EXPECT_EQ(Read("T", "C"), "3");
}

TEST_F(IniFile, ReplacesTheKeyLineInPlace)
{
    // The blanks before the key and after the value stay, as does the header's spelling. "; note"
    // is part of the value, not a comment, and goes with it.
    Load("[settings]\r\n\t  comport = com1 ; note  \r\nOther=x\r\n[Next]\r\nComPort=later\r\n");
    ASSERT_TRUE(m_Ini.WriteIniData("Settings", "ComPort", "COM2"));
    EXPECT_EQ(OnDisk(), "[settings]\r\n\t  ComPort=COM2  \r\nOther=x\r\n[Next]\r\nComPort=later\r\n");
}

TEST_F(IniFile, KeysOfLaterSectionsAreFoundButEarlierOnesAreNot)
{
    Load("[A]\r\nKey=a\r\n[B]\r\nOther=b\r\n[C]\r\nLate=c\r\n");
    // Key exists only above [B], where the search does not look, so a new line is made. Late is
    // found below, in [C], and is changed there instead of being added to [B].
    ASSERT_TRUE(m_Ini.WriteIniData("B", "Key", "new"));
    ASSERT_TRUE(m_Ini.WriteIniData("B", "Late", "changed"));
    EXPECT_EQ(OnDisk(), "[A]\r\nKey=a\r\n[B]\r\nKey=new\r\nOther=b\r\n[C]\r\nLate=changed\r\n");
}

TEST_F(IniFile, FirstOfTwoEqualKeysIsReplaced)
{
    // Reading also takes the first of two equal keys, so a written value is the one read back.
    Load("[S]\r\nK=1\r\nK=2\r\n");
    ASSERT_TRUE(m_Ini.WriteIniData("S", "K", "3"));
    EXPECT_EQ(OnDisk(), "[S]\r\nK=3\r\nK=2\r\n");
}

TEST_F(IniFile, KeyGoesInsideASectionWhoseHeaderEndsTheFile)
{
    // The header has no line end, so one must be added before the key, or both would share a line.
    Load("[R]\r\nX=1\r\n[S]");
    ASSERT_TRUE(m_Ini.WriteIniData("S", "A", "1"));
    EXPECT_EQ(OnDisk(), "[R]\r\nX=1\r\n[S]\r\nA=1\r\n");
    ASSERT_TRUE(m_Ini.WriteIniData("S", "B", "2"));
    EXPECT_EQ(OnDisk(), "[R]\r\nX=1\r\n[S]\r\nB=2\r\nA=1\r\n");
}

TEST_F(IniFile, EveryOperationIsRefusedBeforeAssignment)
{
    DebugFileCapture capture;
    CString value = "stale";
    EXPECT_FALSE(m_Ini.CheckSection("S", nullptr));
    EXPECT_FALSE(m_Ini.ReadIniData("S", "K", &value));
    // The output is cleared even when the call is refused.
    EXPECT_EQ(value, "");
    EXPECT_FALSE(m_Ini.WriteIniData("S", "K", "v"));
    const auto entries = capture.FinishEntries();
    for (const char* function : {"CheckSection", "ReadIniData", "WriteIniData"})
    {
        const auto found = EntriesOf(entries, "c_Ini", function);
        // Exactly one entry for each function: a refused read or write adds none under
        // CheckSection.
        ASSERT_EQ(found.size(), 1u) << function;
        EXPECT_EQ(found[0].type, TRACE_PROGRAMMERS_ERROR);
        EXPECT_EQ(found[0].text,
                  "Der c_Ini Instanz wurde mit AssignIniFile() noch keine gültige Ini Datei zugewiesen.");
    }
}

TEST_F(IniFile, MissingFileIsCreatedWithItsHeader)
{
    DebugFileCapture capture;
    ASSERT_TRUE(m_Ini.AssignIniFile(m_Path.c_str(), "; block"));
    // The header is the file's name as a comment, a blank line, and then the block handed to
    // AssignIniFile, without a line end of its own.
    EXPECT_EQ(OnDisk(), "; test.ini\r\n\r\n; block");
    const auto texts = TextsOf(capture.FinishEntries(), "c_Ini", "AssignIniFile");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], m_Path);
}

TEST_F(IniFile, ReadOnlyFileIsNeverChanged)
{
    const std::string content = "[S]\r\nK=old\r\n";
    Load(content);
    chmod(m_Path.c_str(), 0444);
    DebugFileCapture capture;
    EXPECT_FALSE(m_Ini.WriteIniData("S", "K", "new"));
    EXPECT_FALSE(m_Ini.WriteIniData("S", "Added", "x"));
    EXPECT_EQ(OnDisk(), content);
    EXPECT_EQ(Read("S", "K"), "new") << "memory holds the change";
    EXPECT_EQ(m_Ini.GetWriteError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    const auto refusals = TextsOf(capture.FinishEntries(), "c_System", "OpenFile");
    ASSERT_EQ(refusals.size(), 2u);
    // rfind with position 0 tests for a prefix only; whatever follows the error number and colon
    // is left open.
    EXPECT_EQ(
        refusals[0].rfind("Die Datei \"" + m_Path + "\" konnte nicht geöffnet werden Fehler Nr. 5 :  ", 0),
        0u)
        << refusals[0];
}

TEST_F(IniFile, FileInAMissingFolderIsNotAssigned)
{
    EXPECT_FALSE(m_Ini.AssignIniFile(m_Dir.File("no/such/test.ini").c_str(), ""));
    // A missing file is created, but a missing folder is not, and the object stays unassigned.
    EXPECT_FALSE(m_Ini.IsAssigned());
}

// ---- Files that are not what the format expects ----

TEST_F(IniFile, LineFeedsAloneMakeOneLine)
{
    const std::string content = "[Settings]\nComPort=COM1\nBitrate=9600\n";
    Load(content);
    EXPECT_EQ(Read("Settings", "ComPort", false), "");
    ASSERT_TRUE(m_Ini.WriteIniData("Settings", "ComPort", "COM2"));
    // Only CR LF ends a line, so the old header and keys are one line and no section is found. The
    // new section is put in before the last line feed, which remains the final byte.
    EXPECT_EQ(OnDisk(), "[Settings]\nComPort=COM1\nBitrate=9600\r\n\r\n[Settings]\r\nComPort=COM2\r\n\n");
    EXPECT_EQ(Read("Settings", "ComPort"), "COM2");
}

// The text ends at a NUL byte; what follows it (the user's own sections, say) would be lost by a
// rewrite, so the file is never rewritten, as a read-only one is not, and the refusal says why.
TEST_F(IniFile, TextEndsAtANulByteAndSuchAFileIsNeverRewritten)
{
    // The length is given because the constructor would otherwise stop at the NUL: 5 + 5 bytes
    // before it, the NUL, and 5 after it make 16.
    const std::string content("[S]\r\nA=1\r\n\0B=2\r\n", 16);
    Load(content);
    EXPECT_EQ(Read("S", "A"), "1");
    EXPECT_EQ(Read("S", "B", false), "");
    DebugFileCapture capture;
    EXPECT_FALSE(m_Ini.WriteIniData("S", "A", "3"));
    EXPECT_TRUE(OnDisk() == content);
    EXPECT_EQ(Read("S", "A"), "3") << "memory holds the change";
    EXPECT_EQ(m_Ini.GetWriteError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(
        TextsOf(capture.FinishEntries(), "c_Ini", "ReplaceText").back(),
        "Textdatei \"" + m_Path +
            "\" : enthält ein NUL-Byte und wird nicht überschrieben, damit nichts dahinter verloren geht");
}

TEST_F(IniFile, LineTooLongForTheBufferReadsAsMissing)
{
    // Five characters of key and equals sign plus 1994 make 1999, the longest line that can be
    // read; one more is too long.
    const std::string fits = "Fits=" + std::string(1994, 'f');    // 1999 characters
    const std::string tooLong = "Long=" + std::string(1995, 'x'); // 2000 characters
    Load("[S]\r\n" + fits + "\r\n" + tooLong + "\r\nShort=ok\r\n");
    EXPECT_EQ(Read("S", "Fits"), CString(std::string(1994, 'f')));
    DebugFileCapture capture;
    EXPECT_EQ(Read("S", "Long", false), "");
    const auto texts = TextsOf(capture.FinishEntries(), "c_Ini", "GetNextLine");
    ASSERT_EQ(texts.size(), 1u);
    // The message says 2 for what is the third line of the file, counting the header.
    EXPECT_EQ(texts[0], "Textdatei \"" + m_Path + "\" : Zeile 2 zu lang für den übergebenen Puffer");
    // A line that is too long is passed over and does not end the search. Writing, below, still
    // finds its key and replaces the line in place.
    EXPECT_EQ(Read("S", "Short"), "ok");
    ASSERT_TRUE(m_Ini.WriteIniData("S", "Long", "short now"));
    EXPECT_EQ(Read("S", "Long"), "short now");
    EXPECT_EQ(OnDisk(), "[S]\r\n" + fits + "\r\nLong=short now\r\nShort=ok\r\n");
}

TEST_F(IniFile, MegabyteFileIsReadAndWritten)
{
    std::string content;
    while (content.size() < 1024 * 1024)
        content += "; filler line of a large settings file, long enough to add up quickly\r\n";
    content += "[S]\r\nK=deep\r\n";
    Load(content);
    EXPECT_EQ(Read("S", "K"), "deep");
    ASSERT_TRUE(m_Ini.WriteIniData("S", "New", "1"));
    // "K=deep" and its line end are 8 bytes, so this inserts the new key right behind the header.
    content.insert(content.size() - 8, "New=1\r\n");
    EXPECT_EQ(OnDisk(), content);
}

TEST_F(IniFile, EmptyFileTakesAFirstSection)
{
    Load("");
    EXPECT_EQ(Read("S", "K", false), "");
    ASSERT_TRUE(m_Ini.WriteIniData("S", "K", "v"));
    // The same two leading line ends as for any new section, here at the very top.
    EXPECT_EQ(OnDisk(), "\r\n\r\n[S]\r\nK=v\r\n");
    EXPECT_EQ(Read("S", "K"), "v");
}

TEST_F(IniFile, EntriesThatCannotBeReadBackAreRefused)
{
    const std::string content = "[S]\r\nK=v\r\n";
    Load(content);
    DebugFileCapture capture;
    EXPECT_FALSE(m_Ini.WriteIniData("S", "K", CString(std::string(2000, 'v'))));
    // Written as it stands, this value would open a new section in the file.
    EXPECT_FALSE(m_Ini.WriteIniData("S", "K", "two\r\n[Debug]"));
    EXPECT_FALSE(m_Ini.WriteIniData("S", "", "v"));
    EXPECT_FALSE(m_Ini.WriteIniData(CString(std::string(1000, 's')), "K", "v"));
    EXPECT_EQ(OnDisk(), content);
    // Unlike a write that the disk refuses, these are turned down before memory changes.
    EXPECT_EQ(Read("S", "K"), "v");
    const auto entries = EntriesOf(capture.FinishEntries(), "c_Ini", "WriteIniData");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].text, "Der Eintrag \"K\" in Sektion \"S\" kann nicht geschrieben werden");
}
} // namespace
