// Writes eprom-burner-cli's bash completion at build time from its template, with the words that
// come from the program's tables in place of their markers, so that the completion offers what
// the program takes.
//   eprom-burner-cli-completion TEMPLATE OUTPUT

#include "images/ImageFormats.h"
#include "programs/main_cli_options.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace
{
void ReplaceAll(std::string& text, std::string_view marker, const std::string& words)
{
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + words.size()))
        text.replace(at, marker.size(), words);
}

std::string Words(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fputs("usage: eprom-burner-cli-completion TEMPLATE OUTPUT\n", stderr);
        return 64;
    }
    std::ifstream input(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (!input)
    {
        std::fprintf(stderr, "eprom-burner-cli-completion: %s cannot be read\n", argv[1]);
        return 1;
    }
    ReplaceAll(text, "@IMAGE_FORMATS@", ImageFormatNames(" "));
    ReplaceAll(text, "@TYPES@", Words(CliTypeNames()));
    ReplaceAll(text, "@ACTIONS@", Words(CliActionNames()));
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    if (!(output << text) || !output.flush())
    {
        std::fprintf(stderr, "eprom-burner-cli-completion: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
