#pragma once
// The actions the dialog offers, one row each: the radio button that chooses it, the burner
// action it runs (whose frame and socket the protocol's table gives), what it does with the file,
// and its name and help line in eprom-burner-cli. The dialog, the command line and its completion
// read them from here.

#include "app/Resource.h"
#include "burner/protocol/BurnerFrame.h"

#include <algorithm>
#include <array>
#include <string_view>

enum class FileUse
{
    None,   // the file is not looked at
    Writes, // the EPROM's content is saved to it
    Reads,  // it is read whole before the action: compared with the EPROM or burned into it
};

struct DialogAction
{
    int RadioId;
    unsigned char Code; // the burner action, frame byte 2
    bool Compare;       // a read compared with the file instead of saved to it
    FileUse File;
    const char* CliName;
    const char* CliHelp;
};

// In the order eprom-burner-cli's help lists them. One radio button at most is checked, so the
// order does not choose between them.
inline constexpr std::array<DialogAction, 8> g_DialogActions{{
    {IDC_RADIO_MASTER_SAVE, ACTION_READ_MASTER, false, FileUse::Writes, "save-master",
     "read the EPROM in socket \"Master\" and save it to the file"},
    {IDC_RADIO_MASTER_COMPARE, ACTION_READ_MASTER, true, FileUse::Reads, "compare-master",
     "read the EPROM in socket \"Master\" and compare it with the file"},
    {IDC_RADIO_COPY_SAVE, ACTION_READ_COPY, false, FileUse::Writes, "save-copy",
     "read the EPROM in socket \"Copy\" and save it to the file"},
    {IDC_RADIO_COPY_COMPARE, ACTION_READ_COPY, true, FileUse::Reads, "compare-copy",
     "read the EPROM in socket \"Copy\" and compare it with the file"},
    {IDC_RADIO_BLANKCHECK, ACTION_BLANKCHECK, false, FileUse::None, "blankcheck",
     "check that the EPROM in socket \"Copy\" is empty"},
    {IDC_RADIO_BURN_SLOW, ACTION_BURN_SLOW, false, FileUse::Reads, "burn-slow",
     "burn the file into the EPROM in socket \"Copy\", slowly (not for a 2816)"},
    {IDC_RADIO_BURN_FAST, ACTION_BURN_FAST, false, FileUse::Reads, "burn-fast",
     "burn the file into the EPROM in socket \"Copy\", fast"},
    {IDC_RADIO_ERASE, ACTION_ERASE, false, FileUse::None, "erase",
     "erase the EEPROM in socket \"Copy\" (a 2816 only)"},
}};

// The action of that command-line name; null when there is none.
constexpr const DialogAction* FindDialogAction(std::string_view cliName)
{
    const auto found =
        std::find_if(g_DialogActions.begin(), g_DialogActions.end(),
                     [cliName](const DialogAction& action) { return cliName == action.CliName; });
    return found == g_DialogActions.end() ? nullptr : &*found;
}

// The burner action's frame and answers.
constexpr const BurnerAction& BurnerActionOf(const DialogAction& action)
{
    return g_BurnerActions[action.Code];
}
