#pragma once

#include "SimConfig.h"

#include <span>
#include <string>
#include <string_view>

struct CommandLine
{
    enum Kind
    {
        Run,
        Help,
        Version,
        Error
    } Kind = Run;
    BurnerSimConfig Config;
    std::string Message; // what is wrong, for Error
};

// Reads the program's options (without the program name); see HelpText().
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

const char* HelpText();
