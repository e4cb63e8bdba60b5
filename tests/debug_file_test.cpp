// The HTML debug file: head, entry lines, headings, hex dumps, open and close.
#include "framework/WindowFunctions.h"
#include "framework/headless/HeadlessBackend.h"
#include "system/c_System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
// Drives the HTML debug file through g_System: a test opens it, traces entries, and compares the
// bytes on disk with text spelled out here. The fixture gives a test its own temporary folder and
// a headless backend. Its Body method closes the file, checks the head and hands back the rest for
// matching. g_System and the active backend outlive a single test, so TearDown closes the file and
// detaches the backend. Stamps are matched by pattern, except for the first entry after an open,
// which has to read zero. The time stamp test works on FormatTimeStamp alone.
std::string ReadWhole(const std::string& path)
{
    // Binary mode leaves the CR LF pairs as stored, which the comparisons depend on. A file that
    // cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Joins the system's name with its release up to the first dash, so 6.1.0-13-amd64 becomes 6.1.0.
// A release without a dash is taken whole, because substr accepts npos as its length.
std::string SystemName()
{
    // The braces zero the fields, so they read as empty strings if uname fails.
    utsname name{};
    uname(&name);
    std::string release = name.release;
    return std::string(name.sysname) + " " + release.substr(0, release.find('-'));
}

// The head as a browser receives it, typed out from the file format, not from the code.
std::string ExpectedHead()
{
    // Body compares this text from the first byte of the file, so a changed blank or line break in
    // the head fails each test that calls it.
    std::string head =
        "<html><head>\r\n<meta charset=\"utf-8\">\r\n<title>Dravik Burner Debug Output</title>\r\n<style "
        "type=text/css>\r\n"
        "h2  { margin-bottom:5px; font-size:20; }\r\n"
        "a { font-family:Courier; font-size:14; text-decoration:underline; color:#00CFFF; }\r\n"
        "a:hover { color: #f0f040; }\r\n"
        ".Tx { font-family:Times New Roman; font-size:14; color:#FFFFFF; }\r\n"
        ".Ti,table { font-family:Times New Roman; font-size:14; color:#FFFACD; }\r\n"
        ".C0 { font-family:Times New Roman; font-size:14; color:#00FF00; }\r\n"
        ".C1 { font-family:Times New Roman; font-size:14; color:#FFA500; }\r\n"
        ".C2 { font-family:Times New Roman; font-size:14; color:#FF69B4; }\r\n"
        ".C3 { font-family:Times New Roman; font-size:14; color:#D3D3D3; }\r\n"
        ".C4 { font-family:Times New Roman; font-size:14; color:#FF0000; }\r\n"
        ".C5 { font-family:Times New Roman; font-size:14; color:#99AA99; }\r\n";
    // The position is the number of the trace type: entry lines pick their colour with the same
    // number, for example B4 for a warning and B6 for trace output.
    const char* typeColours[] = {"FF0000", "FF7730", "FFE700", "CCFF00", "FF69B4", "00CFFF",
                                 "00FA9A", "80A0B0", "00BFC0", "FFFACD", "9777FF"};
    // The bound is the length of the colour array here and of the tag and name arrays in the
    // second loop. A new trace type has to extend the three arrays and both bounds together.
    for (int n = 0; n < 11; ++n)
        head += ".B" + std::to_string(n) +
                " { font-family:Courier; font-size:14; color:black; background-color:#" + typeColours[n] +
                "; }\r\n";
    // Ends without a line break, because each table row brings its own CR LF in front.
    head +=
        "</style><script language=\"JavaScript\">\r\nwindow.moveTo(0,0);\r\n"
        "window.resizeTo(screen.availWidth,screen.availHeight);\r\n"
        "if(document.layers) alert(\"Diese Seite kann auf Netscape nicht richtig dargestellt werden, weil "
        "Netscape viele Bugs hat und Style Sheets nicht richtig anzeigt.\");\r\n</script></head>\r\n"
        "<body bgcolor=#000000 text=#FFFACD>\r\n<a name=\"Top\"></a><h1>Dravik Burner 1.0 Debugfile</h1>\r\n"
        "<h2>Debug Type :</h2>\r\n<table cellpadding=0 cellspacing=0>";
    // The fixed blanks belong to the tags. Entry lines repeat them, so a warning's tag ends in two
    // of them: its own and the one the surrounding markup adds.
    const char* tags[] = {"System", "Burner", "Ini &nbsp; ", "Appl &nbsp;", "Warn &nbsp;", "Info &nbsp;",
                          "Trace ", "Comand", "Answer",      "Header",      "Result"};
    const char* longNames[] = {"API error",     "Burner error", "Ini error",    "Programmers error",
                               "Warning",       "Information",  "Trace output", "Commands to Burner",
                               "Burner answer", "Header",       "Final result"};
    for (int n = 0; n < 11; ++n)
        head += "\r\n<tr><td><span class=B" + std::to_string(n) + ">&nbsp;" + tags[n] +
                "&nbsp;</span><span class=Tx>&nbsp;:&nbsp;" + longNames[n] +
                "</span></td><td width=15></td><td>ON</td></tr>";
    head += "\r\n</table>\r\n<h2>Trace origin from class :</h2>\r\n<table cellpadding=0 cellspacing=0>";
    const char* classes[] = {"c_Gui", "c_Parser", "c_Port", "c_Ini", "c_System", "c_Callback"};
    const char* descriptions[] = {"GUI",    "Echo Parser", "COM Port", "Ini file access",
                                  "System", "C++ Callback"};
    // Depth of each class in the printed tree, as a number of repeated blanks. c_Ini and c_System
    // both have 3 and so stand side by side, while c_Callback has 4. Entry lines indent their
    // origin by the same depth.
    const int indents[] = {0, 1, 2, 3, 3, 4};
    for (int n = 0; n < 6; ++n)
    {
        std::string indent;
        for (int i = 0; i < indents[n]; ++i)
            indent += "&nbsp; ";
        head += "\r\n<tr><td><span class=C" + std::to_string(n) + ">" + indent + classes[n] +
                "</span><span class=Tx> : " + descriptions[n] +
                "</span></td><td width=15></td><td>ON</td></tr>";
    }
    // This heading depends on the machine the test runs on, so the head is put together at run
    // time rather than kept as one constant.
    head += "\r\n</table>\r\n<h2>Operatingsystem : " + SystemName() + "</h2>\r\n";
    return head;
}

// The anchor number counts the linked headings, so 1 holds only if no such heading was traced
// before the close. After one, the End heading gets 2.
const std::string kEnd = "<br>\r\n<a name=\"1\"></a><h2>End</h2>\r\n";
// Hours, minutes, seconds and, after the apostrophe, three digits of milliseconds, written as a
// regular expression.
const std::string kStamp = "\\d\\d:\\d\\d:\\d\\d '\\d\\d\\d";

class DebugFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/debugfile-XXXXXX";
        m_Folder = mkdtemp(pattern);
        m_Path = m_Folder + "/EpromBurner-Debug.htm";
        // Has to be in place before a test opens the file, because a failed open reports through a
        // message box that the test reads back from this backend.
        SetActiveBackend(&m_Backend);
    }
    void TearDown() override
    {
        // Also runs after Body has closed the file, and in tests where the open failed, so closing
        // with nothing open has to be harmless.
        g_System.CloseDebugFile();
        // The backend is a member of the fixture and goes away with it, so the global pointer must
        // not keep its address.
        SetActiveBackend(nullptr);
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }
    // The entries written since the head, with the file closed.
    std::string Body()
    {
        // The close writes the End heading and completes the file on disk, so it has to come
        // before the read. What Body returns therefore ends with that heading.
        g_System.CloseDebugFile();
        const std::string content = ReadWhole(m_Path);
        const std::string head = ExpectedHead();
        // substr shortens its length to what is there, so a file cut off within the head fails
        // this comparison with both texts shown.
        EXPECT_EQ(content.substr(0, head.size()), head);
        // The start is capped at the content's size because substr throws when it lies beyond the
        // end.
        return content.substr(std::min(head.size(), content.size()));
    }

    HeadlessBackend m_Backend;
    std::string m_Folder;
    std::string m_Path;
};

TEST_F(DebugFileTest, HeadIsWrittenExactlyAndTheCloseAddsTheEndHeading)
{
    ASSERT_TRUE(g_System.OpenDebugFile(m_Path.c_str(), "1.0"));
    EXPECT_EQ(Body(), kEnd);
}

TEST_F(DebugFileTest, EntryLineCarriesTagTimeIndentOriginAndText)
{
    ASSERT_TRUE(g_System.OpenDebugFile(m_Path.c_str(), "1.0"));
    // The first entry after the open starts at zero, which is why its stamp below is literal while
    // the next one uses kStamp.
    EXPECT_TRUE(g_System.Trace("COM1", "OpenPort", TRACE_OUTPUT, CLASS_PORT));
    // An empty text leaves out the arrow as well, so the line ends with the method's name.
    EXPECT_TRUE(g_System.Trace("", "Execute", TRACE_OUTPUT, CLASS_CALLBACK));
    // With the header type, the method name LINK asks for a numbered anchor with a line break
    // before it. Header text goes out as markup, unescaped and without tag, stamp or origin.
    EXPECT_TRUE(g_System.Trace("<b>as is</b>", "LINK", TRACE_HEADER, CLASS_GUI));
    // Another method name gives a bare heading, which does not advance the anchor count: the End
    // heading below gets 2, not 3.
    EXPECT_TRUE(g_System.Trace("plain", "Other", TRACE_HEADER, CLASS_GUI));
    const std::string body = Body();
    const std::regex expected(
        "<span class=B6>&nbsp;Trace &nbsp;</span><span class=Ti> &nbsp;00:00:00 '000 "
        "</span><span class=C2> &nbsp; &nbsp; c_Port::OpenPort &rarr; COM1</span><br>\r\n"
        "<span class=B6>&nbsp;Trace &nbsp;</span><span class=Ti> &nbsp;" +
        kStamp +
        " </span><span class=C5> &nbsp; &nbsp; &nbsp; &nbsp; c_Callback::Execute</span><br>\r\n"
        "<br>\r\n<a name=\"1\"></a><h2><b>as is</b></h2>\r\n"
        "<h2>plain</h2>\r\n"
        "<br>\r\n<a name=\"2\"></a><h2>End</h2>\r\n");
    // regex_match has to cover the whole body, so an extra or missing line fails too.
    EXPECT_TRUE(std::regex_match(body, expected)) << body;
}

// What comes from outside (a path, a port name, a setting, an error text) shows on the page as
// it is, opens no markup and is UTF-8; the program's own texts with their fixed blanks stay as
// they are.
TEST_F(DebugFileTest, OutsideTextsAreEscapedAndOwnTextsStayByteForByte)
{
    ASSERT_TRUE(g_System.OpenDebugFile(m_Path.c_str(), "1.0"));
    // Puts the characters to be escaped behind 8000 plain ones, so the far end of a long text is
    // checked as well.
    const std::string longName = "/tmp/" + std::string(8000, 'x') + "<script>&";
    // Angle brackets and ampersands become entities and quotes stay. A complete nbsp entity passes
    // through, but one without its semicolon has its ampersand escaped, as does an amp entity.
    // Bytes are judged one by one: ED A0 80, a surrogate, gives three replacement characters, and
    // F4 90 80 80, beyond U+10FFFF, gives four.
    struct Case
    {
        std::string text;
        std::string shown;
    } cases[] = {
        {"File \"/tmp/a<b>&c.bin\", Write", "File \"/tmp/a&lt;b&gt;&amp;c.bin\", Write"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"*** Break *** &nbsp; ", "*** Break *** &nbsp; "},
        {"&nbsp&amp;", "&amp;nbsp&amp;amp;"},
        {longName, "/tmp/" + std::string(8000, 'x') + "&lt;script&gt;&amp;"},
        // The page is UTF-8: what is no UTF-8 (a name in Latin-1, a sequence cut short, an overlong
        // form, a surrogate) shows as U+FFFD, a byte each; UTF-8 stays as it is.
        {"/tmp/gr\xFC\xDF.bin, \xC3", "/tmp/gr\uFFFD\uFFFD.bin, \uFFFD"},
        {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
         "\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD\uFFFD"},
        {"/tmp/größe \u20AC \U0001F600 <", "/tmp/größe \u20AC \U0001F600 &lt;"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(g_System.Trace(c.text.c_str(), "Escape", TRACE_OUTPUT, CLASS_SYSTEM));
    const std::string body = Body();
    // The search text is bounded by the arrow in front and the closing span behind, so a text that
    // is cut short or only partly escaped is not found.
    for (const Case& c : cases)
        EXPECT_NE(body.find("c_System::Escape &rarr; " + c.shown + "</span><br>\r\n"), std::string::npos)
            << c.shown.substr(0, 80);
    // Two of the cases contain this tag, so a single unescaped copy would show here.
    EXPECT_EQ(body.find("<script>"), std::string::npos);
}

TEST_F(DebugFileTest, LongTextsGiveTheSameLineAsShortOnes)
{
    ASSERT_TRUE(g_System.OpenDebugFile(m_Path.c_str(), "1.0"));
    // One length at 7200, one just past it and one far beyond. They are read back below in the
    // order they are written.
    for (size_t length : {size_t{7200}, size_t{7201}, size_t{20000}})
        g_System.Trace(std::string(length, 'x').c_str(), "Long", TRACE_WARNING, CLASS_INI);
    std::istringstream lines(Body());
    std::string line;
    for (size_t length : {size_t{7200}, size_t{7201}, size_t{20000}})
    {
        // getline removes the LF but leaves the CR, which is why the pattern ends with one.
        ASSERT_TRUE(std::getline(lines, line));
        // The repeat count makes the length exact: for 7201 the pattern asks for x{7201}, so a
        // shortened text or one split over two lines does not match.
        const std::regex expected("<span class=B4>&nbsp;Warn &nbsp;&nbsp;</span><span class=Ti> &nbsp;" +
                                  kStamp +
                                  " </span><span class=C3> &nbsp; &nbsp; &nbsp; c_Ini::Long &rarr; x{" +
                                  std::to_string(length) + "}</span><br>\r");
        EXPECT_TRUE(std::regex_match(line, expected)) << length;
    }
}

TEST_F(DebugFileTest, ReopeningClosesTheOldFileAndStartsTheClockAgain)
{
    ASSERT_TRUE(g_System.OpenDebugFile(m_Path.c_str(), "1.0"));
    g_System.Trace("first", "One", TRACE_INFORMATION, CLASS_GUI);
    // The second name shows the old content only if the reopen puts a new file at the path.
    // Truncating the old one in place would change what both names show.
    const std::string firstPath = m_Folder + "/first.htm";
    ASSERT_EQ(link(m_Path.c_str(), firstPath.c_str()), 0); // keeps the first file's content reachable
    // Lets the first file's clock move on by 20 ms, so the zero stamp expected below can only come
    // from a clock that was started again.
    usleep(20 * 1000);
    ASSERT_TRUE(g_System.OpenDebugFile(m_Path.c_str(), "1.0"));
    const std::string first = ReadWhole(firstPath);
    // Nothing here closed the first file explicitly, so its End heading has to come from the
    // second open.
    EXPECT_EQ(first.substr(first.size() - kEnd.size()), kEnd);

    g_System.Trace("second", "Two", TRACE_INFORMATION, CLASS_GUI);
    const std::string body = Body();
    EXPECT_EQ(body.find("first"), std::string::npos);
    EXPECT_NE(body.find("00:00:00 '000 </span><span class=C0> c_Gui::Two &rarr; second"), std::string::npos)
        << body;
}

TEST_F(DebugFileTest, FailedOpenShowsABoxAndDropsEntries)
{
    // The folder in between is never created, so the open has to fail.
    const std::string path = m_Folder + "/missing/EpromBurner-Debug.htm";
    EXPECT_FALSE(g_System.OpenDebugFile(path.c_str(), "1.0"));
    const auto boxes = m_Backend.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Fehler");
    EXPECT_EQ(boxes[0].text, "Die Debug Datei \"" + path + "\" konnte nicht geöffnet werden !");
    EXPECT_EQ(boxes[0].type, MB_ICONERROR);
    EXPECT_FALSE(g_System.Trace("lost", "Dropped", TRACE_INFORMATION, CLASS_GUI));
    // A zeroed variable of the system's stat type, not a new type. The struct keyword is needed
    // because a function has the same name.
    struct stat status
    {
    };
    // Neither the failed open nor the dropped entry may have created the file.
    EXPECT_NE(stat(path.c_str(), &status), 0);
}

TEST_F(DebugFileTest, EntriesBeforeTheOpenAreNotReplayed)
{
    EXPECT_FALSE(g_System.Trace("early", "Dropped", TRACE_INFORMATION, CLASS_GUI));
    ASSERT_TRUE(g_System.OpenDebugFile(m_Path.c_str(), "1.0"));
    EXPECT_EQ(Body(), kEnd);
}

TEST_F(DebugFileTest, HexDumpsBreakEvery16BytesAndHonourTheLimit)
{
    ASSERT_TRUE(g_System.OpenDebugFile(m_Path.c_str(), "1.0"));
    // One byte more than the longest dump that is written, so both sides of that limit can be
    // tested. The values wrap after FF.
    BYTE data[1251];
    for (int i = 0; i < 1251; ++i)
        data[i] = static_cast<BYTE>(i);
    // Of 20 bytes the first 15 appear, 00 to 0E, followed by the mark for the rest.
    g_System.TraceHexData(data, 20, "Limited", TRACE_COMMAND, CLASS_PARSER, 15);
    // Without a limit, the 20 bytes give a full row up to 0F, one break and the remaining four.
    g_System.TraceHexData(data, 20, "Whole", TRACE_ANSWER, CLASS_PARSER, c_System::NO_LIMIT);
    // A limit of 0 still writes the entry, with the mark alone.
    g_System.TraceHexData(data, 20, "Nothing", TRACE_ANSWER, CLASS_PARSER, 0);
    // 1251 bytes are dropped as a whole entry rather than shortened, while the 1250 of the next
    // call are written.
    g_System.TraceHexData(data, 1251, "TooLong", TRACE_ANSWER, CLASS_PARSER, c_System::NO_LIMIT);
    g_System.TraceHexData(data, 1250, "Longest", TRACE_ANSWER, CLASS_PARSER, c_System::NO_LIMIT);
    const std::string body = Body();
    EXPECT_NE(
        body.find("c_Parser::Limited &rarr; 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E .... &lt;snip&gt;"
                  "</span>"),
        std::string::npos);
    EXPECT_NE(
        body.find("c_Parser::Whole &rarr; 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F <br>10 11 12 13 "
                  "</span>"),
        std::string::npos);
    EXPECT_NE(body.find("c_Parser::Nothing &rarr; .... &lt;snip&gt;</span>"), std::string::npos);
    EXPECT_EQ(body.find("TooLong"), std::string::npos);
    const size_t longest = body.find("c_Parser::Longest &rarr; ");
    ASSERT_NE(longest, std::string::npos);
    // Row 14, counted from 0, starts at offset 224, which is E0, so this match shows that the rows
    // still break at multiples of 16 there.
    EXPECT_NE(body.find("<br>E0 E1 E2 ", longest), std::string::npos);
}

TEST(TimeStampTest, DigitsWrapAsTheClockShows)
{
    // 3723456 ms is 3600000 + 120000 + 3000 + 456, hence 01:02:03 '456. The hours have two digits,
    // so 100 hours start again at 00.
    const struct
    {
        DWORD milliseconds;
        const char* stamp;
    } cases[] = {
        {0, "00:00:00 '000"},
        {59999, "00:00:59 '999"},
        {60000, "00:01:00 '000"},
        {3723456, "01:02:03 '456"},
        {99 * 3600000u + 59 * 60000u + 59999, "99:59:59 '999"},
        {100 * 3600000u, "00:00:00 '000"},
    };
    for (const auto& c : cases)
    {
        // Thirteen characters and the terminating null.
        char stamp[14];
        FormatTimeStamp(c.milliseconds, stamp);
        EXPECT_STREQ(stamp, c.stamp) << c.milliseconds;
    }
}

TEST_F(DebugFileTest, ApiErrorsExplainTheCodeInGerman)
{
    ASSERT_TRUE(g_System.OpenDebugFile(m_Path.c_str(), "1.0"));
    // A code of 0 in the call makes TraceApiError take the one from GetLastError, so it is set
    // directly before. With 0 there as well, the text says that there is no code.
    SetLastError(0);
    g_System.TraceApiError("Nichts", "Zero", CLASS_PORT, 0);
    SetLastError(ERROR_FILE_NOT_FOUND);
    g_System.TraceApiError("Fehler von CreateFile()", "Missing", CLASS_PORT, 0);
    // A code other than 0 is used as given, whatever the last error holds.
    g_System.TraceApiError("Rechte", "Privilege", CLASS_PORT, ERROR_PRIVILEGE_NOT_HELD);
    g_System.TraceApiError("Fehler von WriteFile()", "Denied", CLASS_PORT, ERROR_ACCESS_DENIED);
    g_System.TraceApiError("Unbekannt", "Unknown", CLASS_PORT, 123456);
    const std::string body = Body();
    // Codes 2 and 1314 have German texts of their own. Code 5 shows the system's message with its
    // CR LF inside the span, and 123456, which has no message, gets a fixed sentence.
    for (const char* expected : {
             "c_Port::Zero &rarr; Nichts Fehler Nr. 0 :  Kein Fehlercode von GetLastError()</span>",
             "c_Port::Missing &rarr; Fehler von CreateFile() Fehler Nr. 2 :  Der Port / die Datei existiert "
             "nicht.</span>",
             "c_Port::Privilege &rarr; Rechte Fehler Nr. 1314 :  Du hast nicht genügend Rechte.</span>",
             "c_Port::Denied &rarr; Fehler von WriteFile() Fehler Nr. 5 :  Access is denied.\r\n</span>",
             "c_Port::Unknown &rarr; Unbekannt Fehler Nr. 123456 :  Für diesen Fehler hat Windows keine "
             "Erklärung.</span>",
         })
        EXPECT_NE(body.find(expected), std::string::npos) << expected;
    // The calls name no trace type: API errors get type 0 by themselves, with its tag and colour.
    EXPECT_NE(body.find("<span class=B0>&nbsp;System&nbsp;</span>"), std::string::npos);
}
} // namespace
