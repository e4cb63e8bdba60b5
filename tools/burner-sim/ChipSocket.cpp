/*
 * Holds a chip's contents in memory, backed by an optional image file. The cells reach only as far
 * as the image or the last change did, and whatever lies beyond counts as erased, 0xFF. Changes
 * stay in memory until Save() is called, which replaces the image as a whole. Without an image
 * path, loading gives a blank chip and saving succeeds without writing.
 */
#include "ChipSocket.h"

#include "platform/termios/UniqueDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr std::uint8_t ERASED = 0xFF;

std::string ErrnoText(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// Goes on after a partial write; a write of 0 bytes counts as failure, as it would otherwise loop
// for ever.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The file from mkstemp() is private to its owner, so the image's own mode is carried over, or
// 0644 for a new image.
mode_t ModeFor(const std::string& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) == 0)
    {
        return status.st_mode & 07777;
    }
    return 0644;
}
} // namespace

ChipSocket::ChipSocket(std::string name, std::string imagePath)
    : m_Name(std::move(name)), m_ImagePath(std::move(imagePath))
{
}

bool ChipSocket::Load(std::string& error)
{
    m_Cells.clear();
    if (m_ImagePath.empty())
    {
        return true;
    }
    // Non-blocking, so that a FIFO cannot hold the burner in open() before it is refused.
    const UniqueDescriptor image(::open(m_ImagePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!image.IsValid())
    {
        // A missing image is a blank chip; the first Save() creates it.
        if (errno == ENOENT)
        {
            return true;
        }
        error = ErrnoText("cannot open", m_ImagePath);
        return false;
    }
    struct stat status
    {
    };
    if (::fstat(image.Get(), &status) != 0 || !S_ISREG(status.st_mode))
    {
        error = m_ImagePath + " is not a regular file, not an EPROM image";
        return false;
    }
    // One byte more than allowed, so that too large a file shows itself without being read to its
    // end.
    std::vector<std::uint8_t> cells(MAX_IMAGE_SIZE + 1);
    std::size_t filled = 0;
    while (filled < cells.size())
    {
        const ssize_t got = ::read(image.Get(), cells.data() + filled, cells.size() - filled);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            error = ErrnoText("cannot read", m_ImagePath);
            return false;
        }
        if (got == 0)
        {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > MAX_IMAGE_SIZE)
    {
        error =
            m_ImagePath + " is larger than " + std::to_string(MAX_IMAGE_SIZE) + " bytes, not an EPROM image";
        return false;
    }
    cells.resize(filled);
    m_Cells = std::move(cells);
    return true;
}

std::vector<std::uint8_t> ChipSocket::Read(unsigned offset, unsigned length) const
{
    // Starts out erased, then takes the cells there are: with 100 cells, 20 bytes from offset 90
    // are 10 cells and 10 times 0xFF.
    std::vector<std::uint8_t> block(length, ERASED);
    for (unsigned i = 0; i < length && offset + i < m_Cells.size(); ++i)
    {
        block[i] = m_Cells[offset + i];
    }
    return block;
}

bool ChipSocket::IsBlank(unsigned size) const
{
    const auto end = m_Cells.begin() + std::min<std::size_t>(size, m_Cells.size());
    return std::all_of(m_Cells.begin(), end, [](std::uint8_t cell) { return cell == ERASED; });
}

bool ChipSocket::Program(unsigned offset, std::span<const std::uint8_t> data, bool eeprom)
{
    Reach(offset + data.size());
    bool complete = true;
    for (std::size_t i = 0; i < data.size(); ++i)
    {
        std::uint8_t& cell = m_Cells[offset + i];
        // Without an erase, an EPROM's bits can only go from 1 to 0: 0xFF takes 0x3C, but 0xF0
        // burned with 0x0F becomes 0x00 and the burn is incomplete.
        cell = eeprom ? data[i] : static_cast<std::uint8_t>(cell & data[i]);
        complete = complete && cell == data[i];
    }
    return complete;
}

void ChipSocket::Erase(unsigned size)
{
    Reach(size);
    // Cells beyond the given size keep their contents.
    std::fill_n(m_Cells.begin(), size, ERASED);
}

bool ChipSocket::Save(std::string& error) const
{
    if (m_ImagePath.empty())
    {
        return true;
    }
    // Made in the image's own directory, because rename() cannot cross file systems.
    std::string temporary = m_ImagePath + ".XXXXXX";
    UniqueDescriptor file(::mkstemp(temporary.data()));
    if (!file.IsValid())
    {
        error = ErrnoText("cannot create a file beside", m_ImagePath);
        return false;
    }
    // The data are synced before the rename, so the image's name never stands for a half-written
    // file.
    const bool written = ::fchmod(file.Get(), ModeFor(m_ImagePath)) == 0 &&
                         WriteAll(file.Get(), m_Cells.data(), m_Cells.size()) && ::fsync(file.Get()) == 0;
    const bool closed = file.Close();
    if (!written || !closed || ::rename(temporary.c_str(), m_ImagePath.c_str()) != 0)
    {
        error = ErrnoText("cannot write", m_ImagePath);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void ChipSocket::Reach(std::size_t end)
{
    // Only ever grows, so an image larger than the chip in use keeps its tail.
    if (m_Cells.size() < end)
    {
        m_Cells.resize(end, ERASED);
    }
}
