// eprom-burner-cli's status texts on a terminal: each progress text takes the place of the one
// before on one line, and only the action's last text stays, on a line of its own. A console that
// shows the erase escape as text has the line erased with blanks.
#include "programs/StatusPrinter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
std::string Printed(StatusPrinter::LineErase erase)
{
    std::FILE* stream = std::tmpfile();
    {
        StatusPrinter printer(
            stream, StatusPrinter::Mode::OneLine, [] {}, erase);
        printer.Show("Reading data  0%");
        printer.Show("Command successfully executed.");
        printer.Show("Reading data  50%");
        printer.Show("Eprom content successfully saved to file.");
        printer.ActionEnded();
    }
    std::string text(static_cast<std::size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    std::fclose(stream);
    return text;
}
} // namespace

TEST(StatusPrinter, TheProgressOverwritesItsLineByTheEscapeOrByBlanks)
{
    EXPECT_EQ(Printed(StatusPrinter::LineErase::Escape),
              "Reading data  0%\r\033[KReading data  50%\r\033[KEprom content successfully saved to file.\n");
    EXPECT_EQ(Printed(StatusPrinter::LineErase::Spaces), "Reading data  0%\r" + std::string(16, ' ') +
                                                             "\rReading data  50%\r" + std::string(17, ' ') +
                                                             "\rEprom content successfully saved to file.\n");
}
