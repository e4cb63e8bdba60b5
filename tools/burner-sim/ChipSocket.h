#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One socket of the burner with the chip in it. The chip is as large as the type of the frame
// that addresses it says; the cells it has are those of the image file, and cells beyond the file
// read as FF, an erased cell. Image bytes beyond the chip stay as they are. With an image file,
// every change is written back to it at once, so that a later run finds the chip as it was left.
class ChipSocket
{
public:
    static constexpr std::size_t MAX_IMAGE_SIZE = 1024 * 1024;

    ChipSocket(std::string name, std::string imagePath);

    const std::string& Name() const { return m_Name; }
    const std::string& ImagePath() const { return m_ImagePath; }

    // Reads the image file; a missing file is a blank chip, created at the first change.
    bool Load(std::string& error);

    std::vector<std::uint8_t> Read(unsigned offset, unsigned length) const;
    bool IsBlank(unsigned size) const;

    // Programs a block and tells whether every cell now holds its byte. A UV EPROM cell can only
    // lose 1 bits (it keeps old & new); an EEPROM cell takes any byte, the write erases it first.
    bool Program(unsigned offset, std::span<const std::uint8_t> data, bool eeprom);
    void Erase(unsigned size);

    // Replaces the image file atomically (a new file beside it, renamed over it).
    bool Save(std::string& error) const;

private:
    void Reach(std::size_t end);

    std::string m_Name;
    std::string m_ImagePath;
    std::vector<std::uint8_t> m_Cells;
};
