// The program's resources: the main dialog's layout and the program icon.
#include "app/Resource.h"
#include "burner/protocol/EpromTypes.h"
#include "framework/DialogTemplate.h"
#include "framework/WindowFunctions.h"

#include <array>
#include <cstddef>

namespace
{
// Every control of both dialogs builds on this base, so each one shows as soon as its dialog does,
// with no call of its own.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// WS_GROUP makes each label open a new group, which also closes the group before it for the arrow
// keys.
constexpr DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
// CBS_DROPDOWNLIST lets the user pick but not type, and without CBS_SORT the items stay in the
// order of their array.
constexpr DWORD kDropDownList = kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Has neither WS_GROUP nor WS_TABSTOP: the first radio adds both, and a WS_GROUP on a later one
// would split the group, so that two actions could be checked at once.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;

// Shown in this order because the box does not sort; sorting as text would put "1200" and "2400"
// before "300".
constexpr const char* kBitrates[] = {"300", "1200", "2400", "9600"};
// Built at compile time from the type table, so item N of the box is entry N of g_EpromTypes. A
// type added to the table appears here by itself, and sorting the box would break that match.
constexpr auto kEpromTypes = []
{
    std::array<const char*, g_EpromTypes.size()> items{};
    for (std::size_t index = 0; index < items.size(); ++index)
        items[index] = g_EpromTypes[index].ComboText;
    return items;
}();

// The order is the tab order, and a label's Alt key moves to the next control that takes the
// focus, so each label must stay directly before its field. Rectangles are left, top, width and
// height in dialog units; a combo box's height of 132 includes its opened list. The eight radios
// are one group across both socket boxes, which only frame them: checking one under "Copy"
// unchecks one under "Master".
constexpr ControlTemplate kConfigManagerControls[] = {
    {IDC_STATIC, ControlKind::Static, "&Port", {8, 4, 14, 8}, kLabel},
    // A port the list does not hold (a pseudo-terminal) may be typed into it.
    {IDC_COMBO_PORT,
     ControlKind::ComboBox,
     "",
     {7, 14, 44, 132},
     kChild | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlKind::Static, "RS232 &Bitrate", {59, 4, 45, 8}, kLabel},
    {IDC_COMBO_BITRATE, ControlKind::ComboBox, "", {59, 14, 45, 132}, kDropDownList, kBitrates},
    {IDC_STATIC, ControlKind::Static, "&Eprom Type", {115, 4, 39, 8}, kLabel},
    {IDC_COMBO_EPROMTYPE, ControlKind::ComboBox, "", {114, 14, 72, 132}, kDropDownList, kEpromTypes},
    {IDC_STATIC,
     ControlKind::Static,
     "&File  (to save, compare and burn Eprom content)",
     {8, 33, 152, 8},
     kLabel},
    {IDC_EDIT_FILE,
     ControlKind::Edit,
     "",
     {7, 43, 179, 12},
     kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    // The radio group of the actions begins here and ends before Start, which starts the next
    // group: the dialog manager's arrow keys stay inside it. Its tab stop is its first button.
    {IDC_RADIO_MASTER_SAVE,
     ControlKind::RadioButton,
     "Save to file",
     {13, 75, 51, 10},
     kRadio | WS_GROUP | WS_TABSTOP},
    {IDC_RADIO_MASTER_COMPARE, ControlKind::RadioButton, "Compare with file", {13, 86, 69, 10}, kRadio},
    {IDC_RADIO_COPY_SAVE, ControlKind::RadioButton, "Save to file", {103, 75, 51, 10}, kRadio},
    {IDC_RADIO_COPY_COMPARE, ControlKind::RadioButton, "Compare with file", {103, 86, 69, 10}, kRadio},
    {IDC_RADIO_BLANKCHECK, ControlKind::RadioButton, "Blankcheck", {103, 98, 54, 10}, kRadio},
    {IDC_RADIO_BURN_SLOW, ControlKind::RadioButton, "Burn slow", {103, 110, 47, 10}, kRadio},
    {IDC_RADIO_BURN_FAST, ControlKind::RadioButton, "Burn fast", {103, 122, 44, 10}, kRadio},
    {IDC_RADIO_ERASE, ControlKind::RadioButton, "Erase  (only 2816)", {103, 134, 73, 10}, kRadio},
    {IDC_BUTTON_ACTION,
     ControlKind::PushButton,
     "Start selected action",
     {7, 153, 95, 14},
     kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Exit", {135, 154, 50, 14}, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_STATIC, ControlKind::GroupBox, " Socket \"Master\" ", {7, 64, 82, 85}, kChild | BS_GROUPBOX},
    {IDC_STATIC, ControlKind::GroupBox, " Socket \"Copy\" ", {94, 64, 92, 85}, kChild | BS_GROUPBOX},
    {IDC_STATIC_STATUS, ControlKind::Static, "Status", {7, 172, 179, 10}, kLabel | SS_SUNKEN | SS_NOTIFY},
    // Added beside the dialog's own controls, after them so that the tab order stays theirs.
    {IDC_BUTTON_VIEW,
     ControlKind::PushButton,
     "&View…",
     {104, 153, 29, 14},
     kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_PROGRESS, ControlKind::ProgressBar, "Progress", {7, 184, 120, 8}, kChild},
    {IDC_STATIC_TIME, ControlKind::Static, "", {130, 184, 56, 8}, kLabel},
    // The file dialog's button at the file field's end of the row above it, the verify box below
    // everything.
    {IDC_BUTTON_FILE,
     ControlKind::PushButton,
     "…",
     {171, 31, 15, 11},
     kChild | BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
     {},
     "Choose file"},
    {IDC_CHECK_VERIFY,
     ControlKind::CheckBox,
     "&Verify after burn",
     {103, 193, 83, 10},
     kChild | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP},
};

// Without WS_GROUP, a button joins the group opened by the last label before it.
constexpr DWORD kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;

// "&Address" stands directly before its edit field so that Alt+A reaches it. The letters P, N, A,
// G, C and S are taken, so a further control needs another one. Close uses IDCANCEL, the command
// that Escape also sends.
constexpr ControlTemplate kChipViewControls[] = {
    {IDC_HEX_VIEW, ControlKind::HexView, "Chip bytes", {7, 7, 316, 170}, kChild | WS_TABSTOP | WS_BORDER},
    {IDC_STATIC_DIFFERENCES, ControlKind::Static, "", {7, 181, 316, 8}, kLabel},
    {IDC_STATIC_CHIP_SUM, ControlKind::Static, "", {7, 191, 316, 8}, kLabel},
    {IDC_STATIC_FILE_SUM, ControlKind::Static, "", {7, 201, 316, 8}, kLabel},
    {IDC_BUTTON_PREVIOUS, ControlKind::PushButton, "&Previous difference", {7, 213, 74, 14}, kButton},
    {IDC_BUTTON_NEXT, ControlKind::PushButton, "&Next difference", {85, 213, 74, 14}, kButton},
    {IDC_STATIC, ControlKind::Static, "&Address", {178, 216, 30, 8}, kLabel},
    {IDC_EDIT_ADDRESS,
     ControlKind::Edit,
     "",
     {210, 213, 44, 12},
     kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {IDC_BUTTON_GOTO, ControlKind::PushButton, "&Go to", {258, 213, 65, 14}, kButton},
    {IDC_BUTTON_COPY, ControlKind::PushButton, "&Copy", {7, 231, 74, 14}, kButton},
    {IDC_BUTTON_SAVE_DIFFERENCES, ControlKind::PushButton, "&Save differences…", {85, 231, 74, 14}, kButton},
    {IDCANCEL, ControlKind::PushButton, "Close", {258, 231, 65, 14}, kButton},
};

// Has no WS_VISIBLE, unlike the main dialog, so it is created hidden and appears only when code
// shows it. The size leaves a margin of 7 units: the hex view ends at 7 + 316 = 323 of 330, the
// last button row at 231 + 14 = 245 of 252.
constexpr DialogTemplate kChipViewDialog = {
    IDD_CHIP_VIEW,
    "Chip",
    "MS Sans Serif",
    8,
    {0, 0, 330, 252},
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
    0,
    kChipViewControls,
};

// Dialog units scale with the font that DS_SETFONT applies, so another font or size resizes the
// whole layout. The verify box ends at 193 + 10 = 203 of 204 units, so a control placed below it
// needs a taller dialog. WS_EX_APPWINDOW gives the window its own task bar button.
constexpr DialogTemplate kConfigManagerDialog = {
    IDD_CONFIGMANAGER_DIALOG,
    "Dravik Eprom Burner by Vantrix",
    "MS Sans Serif",
    8,
    {0, 0, 194, 204},
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    kConfigManagerControls,
};

constexpr IconResource kProgramIcon = {IDR_MAINFRAME, "eprom-burner"};
} // namespace

// The tables above are local to this file, so a new dialog can be found by its id only after it
// gets a case here. The result points to a constant that lives as long as the program: the caller
// never frees it, but must expect null for an unknown id.
const DialogTemplate* FindDialogTemplate(UINT id)
{
    switch (id)
    {
    case IDD_CONFIGMANAGER_DIALOG:
        return &kConfigManagerDialog;
    case IDD_CHIP_VIEW:
        return &kChipViewDialog;
    default:
        return nullptr;
    }
}

// Follows the same rule as the dialog lookup: a pointer to a constant, or null for any id but
// IDR_MAINFRAME.
const IconResource* FindIconResource(UINT id)
{
    return id == IDR_MAINFRAME ? &kProgramIcon : nullptr;
}
