// A hostile EpromBurner.ini through the text buffer and the ini reader: the program's own keys are
// read from it, then values from the input are written and read back. What WriteIniData accepts
// must read back as written (without the blanks at its ends), a refused write changes nothing, no
// write changes another key, and the file on disk reads as the buffer does.
//
// Input: the file's bytes up to the first NUL, then the values to write, separated by NULs; the
// i-th value goes to the i-th key of the program, values beyond the last key are not used.
#include "support/c_Ini.h"

#include "FuzzInput.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace
{
struct Key
{
    const char* Section;
    const char* Name;
};

// The keys the program keeps in its settings file.
constexpr std::array<Key, 9> KEYS{{
    {"Debug", "DebugActive"},
    {"Settings", "ComPort"},
    {"Settings", "Bitrate"},
    {"Settings", "ByteSize"},
    {"Settings", "HandShake"},
    {"Settings", "Parity"},
    {"Settings", "StopBits"},
    {"Settings", "File"},
    {"Settings", "EpromType"},
}};

// A folder of the process's own for the settings file, removed at exit.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "settings-fuzz-XXXXXX").string();
        Require(mkdtemp(folder.data()) != nullptr);
        m_Folder = folder;
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_Folder); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const char* name) const { return (m_Folder / name).string(); }

private:
    std::filesystem::path m_Folder;
};

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Require(file.good());
}

std::vector<std::string> ReadAll(c_Ini& ini)
{
    std::vector<std::string> values;
    for (const Key& key : KEYS)
    {
        CString value = "stale";
        if (!ini.ReadIniData(key.Section, key.Name, &value))
            Require(value.IsEmpty());
        values.emplace_back(static_cast<const char*>(value));
    }
    return values;
}

// What a value reads back as: ReadIniData drops the blanks behind "=" and at the line's end.
std::string ReadBackOf(std::string value)
{
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> parts = SplitAtNul({reinterpret_cast<const char*>(data), size});
    static const ScratchFolder folder;
    const std::string path = folder.File("EpromBurner.ini");
    WriteFile(path, parts.front());

    c_Ini ini;
    Require(ini.AssignIniFile(path.c_str(), ""));
    std::vector<std::string> expected = ReadAll(ini);

    for (std::size_t index = 0; index < KEYS.size() && index + 1 < parts.size(); ++index)
    {
        const std::string value(parts[index + 1]);
        if (ini.WriteIniData(KEYS[index].Section, KEYS[index].Name, value.c_str()))
            expected[index] = ReadBackOf(value);
        Require(ReadAll(ini) == expected);
    }

    c_Ini reloaded;
    Require(reloaded.AssignIniFile(path.c_str(), ""));
    Require(ReadAll(reloaded) == expected);
    return 0;
}
