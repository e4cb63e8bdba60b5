// eprom-completion TEMPLATE OUTPUT: eprom-burner-cli's bash completion, its words of the types and
// actions filled in from the tables that the program itself reads. Run by the build.

#include "programs/main_cli_options.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::string Words(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// false when the template lacks the placeholder.
bool Fill(std::string& script, const std::string& placeholder, const std::string& words)
{
    const std::size_t at = script.find(placeholder);
    if (at == std::string::npos)
        return false;
    script.replace(at, placeholder.size(), words);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: eprom-completion TEMPLATE OUTPUT\n";
        return 64;
    }
    std::ifstream input(argv[1], std::ios::binary);
    std::string script((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (!input || !Fill(script, "@TYPES@", Words(CliTypeNames())) ||
        !Fill(script, "@ACTIONS@", Words(CliActionNames())))
    {
        std::cerr << "eprom-completion: " << argv[1] << ": no completion template\n";
        return 1;
    }
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output << script;
    output.close();
    if (!output)
    {
        std::cerr << "eprom-completion: " << argv[2] << " cannot be written\n";
        return 1;
    }
    return 0;
}
