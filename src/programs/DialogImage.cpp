#include "programs/DialogImage.h"

#include "support/FileReplacement.h"
#include "system/c_System.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace
{
constexpr const char* STANDARD_STREAM = "-";
constexpr const char* STAGED_NAME = "image.bin";
// A record file this many times the chip's size describes no EPROM of that size (a line of one data
// byte is 15 characters long); it is refused before more of it is read.
constexpr std::size_t MAX_RECORD_FILE_FACTOR = 64;

std::string ProgramError(const std::string& text)
{
    return "eprom-burner-cli: " + text;
}

std::string TooLarge(const std::string& name, std::size_t limit)
{
    return ProgramError(name + ": more than " + std::to_string(limit) + " bytes, no image of an EPROM");
}

// The most that a record file of the image placement describes may hold.
std::size_t RecordFileLimit(const RecordPlacement& placement)
{
    return placement.Size() * MAX_RECORD_FILE_FACTOR;
}
} // namespace

bool DialogImage::PrepareRead(const std::string& source, const ImageFormat& format, std::size_t chipSize,
                              const ImageLayout& layout, std::string& dialogFile, std::string& error)
{
    const bool fromInput = source == STANDARD_STREAM;
    const std::string name = fromInput ? "standard input" : source;
    // A raw image of the chip larger than the chip is the dialog's to refuse: one byte more tells it
    // so. A byte lane's image is not the dialog's to see.
    const bool rawImage = &format == &RawImageFormat();
    const bool raw = rawImage && layout.Lane == ByteLane::Whole;
    const std::size_t limit = raw ? chipSize : RecordFileLimit(PlacementOf(chipSize, layout));
    std::string content;
    dialogFile = source;
    // A terminal gives nothing until the user types: the user is told what the program waits for.
    if (fromInput && isatty(STDIN_FILENO))
        std::fputs("eprom-burner-cli: reading the image from standard input…\n", stderr);
    if (!ReadWholeFile(source, limit, m_Stop, content))
    {
        if (!fromInput)
            return true;
        if (!m_Stop.IsSet())
            error = ProgramError("standard input cannot be read");
        return false;
    }
    if (raw && content.size() > limit && !fromInput)
        return true;
    if (!raw && content.size() > limit)
    {
        error = TooLarge(name, limit);
        return false;
    }
    // Padded, an empty image would burn as a blank chip and compare equal with one.
    if (rawImage && layout.Pad && content.empty())
    {
        error = ProgramError(name + ": The file is empty.");
        return false;
    }
    std::string problem;
    if (!ChipImageFromFile(format, content, chipSize, layout, m_FileImage, problem))
    {
        error = ProgramError(name + ": " + problem);
        return false;
    }
    const bool asItIs = raw && m_FileImage.size() == content.size();
    if (asItIs && !fromInput)
        return true;
    const std::string_view bytes(reinterpret_cast<const char*>(m_FileImage.data()), m_FileImage.size());
    if (!Stage(dialogFile, error))
        return false;
    if (WriteNewFile(dialogFile, bytes, problem))
        return true;
    error = ProgramError(problem);
    return false;
}

bool DialogImage::PrepareSave(const std::string& target, const ImageFormat& format, std::size_t chipSize,
                              const ImageLayout& layout, std::span<const CString> kept,
                              std::string& dialogFile, std::string& error)
{
    const bool toOutput = target == STANDARD_STREAM;
    dialogFile = target;
    if (!toOutput && &format == &RawImageFormat() && layout.Lane == ByteLane::Whole)
        return true;
    // The dialog checks the file it saves, which is the staged one now: whether the save may replace
    // the user's file (never one of the program's own) is asked here, before the action starts; the
    // file writer asks the file's own rules again when it replaces it.
    if (!toOutput && GetReplacementRefusal(target.c_str(), kept) != ERROR_SUCCESS)
    {
        error = "Error: The specified file could not be opened.";
        return false;
    }
    m_SaveTarget = target;
    m_SaveFormat = &format;
    m_SaveLayout = layout;
    if (layout.Lane != ByteLane::Whole && !ReadLaneImage(chipSize, error))
        return false;
    return Stage(dialogFile, error);
}

bool DialogImage::DeliverSave(std::span<const std::uint8_t> chip, std::string& error) const
{
    if (m_SaveTarget.empty())
        return true;
    std::vector<std::uint8_t> laneImage;
    if (m_SaveLayout.Lane != ByteLane::Whole)
    {
        laneImage = m_LaneImage;
        PutLane(laneImage, m_SaveLayout.Lane, chip);
        chip = laneImage;
    }
    // The file replaces the user's file as the settings file is replaced, beside it under a name of
    // this process's own and through a link, so a failed write keeps the old one.
    const bool toOutput = m_SaveTarget == STANDARD_STREAM;
    const std::string content =
        FileFromImage(*m_SaveFormat, chip, m_SaveLayout.Offset, toOutput ? std::string() : m_SaveTarget);
    const bool written = toOutput ? WriteStandardOutput(content)
                         : m_SaveFormat == &RawImageFormat()
                             ? g_System.WriteBinaryFile(m_SaveTarget.c_str(), content.data(),
                                                        static_cast<DWORD>(content.size()))
                             : g_System.WriteTextFile(m_SaveTarget.c_str(), content.c_str());
    if (written)
        return true;
    error = "Error: Error writing the specified file.";
    return false;
}

// The other lane comes from the user's file where there is one, and is the fill byte where not.
bool DialogImage::ReadLaneImage(std::size_t chipSize, std::string& error)
{
    std::error_code missing;
    const bool exists = m_SaveTarget != STANDARD_STREAM && std::filesystem::exists(m_SaveTarget, missing);
    const std::size_t limit = RecordFileLimit(PlacementOf(chipSize, m_SaveLayout));
    std::string content;
    if (exists && !ReadWholeFile(m_SaveTarget, limit, m_Stop, content))
    {
        if (!m_Stop.IsSet())
            error = ProgramError(m_SaveTarget + ": cannot be read for the other byte lane");
        return false;
    }
    if (content.size() > limit)
    {
        error = TooLarge(m_SaveTarget, limit);
        return false;
    }
    std::string problem;
    if (LaneImageForSave(*m_SaveFormat, exists ? &content : nullptr, chipSize, m_SaveLayout, m_LaneImage,
                         problem))
        return true;
    error = ProgramError(m_SaveTarget + ": " + problem);
    return false;
}

bool DialogImage::Stage(std::string& dialogFile, std::string& error)
{
    std::string problem;
    if (m_Staging.FilePath(STAGED_NAME, dialogFile, problem))
        return true;
    error = ProgramError(problem);
    return false;
}
