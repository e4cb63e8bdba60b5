// The main dialog without a burner: its start-up, the 2816 rule, the keys, the refusals of the
// Start button and its end.
#include "support/DebugFileReader.h"
#include "support/DialogHarness.h"

#include "app/ConfigManagerApp.h"
#include "platform/Win32.h"
#include "port/c_Port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The spaces are part of the item text: the start-up test compares this string with the combo box
// entry character by character.
const char* const TYPE_2716 = "2716       ( 25 V )";
const std::string PORT_REFUSED = "The port could not be opened !\nProbably it is in use or wrong parameters.";
// Built from PORT_REFUSED, so it must stay below it: strings at namespace scope are initialised in
// the order of their definition. REFUSALS further down depends on this one in the same way.
const std::string PORT_MISSING =
    PORT_REFUSED + "\nThe system cannot find the file specified: /dev/TTYNOSUCH.";

// Replaces the discovered port list for one test.
class ScopedPortList
{
public:
    // The initialiser saves the old list before the body overwrites it. Create the object before
    // the dialog is opened, since the tests expect the list in the combo box right after Open.
    explicit ScopedPortList(const char* list) : m_Saved(g_System.ComPortList) { g_System.ComPortList = list; }
    ~ScopedPortList() { g_System.ComPortList = m_Saved; }

private:
    CString m_Saved;
};

// GoogleTest builds a new fixture for each test, so every test has its own harness. g_System,
// g_Port and theApp are globals and carry over from one test to the next.
class DialogTest : public testing::Test
{
protected:
    DialogHarness m_Harness;
};

TEST_F(DialogTest, StartUpShowsTheChoicesWithNoActionCheckedAndTheFocusOnTheFile)
{
    m_Harness.Open();
    HeadlessBackend& backend = m_Harness.Backend();

    EXPECT_EQ(backend.Caption(), "Dravik Eprom Burner by Vantrix");
    EXPECT_EQ(
        backend.Items(IDC_COMBO_EPROMTYPE),
        (std::vector<std::string>{TYPE_2716, "2816", "2732       ( 25 V )", "2732A     ( 21 V )", "2532",
                                  "2764       ( 21 V )", "27128     ( 21 V )", "27256     ( 12 V )"}));
    EXPECT_EQ(backend.Items(IDC_COMBO_BITRATE), (std::vector<std::string>{"300", "1200", "2400", "9600"}));
    EXPECT_EQ(backend.SelectedText(IDC_COMBO_BITRATE), "9600");
    // CB_ERR means that no item is selected; the type has no default, unlike the bit rate.
    EXPECT_EQ(backend.Selection(IDC_COMBO_EPROMTYPE), CB_ERR);
    EXPECT_EQ(backend.Text(IDC_EDIT_FILE), m_Harness.DefaultDataFile());
    EXPECT_EQ(backend.Text(IDC_STATIC_STATUS), "Status");
    EXPECT_EQ(backend.FocusedControlId(), IDC_EDIT_FILE);
    for (int radio :
         {IDC_RADIO_COPY_SAVE, IDC_RADIO_BURN_SLOW, IDC_RADIO_MASTER_SAVE, IDC_RADIO_BURN_FAST,
          IDC_RADIO_MASTER_COMPARE, IDC_RADIO_COPY_COMPARE, IDC_RADIO_BLANKCHECK, IDC_RADIO_ERASE})
        EXPECT_FALSE(backend.IsChecked(radio)) << radio;
    // No type chosen: the type is not a 2816.
    EXPECT_TRUE(backend.IsEnabled(IDC_RADIO_BURN_SLOW));
    EXPECT_FALSE(backend.IsEnabled(IDC_RADIO_ERASE));
}

TEST_F(DialogTest, ThePortListIsTheDiscoveredOneSortedAndAStoredNameSelectsItInAnyCase)
{
    // Shown and stored as the device is named.
    const ScopedPortList ports("ttyUSB0|COM3|COM1|");
    // Each pair is the name as stored and the item it must select. Both differ from the device
    // name only in case, one in each direction.
    for (const auto& [stored, item] : {std::pair{"com3", "COM3"}, std::pair{"TTYUSB0", "ttyUSB0"}})
    {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(m_Harness.Folder().Write("EpromBurner.ini",
                                             std::string("[Settings]\r\nComPort=") + stored + "\r\n"));
        m_Harness.Open();
        EXPECT_EQ(m_Harness.Backend().Items(IDC_COMBO_PORT),
                  (std::vector<std::string>{"COM1", "COM3", "ttyUSB0"}));
        EXPECT_EQ(m_Harness.Backend().SelectedText(IDC_COMBO_PORT), item);
        m_Harness.Close();
        // Read after Close, which writes the settings: the file must now hold the device's own
        // spelling, so "com3" has become "COM3".
        EXPECT_NE(m_Harness.Folder().Read("EpromBurner.ini").find(std::string("ComPort=") + item + "\r\n"),
                  std::string::npos);
    }
}

TEST_F(DialogTest, WithoutAnySerialPortTheRequestEndsAtThePort)
{
    // An empty list means no ports at all, not one port with an empty name, so the combo box must
    // have no items.
    const ScopedPortList ports("");
    m_Harness.Open();
    EXPECT_TRUE(m_Harness.Backend().Items(IDC_COMBO_PORT).empty());
    m_Harness.SelectType(TYPE_2716);
    // A blank check needs no data file, so with a type selected the port is the first thing found
    // missing.
    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    EXPECT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"No port selected."});
}

TEST_F(DialogTest, The2816RuleEnablesEraseOnlyForA2816AndUnchecksWhatItDisables)
{
    // The type comes from the settings file, so the first checks prove that the rule is applied on
    // opening and not only when the user changes the selection.
    ASSERT_TRUE(m_Harness.Folder().Write("EpromBurner.ini", "[Settings]\r\nEpromType=2816\r\n"));
    m_Harness.Open();
    HeadlessBackend& backend = m_Harness.Backend();
    EXPECT_EQ(backend.SelectedText(IDC_COMBO_EPROMTYPE), "2816");
    EXPECT_TRUE(backend.IsEnabled(IDC_RADIO_ERASE));
    EXPECT_FALSE(backend.IsEnabled(IDC_RADIO_BURN_SLOW));

    // Erase has to be checked before the type changes; otherwise the test could not tell
    // unchecking from never having been checked.
    ASSERT_TRUE(backend.CheckRadio(IDC_RADIO_ERASE));
    m_Harness.SelectType(TYPE_2716);
    EXPECT_FALSE(backend.IsChecked(IDC_RADIO_ERASE));
    EXPECT_FALSE(backend.IsEnabled(IDC_RADIO_ERASE));
    EXPECT_TRUE(backend.IsEnabled(IDC_RADIO_BURN_SLOW));

    // The same in the other direction: slow burning is allowed for the 2716 and must be both
    // unchecked and disabled on the way back to the 2816.
    ASSERT_TRUE(backend.CheckRadio(IDC_RADIO_BURN_SLOW));
    m_Harness.SelectType("2816");
    EXPECT_FALSE(backend.IsChecked(IDC_RADIO_BURN_SLOW));
    EXPECT_FALSE(backend.IsEnabled(IDC_RADIO_BURN_SLOW));

    // The rule touches only the radio button it disables.
    ASSERT_TRUE(backend.CheckRadio(IDC_RADIO_BLANKCHECK));
    m_Harness.SelectType(TYPE_2716);
    EXPECT_TRUE(backend.IsChecked(IDC_RADIO_BLANKCHECK));
}

// Every refusal of the Start button: its message, where the focus goes, and that the program is
// idle afterwards.
struct Refusal
{
    // Also becomes the test's name, with everything but letters and digits turned into
    // underscores, so two rows must still differ after that.
    const char* name;
    int radio; // 0: none checked
    const char* type;
    const char* file;        // below the test's folder; "" for an empty path
    const char* fileContent; // null: no such file; "<folder>": a folder
    const char* port;        // null: no port selected
    std::string message;
    int focus; // 0: the focus stays on the file
};

// Rows that lack several things at once pin the order of the checks: action, type, file, port.
// "nothing chosen" lacks all four and reports only the action; "compare without file" has no port
// either but reports the file. A new check in the dialog has to fit into this order or change the
// messages expected here.
const Refusal REFUSALS[] = {
    {"nothing chosen", 0, nullptr, "", nullptr, nullptr, "No action selected.", 0},
    {"no action with all else", 0, TYPE_2716, "image.bin", "x", "TTYNOSUCH", "No action selected.", 0},
    {"no type", IDC_RADIO_BLANKCHECK, nullptr, "", nullptr, nullptr, "No Eprom type selected.",
     IDC_COMBO_EPROMTYPE},
    {"compare without file", IDC_RADIO_COPY_COMPARE, TYPE_2716, "missing.bin", nullptr, nullptr,
     "The specified file does not exist.", IDC_EDIT_FILE},
    {"burn a file one byte short", IDC_RADIO_BURN_FAST, TYPE_2716, "image.bin", "2047", nullptr,
     "The specified file must have the same size as the Eprom. (2048 Bytes)", IDC_EDIT_FILE},
    {"burn a folder", IDC_RADIO_BURN_SLOW, "27256     ( 12 V )", "folder", "<folder>", nullptr,
     "The specified file must have the same size as the Eprom. (32768 Bytes)", IDC_EDIT_FILE},
    {"save into a missing folder", IDC_RADIO_MASTER_SAVE, TYPE_2716, "missing/image.bin", nullptr, nullptr,
     "The specified file could not be opened.", IDC_EDIT_FILE},
    {"save onto a folder", IDC_RADIO_COPY_SAVE, TYPE_2716, "folder", "<folder>", nullptr,
     "The specified file could not be opened.", IDC_EDIT_FILE},
    {"save with an empty path", IDC_RADIO_MASTER_SAVE, TYPE_2716, "", nullptr, nullptr,
     "The specified file could not be opened.", IDC_EDIT_FILE},
    {"blank check with an empty path", IDC_RADIO_BLANKCHECK, TYPE_2716, "", nullptr, nullptr,
     "No port selected.", 0},
    {"erase needs no file either", IDC_RADIO_ERASE, "2816", "missing/x", nullptr, nullptr,
     "No port selected.", 0},
    {"a port that does not exist", IDC_RADIO_BLANKCHECK, TYPE_2716, "", nullptr, "TTYNOSUCH", PORT_MISSING,
     IDC_COMBO_PORT},
};

class RefusalTest : public testing::TestWithParam<Refusal>
{
protected:
    DialogHarness m_Harness;
};

TEST_P(RefusalTest, TheRequestIsRefusedWithItsMessageAndTheFocusOnTheCulprit)
{
    const Refusal& refusal = GetParam();
    const TempDir& folder = m_Harness.Folder();
    // A null pointer becomes an empty string, which creates nothing below. Two values are markers
    // and not contents: "<folder>" makes a folder, and "2047" makes a file of 2047 zero bytes, one
    // short of the 2048 that a 2716 needs.
    const std::string content = refusal.fileContent != nullptr ? refusal.fileContent : "";
    if (content == "<folder>")
    {
        ASSERT_TRUE(folder.MakeFolder(refusal.file));
    }
    else if (!content.empty())
    {
        ASSERT_TRUE(folder.Write(refusal.file, content == "2047" ? std::string(2047, '\0') : content));
    }

    m_Harness.Open();
    HeadlessBackend& backend = m_Harness.Backend();
    if (refusal.type != nullptr)
        m_Harness.SelectType(refusal.type);
    // Done for every row, because the dialog opens with a default data file in the box. An empty
    // path is passed on as it is and not joined to the folder.
    m_Harness.TypeFile(std::string(refusal.file).empty() ? "" : folder.File(refusal.file));
    if (refusal.port != nullptr)
        m_Harness.SelectPort(refusal.port);
    if (refusal.radio != 0)
    {
        ASSERT_TRUE(backend.CheckRadio(refusal.radio));
    }
    m_Harness.Start();

    const std::vector<RecordedMessageBox> boxes = backend.MessageBoxes();
    // Fatal on failure, because the lines below index the first box. It also proves that one
    // refusal shows one message and does not run on into the next check.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, refusal.message);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(boxes[0].owner, m_Harness.Dialog().GetSafeHwnd());
    // A row with focus 0 expects the focus on the action button; the other rows name the control
    // to be corrected.
    EXPECT_EQ(backend.FocusedControlId(), refusal.focus != 0 ? refusal.focus : IDC_BUTTON_ACTION);
    // Idle means that the button can be pressed again, no action is running and the port is
    // closed, even in the row where opening the port was tried and failed.
    EXPECT_TRUE(backend.IsEnabled(IDC_BUTTON_ACTION));
    EXPECT_FALSE(m_Harness.Dialog().IsActionRunning());
    EXPECT_FALSE(g_Port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(StartButton, RefusalTest, testing::ValuesIn(REFUSALS),
                         [](const testing::TestParamInfo<Refusal>& info)
                         {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "no type" becomes "no_type". The cast matters because isalnum is
                             // undefined for negative char values.
                             std::string name = info.param.name;
                             for (char& character : name)
                                 character =
                                     std::isalnum(static_cast<unsigned char>(character)) ? character : '_';
                             return name;
                         });

// A save that is refused after its file was opened leaves the file that was there as it was.
TEST_F(DialogTest, ARefusedSaveLeavesTheOldFileUntouched)
{
    ASSERT_TRUE(m_Harness.Folder().Write("image.bin", "the previous image"));
    ASSERT_TRUE(m_Harness.Folder().Write("locked.bin", "a read-only image"));
    // The read-only attribute makes this second save fail at the file itself, while the first one
    // gets past the file and fails at the port.
    ASSERT_TRUE(SetFileAttributesA(m_Harness.Folder().File("locked.bin").c_str(), FILE_ATTRIBUTE_READONLY));
    m_Harness.Open();
    m_Harness.SelectType(TYPE_2716);
    m_Harness.SelectPort("TTYNOSUCH");

    m_Harness.TypeFile(m_Harness.Folder().File("image.bin"));
    m_Harness.Run(IDC_RADIO_MASTER_SAVE);
    // The port's message proves that the data file had already been accepted, which is the case
    // where the old image could have been lost.
    EXPECT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{PORT_MISSING});
    EXPECT_EQ(m_Harness.Folder().Read("image.bin"), "the previous image");
    EXPECT_FALSE(m_Harness.SaveFileLeft());

    m_Harness.TypeFile(m_Harness.Folder().File("locked.bin"));
    m_Harness.Run(IDC_RADIO_COPY_SAVE);
    // Only the latest request's message is expected, not the port message from the first save.
    EXPECT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"The specified file could not be opened."});
    EXPECT_EQ(m_Harness.Folder().Read("locked.bin"), "a read-only image");
}

TEST_F(DialogTest, WithDebuggingOnEvenARefusedRequestBeginsADebugFile)
{
    ASSERT_TRUE(m_Harness.Folder().Write("EpromBurner.ini", "[Debug]\r\nDebugActive=TRUE\r\n"));
    // Stands in the way under the debug file's own name, so the test can tell the old file from
    // the one that Start creates.
    ASSERT_TRUE(m_Harness.Folder().Write("EpromBurner-Debug.htm", "left by the last run"));
    m_Harness.Open();
    // The last run's file went to the trash at start-up.
    EXPECT_FALSE(m_Harness.Folder().Exists("EpromBurner-Debug.htm"));
    EXPECT_TRUE(m_Harness.Folder().Exists("data/Trash/files/EpromBurner-Debug.htm"));

    m_Harness.Start();
    EXPECT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"No action selected."});
    // Searching backwards from position 0 can match only at position 0, so this tests that the
    // text begins with the page head and not with the old content.
    EXPECT_EQ(ReadDebugFileText(m_Harness.Folder().File("EpromBurner-Debug.htm")).rfind("<html><head>", 0),
              0u);
}

TEST_F(DialogTest, EnterStartsTheSelectedActionFromTheFileBox)
{
    m_Harness.Open();
    ASSERT_EQ(m_Harness.Backend().FocusedControlId(), IDC_EDIT_FILE);
    // No action is checked, so the refusal message is the sign that Enter reached the Start
    // button's handler.
    m_Harness.Backend().PressKey(VK_RETURN);
    EXPECT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"No action selected."});
}

// The program's own start: the application object runs the dialog modally; Escape ends it, and
// the settings are written.
TEST_F(DialogTest, TheApplicationRunsTheDialogUntilEscapeAndSavesTheSettings)
{
    HeadlessBackend& backend = m_Harness.Backend();
    bool chosen = false;
    // InitInstance does not return until the dialog ends, so the input has to be arranged
    // beforehand and is given from inside the modal loop. Without the Escape the call would not
    // come back.
    backend.SetModalLoopStartHandler(
        [&backend, &chosen]
        {
            // 2400 differs from the default of 9600, so finding it in the file proves that the
            // user's choice was saved. The result is kept and checked after the loop has ended.
            chosen = backend.SelectItem(IDC_COMBO_BITRATE, "2400");
            backend.PressKey(VK_ESCAPE);
        });
    // As in MFC, FALSE tells the framework not to enter a message loop: the program is over once
    // the dialog has closed.
    EXPECT_EQ(theApp.InitInstance(), FALSE);

    EXPECT_TRUE(chosen);
    EXPECT_FALSE(backend.IsOpen());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_NE(m_Harness.Folder().Read("EpromBurner.ini").find("Bitrate=2400\r\n"), std::string::npos);
}

TEST_F(DialogTest, MinimisedTheDialogPaintsItsIconInTheMiddle)
{
    m_Harness.Open();
    HeadlessBackend& backend = m_Harness.Backend();
    EXPECT_NE(backend.Icon(true), nullptr);
    EXPECT_EQ(backend.Icon(false), backend.Icon(true));
    backend.SetIconic(true);
    const RECT client = backend.GetClientRect(backend.CurrentDialog());
    const std::vector<DrawnIcon> icons = backend.DrawnIcons();
    ASSERT_EQ(icons.size(), 1u);
    // The added 1 rounds an odd gap up: 69 free pixels give (69 + 1) / 2 = 35, while 68 give 69 /
    // 2 = 34.
    EXPECT_EQ(icons[0].x, (client.right - client.left - HeadlessBackend::kIconSize + 1) / 2);
    EXPECT_EQ(icons[0].y, (client.bottom - client.top - HeadlessBackend::kIconSize + 1) / 2);
    EXPECT_EQ(icons[0].icon, backend.Icon(true));

    backend.SetIconic(false);
    // Still one: the restored dialog must not draw the icon again.
    EXPECT_EQ(backend.DrawnIcons().size(), 1u);
}

// A data file that a refusal left open is closed with the dialog.
TEST_F(DialogTest, ClosingTheDialogClosesAFileLeftOpen)
{
    // 2048 bytes is the full size of a 2716, so the file gives no reason for a refusal and the
    // request gets as far as the port.
    ASSERT_TRUE(m_Harness.Folder().Write("image.bin", std::string(2048, '\x11')));
    m_Harness.Open();
    m_Harness.SelectType(TYPE_2716);
    m_Harness.TypeFile(m_Harness.Folder().File("image.bin"));
    m_Harness.Run(IDC_RADIO_COPY_COMPARE);
    ASSERT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"No port selected."});
    // An open handle keeps the file from being deleted.
    EXPECT_FALSE(DeleteFileA(m_Harness.Folder().File("image.bin").c_str()));

    m_Harness.Close();
    // Succeeds only if Close released the handle, and it also confirms that the earlier attempt
    // really left the file in place.
    EXPECT_TRUE(DeleteFileA(m_Harness.Folder().File("image.bin").c_str()));
}
} // namespace
