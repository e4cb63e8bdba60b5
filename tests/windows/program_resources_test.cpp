// What the released programs carry for Windows users: the project's version, the icon at the
// sizes Windows shows, and each program's own manifest, read from the built executables as
// Explorer and the loader read them.

#include "app/Resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace
{
// Checks the resources of the two executables in kPrograms through two routes. Version values come
// from the version API, which fills a buffer that VersionValue then searches by name. Icon and
// manifest come through ResourcesOf, which maps the file as data and hands out copies of the raw
// bytes. Both helpers answer a failed lookup with an empty string, so a missing resource shows up
// as a failed expectation in the test that asked.
struct Program
{
    const char* path;
    const char* description;
    const char* fileName;
};

const Program kPrograms[] = {
    {EPROM_WINDOW_PROGRAM, "EPROM Burner", "eprom-burner.exe"},
    {EPROM_CLI_PROGRAM, "EPROM Burner command line", "eprom-burner-cli.exe"},
};

// The program's resources, without running it.
class ResourcesOf
{
public:
    // Mapped as data, the file runs no code and loads no imports. If it can't be opened the handle
    // stays null, and Bytes then returns an empty string.
    explicit ResourcesOf(const char* path)
        : m_Module(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~ResourcesOf()
    {
        if (m_Module != nullptr)
            FreeLibrary(m_Module);
    }
    // A copy would free the same module handle a second time.
    ResourcesOf(const ResourcesOf&) = delete;
    ResourcesOf& operator=(const ResourcesOf&) = delete;

    // Returns a copy, because the tests call this on a temporary whose destructor unmaps the
    // module at the end of the statement.
    std::string Bytes(LPCSTR type, UINT id) const
    {
        const HRSRC found =
            m_Module != nullptr ? FindResourceA(m_Module, MAKEINTRESOURCEA(id), type) : nullptr;
        const HGLOBAL loaded = found != nullptr ? LoadResource(m_Module, found) : nullptr;
        if (loaded == nullptr)
            return {};
        // The size is passed explicitly since a group icon holds zero bytes, which would end a C
        // string early.
        return {static_cast<const char*>(LockResource(loaded)), SizeofResource(m_Module, found)};
    }

private:
    HMODULE m_Module;
};

std::string VersionValue(const std::vector<char>& info, const char* name)
{
    void* value = nullptr;
    UINT length = 0;
    // 040904B0 names the string table: language 0409 (US English), code page 04B0 (1200, Unicode).
    // Strings under another language or code page are not found here.
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    return static_cast<const char*>(value);
}
} // namespace

TEST(ProgramResources, EachProgramCarriesTheProjectsVersion)
{
    for (const Program& program : kPrograms)
    {
        const DWORD size = GetFileVersionInfoSizeA(program.path, nullptr);
        ASSERT_GT(size, 0u) << program.path;
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(program.path, 0, size, info.data())) << program.path;
        EXPECT_EQ(VersionValue(info, "ProductName"), "EPROM Burner") << program.path;
        EXPECT_EQ(VersionValue(info, "ProductVersion"), EPROM_PROJECT_VERSION) << program.path;
        EXPECT_EQ(VersionValue(info, "FileVersion"), EPROM_PROJECT_VERSION) << program.path;
        EXPECT_EQ(VersionValue(info, "FileDescription"), program.description) << program.path;
        EXPECT_EQ(VersionValue(info, "OriginalFilename"), program.fileName) << program.path;

        void* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &fixed, &length)) << program.path;
        const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        // Major sits in the high word and minor in the low one, so version 1.2 is 0x00010002.
        EXPECT_EQ(numbers->dwFileVersionMS,
                  MAKELONG(EPROM_PROJECT_VERSION_MINOR, EPROM_PROJECT_VERSION_MAJOR))
            << program.path;
    }
}

TEST(ProgramResources, TheIconHasTheSizesWindowsShows)
{
    for (const Program& program : kPrograms)
    {
        // A group icon: a six-byte head with the count, then fourteen bytes for each image, whose
        // first byte is its width (0 for 256).
        const std::string group = ResourcesOf(program.path).Bytes(RT_GROUP_ICON, IDR_MAINFRAME);
        ASSERT_GE(group.size(), 6u) << program.path;
        // The count is little-endian: bytes 04 00 give 4 | (0 << 8) = 4.
        const unsigned count = static_cast<unsigned char>(group[4]) | static_cast<unsigned char>(group[5])
                                                                          << 8;
        // Four images need 6 + 14 * 4 = 62 bytes. An exact match here keeps the loop's reads at 6,
        // 20, 34 and 48 inside the string.
        ASSERT_EQ(group.size(), 6 + 14 * count) << program.path;
        std::vector<int> widths;
        for (unsigned image = 0; image < count; ++image)
        {
            const int width = static_cast<unsigned char>(group[6 + 14 * image]);
            widths.push_back(width == 0 ? 256 : width);
        }
        // The order of the entries counts too, not just the set of sizes.
        EXPECT_EQ(widths, (std::vector<int>{16, 32, 48, 256})) << program.path;
    }
}

TEST(ProgramResources, TheWindowIsDpiAwarePerMonitorAndTheCommandLineAsksForUtf8Only)
{
    const std::string window = ResourcesOf(EPROM_WINDOW_PROGRAM).Bytes(RT_MANIFEST, 1);
    EXPECT_NE(window.find(">UTF-8</activeCodePage>"), std::string::npos);
    EXPECT_NE(window.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(window.find(">true/pm</dpiAware>"), std::string::npos);
    EXPECT_NE(window.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);

    const std::string cli = ResourcesOf(EPROM_CLI_PROGRAM).Bytes(RT_MANIFEST, 1);
    // This also proves the manifest was found; the absence checks below would pass on an empty
    // string.
    EXPECT_NE(cli.find(">UTF-8</activeCodePage>"), std::string::npos);
    for (const char* other : {"Common-Controls", "dpiAware", "supportedOS"})
        EXPECT_EQ(cli.find(other), std::string::npos) << other;
}
