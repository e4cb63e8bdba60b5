#include "programs/DialogImage.h"

#include "support/FileReplacement.h"
#include "system/c_System.h"

namespace
{
constexpr const char* STANDARD_STREAM = "-";
constexpr const char* STAGED_NAME = "image.bin";
// A record file this large describes no EPROM.
constexpr std::size_t MAX_RECORD_FILE_SIZE = 64u << 20;

std::string ProgramError(const std::string& text)
{
    return "eprom-burner-cli: " + text;
}
} // namespace

bool DialogImage::PrepareRead(const std::string& source, const ImageFormat& format, std::size_t chipSize,
                              bool pad, std::string& dialogFile, std::string& error)
{
    const bool fromInput = source == STANDARD_STREAM;
    const std::string name = fromInput ? "standard input" : source;
    // A raw image larger than the chip is the dialog's to refuse: one byte more tells it so.
    const bool raw = &format == &RawImageFormat();
    const std::size_t limit = raw ? chipSize : MAX_RECORD_FILE_SIZE;
    std::string content;
    dialogFile = source;
    if (!ReadWholeFile(source, limit, content))
    {
        if (!fromInput)
            return true;
        error = ProgramError("standard input cannot be read");
        return false;
    }
    if (raw && content.size() > limit && !fromInput)
        return true;
    if (!raw && content.size() > limit)
    {
        error = ProgramError(name + ": more than " + std::to_string(limit) + " bytes, no image of an EPROM");
        return false;
    }
    std::string problem;
    if (!ImageFromFile(format, content, chipSize, pad, m_FileImage, problem))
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

bool DialogImage::PrepareSave(const std::string& target, const ImageFormat& format,
                              std::span<const CString> kept, std::string& dialogFile, std::string& error)
{
    const bool toOutput = target == STANDARD_STREAM;
    dialogFile = target;
    if (!toOutput && &format == &RawImageFormat())
        return true;
    // The dialog checks the file it saves, which is the staged one now: whether the save may replace
    // the user's file (never one of the program's own) is asked here, before the action starts; the
    // text file writer asks the file's own rules again when it replaces it.
    if (!toOutput && GetReplacementRefusal(target.c_str(), kept) != ERROR_SUCCESS)
    {
        error = "Error: The specified file could not be opened.";
        return false;
    }
    if (!Stage(dialogFile, error))
        return false;
    m_SaveTarget = target;
    m_SaveFormat = &format;
    return true;
}

bool DialogImage::DeliverSave(std::span<const std::uint8_t> chip, std::string& error) const
{
    if (m_SaveTarget.empty())
        return true;
    // A record file is text: it replaces the user's file as the settings file is replaced, beside
    // it under a name of this process's own and through a link, so a failed write keeps the old one.
    const std::string content = FileFromImage(*m_SaveFormat, chip);
    if (m_SaveTarget == STANDARD_STREAM ? WriteStandardOutput(content)
                                        : g_System.WriteTextFile(m_SaveTarget.c_str(), content.c_str()))
        return true;
    error = "Error: Error writing the specified file.";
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
