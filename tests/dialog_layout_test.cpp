// The main dialog's layout as the program's resource holds it, and the window a backend builds
// from it.
#include "app/Resource.h"
#include "framework/Framework.h"
#include "framework/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Compares the main dialog's template with a table typed out here, then builds a window from it on
// the headless backend and tries the radio buttons. Layout fetches the template for the tests that
// read it directly. Table and template are matched by position, so the order of entries counts as
// much as their content. The other checks look controls up by id and rely on those ids being in
// the template. The last test makes its own backend the active one and has to detach it again.
struct ExpectedControl
{
    // Labels and group boxes carry -1. Six controls share it, so an id cannot identify them and
    // the comparison goes by index.
    int id;
    ControlKind kind;
    // As stored in the template, with the ampersand that marks the access key.
    std::string text;
    // Left, top, width and height, in that order.
    DialogRect rect;
};

// The controls in template order, typed from the dialog's description.
const std::vector<ExpectedControl> kExpected = {
    {-1, ControlKind::Static, "&Port", {8, 4, 14, 8}},
    {1068, ControlKind::ComboBox, "", {7, 14, 44, 132}},
    {-1, ControlKind::Static, "RS232 &Bitrate", {59, 4, 45, 8}},
    {1069, ControlKind::ComboBox, "", {59, 14, 45, 132}},
    {-1, ControlKind::Static, "&Eprom Type", {115, 4, 39, 8}},
    {1070, ControlKind::ComboBox, "", {114, 14, 72, 132}},
    {-1, ControlKind::Static, "&File  (to save, compare and burn Eprom content)", {8, 33, 152, 8}},
    {1079, ControlKind::Edit, "", {7, 43, 179, 12}},
    {1082, ControlKind::RadioButton, "Save to file", {13, 75, 51, 10}},
    {1084, ControlKind::RadioButton, "Compare with file", {13, 86, 69, 10}},
    {1080, ControlKind::RadioButton, "Save to file", {103, 75, 51, 10}},
    {1085, ControlKind::RadioButton, "Compare with file", {103, 86, 69, 10}},
    {1086, ControlKind::RadioButton, "Blankcheck", {103, 98, 54, 10}},
    {1081, ControlKind::RadioButton, "Burn slow", {103, 110, 47, 10}},
    {1083, ControlKind::RadioButton, "Burn fast", {103, 122, 44, 10}},
    {1087, ControlKind::RadioButton, "Erase  (only 2816)", {103, 134, 73, 10}},
    {3, ControlKind::PushButton, "Start selected action", {7, 153, 95, 14}},
    {2, ControlKind::PushButton, "Exit", {135, 154, 50, 14}},
    {-1, ControlKind::GroupBox, " Socket \"Master\" ", {7, 64, 82, 85}},
    {-1, ControlKind::GroupBox, " Socket \"Copy\" ", {94, 64, 92, 85}},
    {1088, ControlKind::Static, "Status", {7, 172, 179, 10}},
    // Added after the dialog's own: the chip view's button and the progress along the status line.
    {1091, ControlKind::PushButton, "&View…", {104, 153, 29, 14}},
    {1089, ControlKind::ProgressBar, "Progress", {7, 184, 120, 8}},
    {1090, ControlKind::Static, "", {130, 184, 56, 8}},
    // The file dialog's button beside the file field and the verify box below everything.
    {1093, ControlKind::PushButton, "…", {171, 31, 15, 11}},
    {1092, ControlKind::CheckBox, "&Verify after burn", {103, 193, 83, 10}},
};

// In template order, not by number. The group test compares this list as it stands, so sorting it
// would break that test.
const std::vector<int> kRadioIds = {1082, 1084, 1080, 1085, 1086, 1081, 1083, 1087};

const DialogTemplate& Layout()
{
    const DialogTemplate* layout = FindDialogTemplate(IDD_CONFIGMANAGER_DIALOG);
    // EXPECT is used because the ASSERT macros of GoogleTest compile only in functions that return
    // void.
    EXPECT_NE(layout, nullptr);
    return *layout;
}

// Copies the items into strings, so a whole list can be compared by content in one step.
std::vector<std::string> ItemsOf(const ControlTemplate& control)
{
    return {control.items.begin(), control.items.end()};
}

TEST(DialogLayout, DialogFrame)
{
    const DialogTemplate& layout = Layout();
    // Written as a number, so a changed value of the constant in the resource header shows up
    // here.
    EXPECT_EQ(layout.id, 102u);
    EXPECT_STREQ(layout.caption, "Dravik Eprom Burner by Vantrix");
    EXPECT_STREQ(layout.fontName, "MS Sans Serif");
    EXPECT_EQ(layout.fontPointSize, 8);
    // The rightmost controls end at 186, for example the file field with 7 + 179, which leaves 8
    // units to the edge.
    EXPECT_EQ(layout.rect.cx, 194);
    // Grown by the progress bar's height and the verify box's.
    EXPECT_EQ(layout.rect.cy, 194 + 10);
    const DWORD styles = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME;
    // Masking and comparing with the full set demands each of the bits while leaving other styles
    // open. A plain test for non-zero would pass with just one of them.
    EXPECT_EQ(layout.style & styles, styles);
    EXPECT_EQ(layout.exStyle & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
    // An id without a template has to give null, not some default dialog.
    EXPECT_EQ(FindDialogTemplate(104), nullptr);
    const IconResource* icon = FindIconResource(IDR_MAINFRAME);
    // Stops the test here, because the next line reads through the pointer.
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->id, 128u);
}

TEST(DialogLayout, ControlsInTemplateOrder)
{
    const DialogTemplate& layout = Layout();
    // Fatal on purpose: the loop runs over the expected table and would index past a shorter list
    // of controls.
    ASSERT_EQ(layout.controls.size(), kExpected.size());
    for (size_t index = 0; index < kExpected.size(); ++index)
    {
        const ControlTemplate& control = layout.controls[index];
        const ExpectedControl& expected = kExpected[index];
        // Adds position and text to each failure message, since the id alone does not tell the
        // controls with -1 apart.
        SCOPED_TRACE("control " + std::to_string(index) + " " + expected.text);
        EXPECT_EQ(control.id, expected.id);
        EXPECT_EQ(control.kind, expected.kind);
        EXPECT_EQ(std::string(control.text), expected.text);
        EXPECT_EQ(control.rect.x, expected.rect.x);
        EXPECT_EQ(control.rect.y, expected.rect.y);
        EXPECT_EQ(control.rect.cx, expected.rect.cx);
        EXPECT_EQ(control.rect.cy, expected.rect.cy);
        // The template holds the controls visible and enabled.
        EXPECT_TRUE(control.style & WS_VISIBLE);
        EXPECT_FALSE(control.IsDisabled());
    }
}

TEST(DialogLayout, StylesOfTheControls)
{
    const DialogTemplate& layout = Layout();
    // Tab stops: the three lists, the file field, the two buttons and the chip view's, nothing else.
    std::vector<int> tabStops;
    // Collects positions instead of ids, because the first four groups start at labels whose id is
    // -1.
    std::vector<int> groupStarts;
    for (size_t index = 0; index < layout.controls.size(); ++index)
    {
        if (layout.controls[index].IsTabStop())
            tabStops.push_back(layout.controls[index].id);
        if (layout.controls[index].StartsGroup())
            groupStarts.push_back(static_cast<int>(index));
    }
    // Of the eight radios only 1082 appears. The order is that of the template, so 1093 comes
    // before 1092.
    EXPECT_EQ(tabStops, (std::vector<int>{1068, 1069, 1070, 1079, 1082, 3, 2, 1091, 1093, 1092}));
    // A group runs from one start to the next: the radios take 8 to 15 because the Start button at
    // 16 opens a new one. Without that start, the radio group would run on into the buttons.
    EXPECT_EQ(groupStarts, (std::vector<int>{0, 2, 4, 6, 8, 16, 20, 23, 24, 25}))
        << "the four labels, the first radio, Start after the last one, the status line, the time "
           "beside the progress bar and each addition after it";

    // The ports are sorted by the list itself. Bit rates and types keep the template's order, in
    // which 2732A comes before 2532.
    EXPECT_TRUE(layout.Find(1068)->IsSorted());
    EXPECT_FALSE(layout.Find(1069)->IsSorted());
    EXPECT_FALSE(layout.Find(1070)->IsSorted());
    // A port the list does not hold may be typed into the port box.
    EXPECT_EQ(layout.Find(1068)->style & 0x3, CBS_DROPDOWN);
    EXPECT_TRUE(layout.Find(1068)->IsEditable());
    // The two low bits hold the kind of combo box as a number, so they are masked and compared.
    // Testing for the bit of CBS_DROPDOWN (2) would also accept CBS_DROPDOWNLIST (3).
    for (const int combo : {1069, 1070})
        EXPECT_EQ(layout.Find(combo)->style & 0x3, CBS_DROPDOWNLIST) << combo;
    for (const int combo : {1068, 1069, 1070})
        EXPECT_TRUE(layout.Find(combo)->style & WS_VSCROLL) << combo;
    EXPECT_TRUE(layout.Find(1079)->style & WS_BORDER);
    EXPECT_TRUE(layout.Find(1079)->style & ES_AUTOHSCROLL);
    // The default button is the one Enter presses: Start, not Exit, whose id 2 is IDCANCEL.
    EXPECT_EQ(layout.DefaultButtonId(), 3);
    EXPECT_FALSE(layout.Find(2)->IsDefaultButton());
    EXPECT_TRUE(layout.Find(1088)->IsSunken());
    // Button types are numbers in the low bits rather than flags, which is why the mask comes
    // before the comparison, here and for the radios.
    EXPECT_EQ(layout.Find(1092)->style & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_STREQ(layout.Find(1093)->name, "Choose file") << "the button's text does not say it";
    for (const int radio : kRadioIds)
    {
        // The auto type makes a radio clear the others of its group when it is chosen, so the
        // group bounds decide which ones exclude each other.
        EXPECT_EQ(layout.Find(radio)->style & BS_TYPEMASK, BS_AUTORADIOBUTTON) << radio;
        // The group's one tab stop is its first button.
        EXPECT_EQ(layout.Find(radio)->IsTabStop(), radio == 1082) << radio;
    }
}

TEST(DialogLayout, AllEightRadiosFormOneGroupAcrossBothBoxes)
{
    const DialogTemplate& layout = Layout();
    // Starts from each radio in turn: the search has to reach back to the first button as well as
    // forward, for example from 1087, the last one.
    for (const int radio : kRadioIds)
    {
        // RadioGroupOf takes and returns positions in the template, so the members are turned into
        // ids before the comparison.
        std::vector<int> group;
        for (const int member : layout.RadioGroupOf(layout.IndexOf(radio)))
            group.push_back(layout.controls[static_cast<size_t>(member)].id);
        EXPECT_EQ(group, kRadioIds) << radio;
    }
}

TEST(DialogLayout, ComboBoxItems)
{
    const DialogTemplate& layout = Layout();
    EXPECT_TRUE(layout.Find(1068)->items.empty()) << "the port list is filled at start";
    EXPECT_EQ(ItemsOf(*layout.Find(1069)), (std::vector<std::string>{"300", "1200", "2400", "9600"}));
    // The runs of blanks before the bracket belong to the items and have to match exactly. 2816
    // and 2532 carry no voltage.
    EXPECT_EQ(ItemsOf(*layout.Find(1070)),
              (std::vector<std::string>{"2716       ( 25 V )", "2816", "2732       ( 25 V )",
                                        "2732A     ( 21 V )", "2532", "2764       ( 21 V )",
                                        "27128     ( 21 V )", "27256     ( 12 V )"}));
}

// The window the headless backend builds from the resource: the radio group behaves as one.
TEST(DialogLayout, HeadlessWindowFromTheResource)
{
    // Declared outside the inner block, so the backend outlives the dialog that uses it.
    HeadlessBackend backend;
    SetActiveBackend(&backend);
    {
        CDialog dialog(IDD_CONFIGMANAGER_DIALOG);
        // Create builds the window without entering a modal loop, so the test can act on it
        // directly and has to destroy it itself at the end.
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(backend.Caption(), "Dravik Eprom Burner by Vantrix");
        EXPECT_EQ(backend.Text(1088), "Status");
        EXPECT_EQ(backend.Items(1069).size(), 4u);
        // The port label comes first in the template but is no tab stop, so the focus goes to the
        // list after it.
        EXPECT_EQ(backend.FocusedControlId(), 1068) << "the first tab stop";
        for (const int radio : kRadioIds)
            EXPECT_FALSE(backend.IsChecked(radio)) << "none is checked at start";
        // 1082 lies in the Master box and 1087 in the Copy box. The group boxes are only frames,
        // so choosing the second has to clear the first.
        EXPECT_TRUE(backend.CheckRadio(1082));
        EXPECT_TRUE(backend.CheckRadio(1087));
        EXPECT_FALSE(backend.IsChecked(1082)) << "a radio of the other box unchecks it";
        EXPECT_TRUE(backend.IsChecked(1087));
        dialog.DestroyWindow();
    }
    // The backend is a local variable, so the global pointer is cleared before it goes out of
    // scope.
    SetActiveBackend(nullptr);
}
} // namespace
