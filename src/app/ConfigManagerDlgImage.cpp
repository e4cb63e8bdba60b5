// The image file of an action in the window: raw bytes, Intel HEX or S-records by the file's name,
// a raw image smaller than the chip taken for the lowest addresses when the user says so. The
// dialog without its window reads and saves raw images of the chip's size only: its front end
// converts any other file for it.

#include "app/ConfigManagerDlg.h"
#include "images/ImageFormats.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* SIZE_MESSAGE = "The specified file must have the same size as the Eprom. (%u Bytes)";
constexpr const char* SHORT_IMAGE_QUESTION =
    "The file holds %u bytes, the EPROM %u. Use it for the lowest addresses, the rest FF?";
// A record file this many times the chip's size describes no EPROM of that size (a line of one data
// byte is 15 characters long); it is refused before more of it is read.
constexpr std::size_t MAX_RECORD_FILE_FACTOR = 64;
constexpr BYTE ERASED = 0xFF;
} // namespace

const ImageFormat& CConfigManagerDlg::DataFileFormat() const
{
    return m_WindowAdditions ? ImageFormatOfPath(DataFile().Str()) : RawImageFormat();
}

bool CConfigManagerDlg::CheckImageSize()
{
    m_ImageBytes = static_cast<DWORD>(m_EpromSize);
    if (&DataFileFormat() != &RawImageFormat())
        return true;
    const DWORD size = g_System.GetFileSize(DataFile());
    if (size == m_ImageBytes)
        return true;
    // An empty file would burn as a blank chip and compare equal with one.
    if (m_WindowAdditions && size > 0 && size < m_ImageBytes)
    {
        CString question;
        question.Format(SHORT_IMAGE_QUESTION, static_cast<unsigned>(size),
                        static_cast<unsigned>(m_ImageBytes));
        if (AskYesOrNo(question))
        {
            m_ImageBytes = size;
            return true;
        }
    }
    m_Message.Format(SIZE_MESSAGE, static_cast<unsigned>(m_EpromSize));
    Refuse(m_Message, &m_EditFile);
    return false;
}

bool CConfigManagerDlg::ReadImage()
{
    const ImageFormat& format = DataFileFormat();
    const bool raw = &format == &RawImageFormat();
    const std::size_t limit = raw ? m_ImageBytes : m_EpromSize * MAX_RECORD_FILE_FACTOR;
    std::string content(limit + 1, '\0');
    DWORD count = static_cast<DWORD>(content.size());
    g_System.ReadFile(m_hFile, content.data(), &count);
    content.resize(count);
    if (raw)
    {
        if (count < m_ImageBytes)
        {
            Refuse("Error reading the specified file.", &m_EditFile);
            return false;
        }
        std::memcpy(m_FileData, content.data(), m_ImageBytes);
        std::fill(m_FileData + m_ImageBytes, m_FileData + m_EpromSize, ERASED);
        return true;
    }
    std::vector<std::uint8_t> image;
    std::string problem;
    if (content.size() > limit)
        problem = "more than " + std::to_string(limit) + " bytes, no image of an EPROM";
    RecordPlacement chip;
    chip.ChipSize = static_cast<std::size_t>(m_EpromSize);
    if (problem.empty() && ImageFromFile(format, content, chip, false, image, problem))
    {
        std::copy(image.begin(), image.end(), m_FileData);
        return true;
    }
    Refuse(DataFile() + ": " + problem.c_str(), &m_EditFile);
    return false;
}

bool CConfigManagerDlg::WriteImage()
{
    const ImageFormat& format = DataFileFormat();
    const std::span<const std::uint8_t> chip(m_EpromData, static_cast<std::size_t>(m_EpromSize));
    const bool raw = &format == &RawImageFormat();
    const std::string content = raw ? std::string() : FileFromImage(format, chip, 0, DataFile().Str());
    const void* bytes = raw ? static_cast<const void*>(m_EpromData) : content.data();
    const DWORD size = raw ? static_cast<DWORD>(m_EpromSize) : static_cast<DWORD>(content.size());
    DWORD written = size;
    g_System.WriteFile(m_Save.Handle(), bytes, &written);
    return written == size;
}
