// The image library: its table of formats, the Intel HEX and S-record readers and writers, the
// choice of format by extension, raw padding, the checksums and the list of differing bytes.
#include "images/Checksums.h"
#include "images/ImageComparison.h"
#include "images/ImageFormats.h"

#include "support/RandomImage.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A chip of size bytes, FF except where set says.
Bytes Chip(std::size_t size, const std::map<std::size_t, std::uint8_t>& set)
{
    Bytes chip(size, 0xFF);
    for (const auto& [address, byte] : set)
        chip[address] = byte;
    return chip;
}

struct ReadCase
{
    const char* Name;
    const ImageFormat* Format;
    std::string Text;
    std::size_t ChipSize;
    std::map<std::size_t, std::uint8_t> Set; // the bytes other than FF, when the file is good
    const char* Error = nullptr;             // the start of the message, when it is refused
};

class ImageReaderTest : public testing::TestWithParam<ReadCase>
{
};

TEST_P(ImageReaderTest, ReadsTheChipsImageOrRefusesWithTheLine)
{
    const ReadCase& c = GetParam();
    Bytes image{0x42};
    std::string error;
    const bool read = ImageFromFile(*c.Format, c.Text, c.ChipSize, false, image, error);
    if (c.Error == nullptr)
    {
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(image, Chip(c.ChipSize, c.Set));
        return;
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
    EXPECT_EQ(image, Bytes{0x42}) << "a refused file leaves the image as it was";
}

const ImageFormat* const RAW = &RawImageFormat();
const ImageFormat* const HEX = ImageFormatNamed("ihex");
const ImageFormat* const SREC = ImageFormatNamed("srec");

const ReadCase READ_CASES[] = {
    // Intel HEX
    {"HexData", HEX, ":0400000001020304F2\n:00000001FF\n", 2048, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"HexCrLfAndLowerCase",
     HEX,
     ":0400000001020304f2\r\n\r\n:00000001ff\r\n",
     2048,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"HexWithoutLastLineEnd",
     HEX,
     ":0400000001020304F2\n:00000001FF",
     2048,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"HexOnlyAnEndRecord", HEX, ":00000001FF\n", 4096, {}},
    {"HexGapsStayFF",
     HEX,
     ":020002000309F0\n:02001000AABB89\n:00000001FF\n",
     2048,
     {{2, 3}, {3, 9}, {0x10, 0xAA}, {0x11, 0xBB}}},
    {"HexSegmentBase",
     HEX,
     ":020000020010EC\n:02001000AABB89\n:00000001FF\n",
     2048,
     {{0x110, 0xAA}, {0x111, 0xBB}}},
    {"HexLinearBaseAndOffsetWrap",
     HEX,
     ":020000040001F9\n:02FFFF001122CD\n:00000001FF\n",
     0x20000,
     {{0x1FFFF, 0x11}, {0x10000, 0x22}}},
    {"HexStartAddresses", HEX, ":0400000300001234B3\n:04000005000000CD2A\n:00000001FF\n", 2048, {}},
    {"HexOverlapWithTheSameBytes",
     HEX,
     ":020002000309F0\n:020002000309F0\n:00000001FF\n",
     2048,
     {{2, 3}, {3, 9}}},
    {"HexOverlapWithOtherBytes",
     HEX,
     ":020002000309F0\n:020002000304F5\n:00000001FF\n",
     2048,
     {},
     "line 2: data at 0x0003 overlaps"},
    {"HexBeyondTheChip",
     HEX,
     ":0307FE00010203F2\n:00000001FF\n",
     2048,
     {},
     "line 1: data at 0x0800 lies beyond"},
    {"HexBeyondTheChipByItsBase",
     HEX,
     ":020000040001F9\n:0400000001020304F2\n:00000001FF\n",
     32768,
     {},
     "line 2: data at 0x10000 lies beyond"},
    {"HexBadChecksum", HEX, ":0400000001020304F3\n:00000001FF\n", 2048, {}, "line 1: bad checksum"},
    {"HexNotARecord", HEX, "\nhello\n:00000001FF\n", 2048, {}, "line 2: not an Intel HEX record"},
    {"HexOddDigits", HEX, ":0400000001020304F\n", 2048, {}, "line 1: not an Intel HEX record"},
    {"HexCountMismatch", HEX, ":0500000001020304F1\n", 2048, {}, "line 1: the record's length"},
    {"HexUnknownType", HEX, ":00000006FA\n", 2048, {}, "line 1: unknown record type 06"},
    {"HexWrongBaseLength",
     HEX,
     ":0400000001020304F2\n:0100000400FB\n",
     2048,
     {},
     "line 2: a record of type 04"},
    {"HexNoEndRecord", HEX, ":0400000001020304F2\n", 2048, {}, "the file ends without an end record"},
    {"HexRecordAfterTheEnd", HEX, ":00000001FF\n:0400000001020304F2\n", 2048, {}, "line 2: a record after"},
    {"HexEmptyFile", HEX, "", 2048, {}, "the file ends without an end record"},
    // S-records
    {"SrecHeaderDataEnd",
     SREC,
     "S00600004844521B\nS10500100102E7\nS9030000FC\n",
     2048,
     {{0x10, 1}, {0x11, 2}}},
    {"SrecCrLf", SREC, "S00600004844521B\r\nS10500100102E7\r\nS9030000FC\r\n", 2048, {{0x10, 1}, {0x11, 2}}},
    {"SrecOnlyAnEndRecord", SREC, "S9030000FC\n", 2048, {}},
    {"SrecWideAddresses",
     SREC,
     "S2060001000506ED\nS3060000020007F0\nS804000000FB\n",
     2048,
     {{0x100, 5}, {0x101, 6}, {0x200, 7}}},
    {"SrecS7Ends", SREC, "S3060000020007F0\nS70500000000FA\n", 2048, {{0x200, 7}}},
    {"SrecOverlapWithOtherBytes",
     SREC,
     "S10500100102E7\nS10500110309DD\nS9030000FC\n",
     2048,
     {},
     "line 2: data at 0x0011 overlaps"},
    {"SrecCountMatches",
     SREC,
     "S10500100102E7\nS2060001000506ED\nS5030002FA\nS9030000FC\n",
     2048,
     {{0x10, 1}, {0x11, 2}, {0x100, 5}, {0x101, 6}}},
    {"SrecCountWrong",
     SREC,
     "S10500100102E7\nS5030002FA\nS9030000FC\n",
     2048,
     {},
     "line 2: the record count 2 differs"},
    {"SrecS6Count", SREC, "S10500100102E7\nS604000001FA\nS9030000FC\n", 2048, {{0x10, 1}, {0x11, 2}}},
    {"SrecReservedS4", SREC, "S4030000FC\n", 2048, {}, "line 1: S4 is a reserved record type"},
    {"SrecBeyondTheChip",
     SREC,
     "S10507FF0102F1\nS9030000FC\n",
     2048,
     {},
     "line 1: data at 0x0800 lies beyond"},
    {"SrecBadChecksum", SREC, "S10500100102E8\nS9030000FC\n", 2048, {}, "line 1: bad checksum"},
    {"SrecMalformed", SREC, "X10500100102E7\n", 2048, {}, "line 1: not an S-record"},
    {"SrecCountMismatch", SREC, "S10600100102E7\n", 2048, {}, "line 1: the record's length"},
    {"SrecTooShortForItsAddress", SREC, "S3030000FC\n", 2048, {}, "line 1: the record's length"},
    {"SrecNoEndRecord", SREC, "S10500100102E7\n", 2048, {}, "the file ends without an end record"},
};

INSTANTIATE_TEST_SUITE_P(Files, ImageReaderTest, testing::ValuesIn(READ_CASES),
                         [](const testing::TestParamInfo<ReadCase>& info)
                         { return std::string(info.param.Name); });

// What the writers give reads back as the same image, for chips below and above 64 KB.
TEST(ImageWriterTest, RoundTripsEveryFormatAndSize)
{
    for (const ImageFormat& format : ImageFormats())
    {
        for (const std::size_t size : {std::size_t{2048}, std::size_t{32768}, std::size_t{0x20000}})
        {
            const Bytes image = ToBytes(RandomImage(size, static_cast<unsigned>(size)));
            Bytes read;
            std::string error;
            ASSERT_TRUE(ImageFromFile(format, FileFromImage(format, image), size, false, read, error))
                << error;
            EXPECT_TRUE(read == image) << format.Name << " " << size;
        }
    }
}

TEST(ImageWriterTest, WritesSixteenBytesARecordAndTheEndRecord)
{
    Bytes image(32, 0xFF);
    for (std::uint8_t index = 0; index < 16; ++index)
        image[index] = index;
    EXPECT_EQ(FileFromImage(*HEX, image), ":10000000000102030405060708090A0B0C0D0E0F78\n"
                                          ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\n"
                                          ":00000001FF\n");
    EXPECT_EQ(FileFromImage(*SREC, image), "S1130000000102030405060708090A0B0C0D0E0F74\n"
                                           "S1130010FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEC\n"
                                           "S9030000FC\n");
}

// An address record only where the upper address changes; S2 and S8 above 64 KB only.
TEST(ImageWriterTest, WidensAddressesOnlyAbove64KB)
{
    const std::string small = FileFromImage(*HEX, Bytes(32768, 0));
    EXPECT_EQ(small.find(":02000004"), std::string::npos);
    const std::string large = FileFromImage(*HEX, Bytes(0x20000, 0));
    EXPECT_EQ(large.find(":02000004"), large.find(":020000040001F9\n"));
    EXPECT_EQ(large.find(":02000004", large.find(":02000004") + 1), std::string::npos);

    const std::string srecSmall = FileFromImage(*SREC, Bytes(32768, 0));
    EXPECT_EQ(srecSmall.find("S2"), std::string::npos);
    EXPECT_EQ(srecSmall.substr(srecSmall.size() - 11), "S9030000FC\n");
    const std::string srecLarge = FileFromImage(*SREC, Bytes(0x20000, 0));
    EXPECT_EQ(srecLarge.find("S1"), std::string::npos);
    EXPECT_EQ(srecLarge.substr(srecLarge.size() - 13), "S804000000FB\n");
}

TEST(ImageFormatTest, RawIsPaddedOnlyWhenAskedAndOnlyWhenShorter)
{
    Bytes image;
    std::string error;
    ASSERT_TRUE(ImageFromFile(*RAW, "\x01\x02", 4, true, image, error));
    EXPECT_EQ(image, (Bytes{1, 2, 0xFF, 0xFF}));
    ASSERT_TRUE(ImageFromFile(*RAW, "\x01\x02", 4, false, image, error));
    EXPECT_EQ(image, (Bytes{1, 2}));
    ASSERT_TRUE(ImageFromFile(*RAW, "\x01\x02\x03", 2, true, image, error));
    EXPECT_EQ(image, (Bytes{1, 2, 3})) << "a larger file is the dialog's to refuse";
}

TEST(ImageFormatTest, TheExtensionChoosesTheFormat)
{
    const std::pair<const char*, const ImageFormat*> cases[] = {
        {"rom.hex", HEX},  {"ROM.HEX", HEX},  {"a/b.ihx", HEX},     {"rom.ihex", HEX},  {"rom.s19", SREC},
        {"rom.S28", SREC}, {"rom.s37", SREC}, {"rom.srec", SREC},   {"rom.mot", SREC},  {"rom.bin", RAW},
        {"hex", RAW},      {".hex", RAW},     {"rom.hex.bin", RAW}, {"hex.d/rom", RAW},
    };
    for (const auto& [path, format] : cases)
        EXPECT_EQ(&ImageFormatOfPath(path), format) << path;
    EXPECT_EQ(ImageFormatNamed("raw"), RAW);
    EXPECT_EQ(ImageFormatNamed("ihex")->Name, "ihex");
    EXPECT_EQ(ImageFormatNamed("HEX"), nullptr);
}

// The check values of the standard CRC-32 (as zlib computes it) and of the byte sum.
TEST(ChecksumTest, GivesTheStandardCheckValues)
{
    EXPECT_EQ(Crc32(ToBytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32({}), 0u);
    EXPECT_EQ(Sum16(ToBytes("123456789")), 0x01DD);
    EXPECT_EQ(ChecksumLine(Bytes(2048, 0xFF)), "CRC-32 3F55D17F, sum-16 F800");
    EXPECT_EQ(Sum16(Bytes(32768, 0xFF)), static_cast<std::uint16_t>(32768 * 255 % 65536));
}

TEST(ImageComparisonTest, ListsTheFirstDifferencesThenHowManyMore)
{
    Bytes file(2048, 0x00);
    Bytes chip = file;
    chip[0x005] = 0x12;
    chip[0x7FF] = 0xAB;
    EXPECT_EQ(DifferenceLines(file, chip, 16),
              (std::vector<std::string>{"005: file 00, chip 12", "7FF: file 00, chip AB"}));
    EXPECT_EQ(DifferenceLines(file, chip, 1),
              (std::vector<std::string>{"005: file 00, chip 12", "... and 1 more"}));
    EXPECT_EQ(DifferenceLines(file, chip, 0), (std::vector<std::string>{"... and 2 more"}));
    EXPECT_TRUE(DifferenceLines(file, file, 16).empty());

    Bytes large(32768, 0x00);
    Bytes other = large;
    other[0x7FFF] = 1;
    EXPECT_EQ(DifferenceLines(large, other, 16), (std::vector<std::string>{"7FFF: file 00, chip 01"}));
}
} // namespace
