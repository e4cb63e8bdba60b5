// The text buffer: its line table, line reading, first-word search, blocks and replacements.
#include "support/DebugFileCapture.h"
#include "support/TempDir.h"
#include "support/c_TextBuffer.h"
#include "system/c_System.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Each test gets a folder and a buffer of its own. m_Path is built from m_Dir, so it has to be
// declared after it.
class TextBuffer : public testing::Test
{
protected:
    TempDir m_Dir{"eprom-text"};
    std::string m_Path = m_Dir.File("text.ini");
    c_TextBuffer m_Buffer;

    void Load(const std::string& content)
    {
        ASSERT_TRUE(m_Dir.Write("text.ini", content));
        ASSERT_TRUE(m_Buffer.AssignFile(m_Path.c_str(), CLASS_INI, ""));
    }

    std::vector<std::string> AllLines()
    {
        std::vector<std::string> lines;
        char line[100];
        // GetNextLine moves index behind the line it returned, so the loop needs no increment and
        // ends at the first false.
        unsigned index = 0;
        while (m_Buffer.GetNextLine(&index, c_TextBuffer::LAST_LINE, line, sizeof line))
            lines.push_back(line);
        return lines;
    }

    std::pair<int, int> Bounds(unsigned line)
    {
        // The -1 values are no valid offsets, so a call that leaves the bounds unset cannot pass
        // for a line at the start of the text.
        int start = -1, end = -1;
        m_Buffer.GetLineBounds(line, &start, &end);
        return {start, end};
    }

    bool Find(const char* word, unsigned first, unsigned last, unsigned* found)
    {
        return m_Buffer.FindFirstWord(word, first, last, found);
    }
};

TEST_F(TextBuffer, LineTableDescribesTheText)
{
    DebugFileCapture capture;
    // Offsets count bytes of the whole text, and the end is exclusive. In the first row the blanks
    // at 0, 1 and 5 are cut off, which leaves 2 to 5; its CR LF sits at 6 and 7, so the second row
    // starts at 8.
    Load("  a b \r\n;c\r\n\t \r\nd;e\r\n");
    EXPECT_EQ(Bounds(0), std::make_pair(2, 5));
    EXPECT_EQ(Bounds(1), std::make_pair(8, 10));
    EXPECT_EQ(Bounds(2), std::make_pair(14, 14)) << "a blank line starts and ends at its CR";
    EXPECT_EQ(Bounds(3), std::make_pair(16, 19));
    EXPECT_EQ(Bounds(4), std::make_pair(21, 21)) << "the empty row behind the last CR LF";
    EXPECT_EQ(Bounds(c_TextBuffer::LAST_LINE), std::make_pair(21, 21));
    // The comment row and the blank rows are skipped. "d;e" stays whole, as a semicolon makes a
    // comment only at the start of a row.
    EXPECT_EQ(AllLines(), (std::vector<std::string>{"a b", "d;e"}));
    const auto texts = TextsOf(capture.FinishEntries(), "c_Ini", "RegisterAllLines");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "5 Zeilen eingelesen");
}

TEST_F(TextBuffer, LineFeedAloneIsABlankNotALineEnd)
{
    // Without a CR the text is one row: the inner line feeds stay in it, and the last one is
    // trimmed like a trailing blank.
    Load("a\nb\nc\n");
    EXPECT_EQ(AllLines(), (std::vector<std::string>{"a\nb\nc"}));
}

TEST_F(TextBuffer, TooLongLineIsRefusedAndTheIndexStays)
{
    // Ten characters and the terminator need 11 bytes, one more than the line buffer below has.
    Load("short\r\n" + std::string(10, 'x') + "\r\nnext\r\n");
    DebugFileCapture capture;
    char line[10];
    unsigned index = 0;
    ASSERT_TRUE(m_Buffer.GetNextLine(&index, c_TextBuffer::LAST_LINE, line, sizeof line));
    EXPECT_FALSE(m_Buffer.GetNextLine(&index, c_TextBuffer::LAST_LINE, line, sizeof line));
    // Reading "short" moved the index from 0 to 1, and the refused row leaves it there, so a
    // caller can try the same row again with a larger buffer.
    EXPECT_EQ(index, 1u);
    const auto entries = EntriesOf(capture.FinishEntries(), "c_Ini", "GetNextLine");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, TRACE_PROGRAMMERS_ERROR);
    EXPECT_EQ(entries[0].text, "Textdatei \"" + m_Path + "\" : Zeile 1 zu lang für den übergebenen Puffer");
}

TEST_F(TextBuffer, FirstWordMatchesOnlyAsAWholeWord)
{
    // Row 0 fails because the word goes on with "2", row 1 because it is a comment. Rows 2, 3 and
    // 4 match in any case of letters, with "=", a tab or the end of the row behind the word.
    Load("ComPort2=x\r\n; ComPort=comment\r\n   comport=1\r\nCOMPORT\tx\r\nComPort\r\n\xE4rger\r\n");
    unsigned found = 99;
    ASSERT_TRUE(Find("ComPort", 0, c_TextBuffer::LAST_LINE, &found));
    EXPECT_EQ(found, 2u);
    ASSERT_TRUE(Find("ComPort", 3, c_TextBuffer::LAST_LINE, &found));
    EXPECT_EQ(found, 3u);
    ASSERT_TRUE(Find("comport", 4, 4, &found));
    EXPECT_EQ(found, 4u);
    // A range whose first row lies behind its last finds nothing, and found is set to 0 rather
    // than keeping the 4 from before.
    EXPECT_FALSE(Find("ComPort", 3, 2, &found));
    EXPECT_EQ(found, 0u);
    EXPECT_TRUE(Find("\xE4rger", 0, c_TextBuffer::LAST_LINE, &found));
    // The bytes E4 and C4 are the small and capital form of one letter in Latin-1. Ignoring case
    // does not reach beyond ASCII here.
    EXPECT_FALSE(Find("\xC4rger", 0, c_TextBuffer::LAST_LINE, &found));
}

TEST_F(TextBuffer, WordMustHaveAUsableLength)
{
    Load("word\r\n");
    DebugFileCapture capture;
    unsigned found = 0;
    EXPECT_FALSE(Find("", 0, c_TextBuffer::LAST_LINE, &found));
    EXPECT_FALSE(Find(std::string(1000, 'w').c_str(), 0, c_TextBuffer::LAST_LINE, &found));
    EXPECT_FALSE(Find(std::string(999, 'w').c_str(), 0, c_TextBuffer::LAST_LINE, &found));
    const auto texts = TextsOf(capture.FinishEntries(), "c_Ini", "FindFirstWord");
    // Three searches leave two errors: lengths 0 and 1000 are illegal, while 999 is allowed and
    // merely not found.
    EXPECT_EQ(texts, (std::vector<std::string>{"Illegal s8_FirstWord !", "Illegal s8_FirstWord !"}));
}

TEST_F(TextBuffer, BlockRunsToTheNextEndWordOrToTheLastLine)
{
    // Row 2 begins with "[" as a word of its own and ends the block of [A], which leaves row 1. No
    // such row follows [B], so its block runs from row 4 to the empty row 5.
    Load("[A]\r\na=1\r\n[ stop\r\n[B]\r\nb=2\r\n");
    unsigned first = 99, last = 99;
    ASSERT_TRUE(m_Buffer.FindBlock("[A]", "[", &first, &last));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 1u);
    ASSERT_TRUE(m_Buffer.FindBlock("[B]", "[", &first, &last));
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(last, 5u);
    EXPECT_FALSE(m_Buffer.FindBlock("[C]", "[", &first, &last));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 0u);
}

TEST_F(TextBuffer, ReplacementRewritesTheFile)
{
    Load("one\r\ntwo\r\n");
    // "one" and its CR LF take 5 bytes, so offset 5 and length 3 cover exactly "two".
    ASSERT_TRUE(m_Buffer.ReplaceText(5, 3, "zwei"));
    EXPECT_EQ(m_Dir.Read("text.ini"), "one\r\nzwei\r\n");
    EXPECT_EQ(AllLines(), (std::vector<std::string>{"one", "zwei"}));
    unsigned found = 0;
    // The line table has to follow the longer text; the search sees the new word in row 1.
    EXPECT_TRUE(Find("ZWEI", 0, c_TextBuffer::LAST_LINE, &found));
    EXPECT_EQ(found, 1u);
}

TEST_F(TextBuffer, EmptyReplacementLeavesTheFileAlone)
{
    Load("text");
    // The file is changed behind the buffer's back, so a rewrite from memory would show as the old
    // "text".
    ASSERT_TRUE(m_Dir.Write("text.ini", "changed by someone else"));
    EXPECT_TRUE(m_Buffer.ReplaceText(0, 0, ""));
    EXPECT_EQ(m_Dir.Read("text.ini"), "changed by someone else");
}

TEST_F(TextBuffer, BufferGrowsOnceTheSlackIsUsedUp)
{
    Load("0123456789");
    DebugFileCapture capture;
    // 10 bytes loaded and 4999 added make 5009, which still fits. The next single byte makes 5010
    // and brings the resize to 10010, which is 5000 more than the text.
    ASSERT_TRUE(m_Buffer.ReplaceText(10, 0, std::string(4999, 'a').c_str()));
    EXPECT_EQ(TextsOf(capture.FinishEntries(), "c_Ini", "ReplaceText").size(), 1u) << "no resizing yet";
    DebugFileCapture second;
    ASSERT_TRUE(m_Buffer.ReplaceText(0, 0, "b"));
    const auto texts = TextsOf(second.FinishEntries(), "c_Ini", "ReplaceText");
    EXPECT_EQ(texts, (std::vector<std::string>{"b", "Resizing Buffer to 10010 Bytes"}));
    EXPECT_EQ(m_Dir.Read("text.ini").size(), 5010u);
}

TEST_F(TextBuffer, FailedRewriteKeepsTheNewTextInMemory)
{
    Load("old\r\n");
    chmod(m_Path.c_str(), 0444);
    EXPECT_FALSE(m_Buffer.ReplaceText(0, 3, "new"));
    EXPECT_EQ(m_Dir.Read("text.ini"), "old\r\n");
    // AllLines reads from memory, where the replacement stands although the file still holds
    // "old".
    EXPECT_EQ(AllLines(), (std::vector<std::string>{"new"}));
}

TEST_F(TextBuffer, MissingFileIsCreatedWithItsHeaderComment)
{
    DebugFileCapture capture;
    // CLASS_PORT makes the trace entries appear under c_Port. The three rows are the name line,
    // the blank row and the comment.
    ASSERT_TRUE(m_Buffer.AssignFile(m_Path.c_str(), CLASS_PORT, "; the comment"));
    EXPECT_EQ(m_Dir.Read("text.ini"), "; text.ini\r\n\r\n; the comment");
    EXPECT_TRUE(AllLines().empty()) << "all three rows are skipped";
    EXPECT_EQ(TextsOf(capture.FinishEntries(), "c_Port", "RegisterAllLines"),
              (std::vector<std::string>{"3 Zeilen eingelesen"}));
}

TEST_F(TextBuffer, FailedAssignmentLeavesTheBufferUnassigned)
{
    Load("text");
    // The parent folder is missing, so the file cannot be created either. The buffer was assigned
    // by Load before, and the failure has to take that assignment away.
    EXPECT_FALSE(m_Buffer.AssignFile(m_Dir.File("missing/text.ini").c_str(), CLASS_INI, ""));
    EXPECT_FALSE(m_Buffer.IsAssigned());
    EXPECT_FALSE(m_Buffer.ReplaceText(0, 0, "x"));
}
} // namespace
