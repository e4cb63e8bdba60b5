// The image library: its table of formats, the Intel HEX and S-record readers and writers, the
// choice of format by extension, raw padding, offsets, fill bytes and byte lanes, the checksums and the list
// of differing bytes.
#include "images/Checksums.h"
#include "images/ImageComparison.h"
#include "images/ImageFormats.h"
#include "images/ImageLayout.h"

#include "support/RandomImage.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Each char is converted to an unsigned byte, so a character above 0x7F arrives as the same bit
// pattern.
Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A chip of size bytes, fill except where set says.
Bytes Chip(std::size_t size, const std::map<std::size_t, std::uint8_t>& set, std::uint8_t fill = 0xFF)
{
    Bytes chip(size, fill);
    // The write is unchecked, so the addresses in set must lie below size; they count from the
    // start of the chip, not from the file's offset.
    for (const auto& [address, byte] : set)
        chip[address] = byte;
    return chip;
}

// One file text and what reading it must give. The trailing members have defaults, so a good file
// at offset 0 stops after Set, and a refused one gives an empty Set and a message.
struct ReadCase
{
    // Becomes part of the googletest name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* Name;
    const ImageFormat* Format;
    std::string Text;
    std::size_t ChipSize;
    // Keys are chip addresses, after the offset is taken off: with Offset 0x1000, a record at
    // 0x1000 shows up here as key 0.
    std::map<std::size_t, std::uint8_t> Set; // the bytes other than the fill, when the file is good
    const char* Error = nullptr;             // the start of the message, when it is refused
    std::uint64_t Offset = 0;
    std::uint8_t Fill = 0xFF;
};

class ImageReaderTest : public testing::TestWithParam<ReadCase>
{
};

TEST_P(ImageReaderTest, ReadsTheChipsImageOrRefusesWithTheLine)
{
    const ReadCase& c = GetParam();
    // A marker that no expected image equals, so the refused cases can tell an untouched image
    // from one that was cleared or partly filled.
    Bytes image{0x42};
    std::string error;
    // The false turns raw padding off; these cases are record files, whose gaps take the fill byte
    // without it.
    const bool read =
        ImageFromFile(*c.Format, c.Text, {c.ChipSize, 1, c.Offset, c.Fill}, false, image, error);
    if (c.Error == nullptr)
    {
        // ASSERT rather than EXPECT: after a failed read the comparison would only report the
        // marker byte as a second failure.
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(image, Chip(c.ChipSize, c.Set, c.Fill));
        return;
    }
    EXPECT_FALSE(read);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The cases can thus leave out the end of a message.
    EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
    EXPECT_EQ(image, Bytes{0x42}) << "a refused file leaves the image as it was";
}

// These three stand above READ_CASES because globals in one source file are initialised from top
// to bottom, and the table copies the pointers. They are also compared by address with the entries
// of ImageFormats(), so the library must hand out the same objects each time.
const ImageFormat* const RAW = &RawImageFormat();
const ImageFormat* const HEX = ImageFormatNamed("ihex");
const ImageFormat* const SREC = ImageFormatNamed("srec");

// A HEX checksum makes the record's bytes sum to 0: 04+01+02+03+04 is 0E, so F2. An S-record's is
// the complement of the sum: 05+10+01+02 is 18, so E7. Keep it right in cases aimed at another
// error; HexCountMismatch has a valid F1, so only its length is wrong. Segment base 0010 is
// shifted by 4 bits, so 0x100 + 0x10 gives 0x110. Under linear base 0001, the byte after FFFF
// wraps to 0x10000, not 0x20000. A record that runs out of the chip is reported at its first byte
// outside: 07FE with three bytes names 0x0800.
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
    // A 2716 mapped at 0x1000: its first and last byte, the bytes either side of it.
    {"HexOffsetFirstBytes",
     HEX,
     ":0410000001020304E2\n:00000001FF\n",
     2048,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
     nullptr,
     0x1000},
    {"HexOffsetLastByte", HEX, ":0117FF00AA3F\n:00000001FF\n", 2048, {{0x7FF, 0xAA}}, nullptr, 0x1000},
    {"HexBelowTheOffset",
     HEX,
     ":0410000001020304E2\n:010FFF00AA47\n:00000001FF\n",
     2048,
     {},
     "line 2: data at 0x0FFF lies below the offset 0x1000",
     0x1000},
    {"HexBeyondTheOffsetChip",
     HEX,
     ":01180000AA3D\n:00000001FF\n",
     2048,
     {},
     "line 1: data at 0x1800 lies beyond the chip's 2048 bytes from 0x1000",
     0x1000},
    {"HexGapsTakeTheFillByte",
     HEX,
     ":020002000309F0\n:00000001FF\n",
     2048,
     {{2, 3}, {3, 9}},
     nullptr,
     0,
     0x00},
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
    // A count as the last record ends a file as well; a file cut off behind it does not end.
    {"SrecEndsWithItsCount",
     SREC,
     "S00600004844521B\nS10500100102E7\nS5030001FB\n",
     2048,
     {{0x10, 1}, {0x11, 2}}},
    {"SrecEndsWithAnS6Count", SREC, "S10500100102E7\nS604000001FA\n", 2048, {{0x10, 1}, {0x11, 2}}},
    {"SrecCutOffBehindItsCount",
     SREC,
     "S10500100102E7\nS5030001FB\nS10500200102D7\n",
     2048,
     {},
     "the file ends without an end record"},
    {"SrecEndsWithAWrongCount", SREC, "S10500100102E7\nS5030002FA\n", 2048, {}, "line 2: the record count 2"},
    {"SrecOffsetAbove64KB",
     SREC,
     "S2060100000506ED\nS804000000FB\n",
     2048,
     {{0, 5}, {1, 6}},
     nullptr,
     0x10000},
    {"SrecBelowTheOffset",
     SREC,
     "S1040FFFAA43\nS9030000FC\n",
     2048,
     {},
     "line 1: data at 0x0FFF lies below the offset 0x1000",
     0x1000},
    {"SrecGapsTakeTheFillByte",
     SREC,
     "S10510000102E7\nS9030000FC\n",
     2048,
     {{0, 1}, {1, 2}},
     nullptr,
     0x1000,
     0x00},
};

// The lambda names each instance after its case, as in Files/ImageReaderTest.…/HexData; without it
// googletest would number them, and the numbers would shift with each inserted case.
INSTANTIATE_TEST_SUITE_P(Files, ImageReaderTest, testing::ValuesIn(READ_CASES),
                         [](const testing::TestParamInfo<ReadCase>& info)
                         { return std::string(info.param.Name); });

// What the writers give reads back as the same image, for chips below and above 64 KB, at
// offsets that put records across a 64 KB boundary and above it.
TEST(ImageWriterTest, RoundTripsEveryFormatSizeAndOffset)
{
    for (const ImageFormat& format : ImageFormats())
    {
        for (const std::size_t size : {std::size_t{2048}, std::size_t{32768}, std::size_t{0x20000}})
        {
            // From 0xFFF8 only 8 bytes remain before the 64 KB boundary, fewer than a full record.
            // 0x123456 is not a multiple of 16. 0xFFFE0000 plus the largest size, 0x20000, is
            // exactly 4 GB, the highest end that record addresses allow, so neither can grow
            // without the other shrinking.
            for (const std::uint64_t offset : {0ull, 0xFFF8ull, 0x123456ull, 0xFFFE0000ull})
            {
                // A raw file carries no addresses, so it is written and read at 0. The loop's
                // offset still enters the seed below, which gives raw a new image on each pass.
                const std::uint64_t writtenOffset = &format == RAW ? 0 : offset;
                // The cast drops the upper bits: 0xFFFE0000 + 0x20000 becomes seed 0 where
                // unsigned has 32 bits. That does no harm, as the value only has to be repeatable.
                const Bytes image = ToBytes(RandomImage(size, static_cast<unsigned>(size + offset)));
                Bytes read;
                std::string error;
                // The reader gets the same offset as the writer; otherwise the data would land
                // outside the chip and be refused. The fill is left at its default, since the
                // written file has no gaps.
                ASSERT_TRUE(ImageFromFile(format, FileFromImage(format, image, writtenOffset),
                                          {size, 1, writtenOffset}, false, read, error))
                    << error;
                EXPECT_TRUE(read == image) << format.Name << " " << size << " " << offset;
            }
        }
    }
}

TEST(ImageWriterTest, WritesSixteenBytesARecordAndTheEndRecord)
{
    // The second half stays 0xFF to show that the writers do not skip blank bytes: it gets a full
    // record of its own.
    Bytes image(32, 0xFF);
    for (std::uint8_t index = 0; index < 16; ++index)
        image[index] = index;
    // The first checksum: 10 plus the sum of 00 to 0F, which is 78, gives 88, and 100 - 88 is 78.
    EXPECT_EQ(FileFromImage(*HEX, image), ":10000000000102030405060708090A0B0C0D0E0F78\n"
                                          ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\n"
                                          ":00000001FF\n");
    // The length 13 is 19 bytes: 2 of address, 16 of data and the checksum. Without a path the
    // header holds the letters HDR (48 44 52), and the S5 record counts the two data records but
    // not the header.
    EXPECT_EQ(FileFromImage(*SREC, image), "S00600004844521B\n"
                                           "S1130000000102030405060708090A0B0C0D0E0F74\n"
                                           "S1130010FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEC\n"
                                           "S5030002FA\n"
                                           "S9030000FC\n");
}

// An address record only where the upper address changes, and no record across it.
TEST(ImageWriterTest, IntelHexRecordsStopAt64KBBoundaries)
{
    Bytes image(20);
    for (std::uint8_t index = 0; index < image.size(); ++index)
        image[index] = index;
    // From 0x1FFF8 there are 8 bytes up to 0x20000, so the first record is cut to 08 and the other
    // 12 bytes (0C) follow at address 0000 under the new upper address 0002.
    EXPECT_EQ(FileFromImage(*HEX, image, 0x1FFF8), ":020000040001F9\n"
                                                   ":08FFF8000001020304050607E5\n"
                                                   ":020000040002F8\n"
                                                   ":0C00000008090A0B0C0D0E0F1011121352\n"
                                                   ":00000001FF\n");
    // The last byte is at 0x7FFF, and a HEX file starts with an upper address of 0, so no address
    // record is due.
    const std::string small = FileFromImage(*HEX, Bytes(32768, 0));
    EXPECT_EQ(small.find(":02000004"), std::string::npos);
    // Two blocks of 64 KB starting at 0: the first needs no address record, the second begins at
    // 0x10000 and needs the one for 0001.
    const std::string large = FileFromImage(*HEX, Bytes(0x20000, 0));
    EXPECT_EQ(large.find(":02000004"), large.find(":020000040001F9\n"));
    EXPECT_EQ(large.find(":02000004", large.find(":02000004") + 1), std::string::npos);
}

// One image to write under a given path, and the parts of the file that depend on its name, size
// and offset.
struct SRecordFileCase
{
    const char* Path;
    std::size_t Size;
    std::uint64_t Offset;
    // Without its line end, as it is compared with the text before the first newline.
    const char* Header; // the S0 record
    // The least width that satisfies both the name and the last address. It also settles the
    // termination record: S9 goes with S1, S8 with S2 and S7 with S3.
    char DataType;      // '1', '2' or '3'
    // With its line ends, because its length is used to cut the data records out of the file.
    const char* Ending; // the count and termination records
};

// S0 holds the file's name, the data records are as wide as the name asks or the last address
// needs, and the count and the termination record follow them.
TEST(ImageWriterTest, SRecordFilesHaveTheirHeaderWidthCountAndTermination)
{
    // The extension sets a minimum width that the addresses can raise: rom.s19 at 0xFFF0 ends at
    // 0x1000F and needs S2, rom.s28 at 0xFFFFF0 ends at 0x100000F and needs S3. 0x20000 bytes make
    // 0x2000 records, which fit an S5 count; 0x100010 bytes make 0x10001, too many for 16 bits,
    // hence S6. Only the last part of the path goes into S0. The name with 23 letters and a
    // two-byte character would take 25 bytes, so the whole character is dropped: length 1A is 2 +
    // 23 + 1.
    const SRecordFileCase cases[] = {
        {"", 32, 0, "S00600004844521B", '1', "S5030002FA\nS9030000FC\n"},
        {"/roms/rom.s19", 32, 0, "S00A0000726F6D2E7331399C", '1', "S5030002FA\nS9030000FC\n"},
        {"rom.s28", 32, 0, "S00A0000726F6D2E7332389C", '2', "S5030002FA\nS804000000FB\n"},
        {"rom.S37", 32, 0, "S00A0000726F6D2E533337BC", '3', "S5030002FA\nS70500000000FA\n"},
        {"rom.s19", 32, 0xFFF0, "S00A0000726F6D2E7331399C", '2', "S5030002FA\nS804000000FB\n"},
        {"rom.s28", 32, 0xFFFFF0, "S00A0000726F6D2E7332389C", '3', "S5030002FA\nS70500000000FA\n"},
        {"rom.srec", 0x20000, 0, "S00B0000726F6D2E73726563CB", '2', "S5032000DC\nS804000000FB\n"},
        {"rom.srec", 0x100010, 0, "S00B0000726F6D2E73726563CB", '2', "S604010001F9\nS804000000FB\n"},
        // At most 24 bytes of the name, and no UTF-8 character cut in two.
        {"a-name-longer-than-the-header.s19", 32, 0,
         "S01B0000612D6E616D652D6C6F6E6765722D7468616E2D7468652D6826", '1', "S5030002FA\nS9030000FC\n"},
        {"twenty-three-characters\xC3\xA4.s19", 32, 0,
         "S01A00007477656E74792D74687265652D63686172616374657273A8", '1', "S5030002FA\nS9030000FC\n"},
    };
    for (const SRecordFileCase& c : cases)
    {
        const std::string file = FileFromImage(*SREC, Bytes(c.Size, 0x5A), c.Offset, c.Path);
        EXPECT_EQ(file.substr(0, file.find('\n')), c.Header) << c.Path;
        const std::string ending = c.Ending;
        EXPECT_EQ(file.substr(file.size() - ending.size()), ending) << c.Path;
        // Takes off the header line and the ending, so what is left should be data records only.
        const std::size_t start = file.find('\n') + 1;
        const std::string records = file.substr(start, file.size() - ending.size() - start);
        // Steps from line start to line start. It relies on each record ending in a newline: the
        // last one is found at size - 1, and adding 1 ends the loop.
        for (std::size_t line = 0; line < records.size(); line = records.find('\n', line) + 1)
            ASSERT_EQ(records.substr(line, 2), std::string({'S', c.DataType})) << c.Path << " at " << line;
        Bytes read;
        std::string error;
        // The reader must accept its own writer's file, which checks the header, the checksums and
        // the record count against its rules; the bytes themselves are compared in the round trip
        // above.
        EXPECT_TRUE(ImageFromFile(*SREC, file, {c.Size, 1, c.Offset}, false, read, error))
            << c.Path << ": " << error;
    }
}

TEST(ImageFormatTest, RawIsPaddedWithTheFillByteOnlyWhenAskedAndOnlyWhenShorter)
{
    Bytes image;
    std::string error;
    // Only the size is given, so the fill is the default 0xFF; the true asks for padding.
    ASSERT_TRUE(ImageFromFile(*RAW, "\x01\x02", {4}, true, image, error));
    EXPECT_EQ(image, (Bytes{1, 2, 0xFF, 0xFF}));
    ASSERT_TRUE(ImageFromFile(*RAW, "\x01\x02", {4, 1, 0, 0x00}, true, image, error));
    EXPECT_EQ(image, (Bytes{1, 2, 0, 0}));
    // Without padding a short raw file still counts as read and comes back at its own length, so a
    // true result does not promise an image of the chip's size.
    ASSERT_TRUE(ImageFromFile(*RAW, "\x01\x02", {4}, false, image, error));
    EXPECT_EQ(image, (Bytes{1, 2}));
    ASSERT_TRUE(ImageFromFile(*RAW, "\x01\x02\x03", {2}, true, image, error));
    EXPECT_EQ(image, (Bytes{1, 2, 3})) << "a larger file is the dialog's to refuse";
}

// One 16-bit file and the lane a burn must take from it. The chip size is not a member: the loop
// below passes 2, so a file covers 4 bytes.
struct LaneCase
{
    const char* Name;
    const ImageFormat* Format;
    std::string Text;
    // Given in the order offset, fill byte, lane, padding; the last is off when left out.
    ImageLayout Layout;
    Bytes Chip;                  // the chip's bytes of a chip of two, when the file is good
    const char* Error = nullptr; // the start of the message, when it is refused
};

// A 16-bit image of two chips of 2 bytes: 01 02 03 04 holds 01 03 in its even lane, 02 04 in its
// odd one.
TEST(ImageLayoutTest, ABurnTakesTheFilesEvenOrOddBytes)
{
    // Padding goes up to twice the chip, before the lane is taken: 01 02 03 becomes 01 02 03 FF,
    // whose odd lane is 02 FF. It cannot help a file that is too long, so RawLarger is refused
    // with it on. In HexGapInTheEvenLane the only byte sits at address 1, in the odd lane, and the
    // even lane is pure fill. The lane is counted from the offset: at 0x1000 the byte 01 is even.
    // HexBeyondTheTwoChips runs from 1 to 4, one past the end.
    const LaneCase cases[] = {
        {"RawEven", RAW, "\x01\x02\x03\x04", {0, 0xFF, ByteLane::Even}, {1, 3}},
        {"RawOdd", RAW, "\x01\x02\x03\x04", {0, 0xFF, ByteLane::Odd}, {2, 4}},
        {"RawTheChipsSize",
         RAW,
         "\x01\x02",
         {0, 0xFF, ByteLane::Even},
         {},
         "2 bytes, where the 16-bit image of a byte lane holds twice the chip's 2 (4 bytes)"},
        {"RawLarger", RAW, "\x01\x02\x03\x04\x05", {0, 0xFF, ByteLane::Even, true}, {}, "5 bytes, where"},
        {"RawPaddedUpToTwice", RAW, "\x01\x02\x03", {0, 0xFF, ByteLane::Odd, true}, {2, 0xFF}},
        {"RawPaddedWithTheFill", RAW, "\x01\x02\x03", {0, 0x00, ByteLane::Odd, true}, {2, 0x00}},
        {"HexOdd", HEX, ":0400000001020304F2\n:00000001FF\n", {0, 0xFF, ByteLane::Odd}, {2, 4}},
        {"HexGapInTheEvenLane", HEX, ":01000100AA54\n:00000001FF\n", {0, 0x00, ByteLane::Even}, {0, 0}},
        {"SrecEvenAtAnOffset",
         SREC,
         "S10510000102E7\nS9030000FC\n",
         {0x1000, 0xFF, ByteLane::Even},
         {1, 0xFF}},
        {"HexBeyondTheTwoChips",
         HEX,
         ":0400010001020304F1\n:00000001FF\n",
         {0, 0xFF, ByteLane::Even},
         {},
         "line 1: data at 0x0004 lies beyond the two chips' 4 bytes"},
    };
    for (const LaneCase& c : cases)
    {
        // Marks the output again, to show below that a refusal leaves it alone.
        Bytes chip{0x42};
        std::string error;
        const bool read = ChipImageFromFile(*c.Format, c.Text, 2, c.Layout, chip, error);
        if (c.Error == nullptr)
        {
            EXPECT_TRUE(read) << c.Name << ": " << error;
            EXPECT_EQ(chip, c.Chip) << c.Name;
            continue;
        }
        EXPECT_FALSE(read) << c.Name;
        EXPECT_EQ(error.rfind(c.Error, 0), 0u) << c.Name << ": " << error;
        EXPECT_EQ(chip, Bytes{0x42}) << c.Name;
    }
}

// Two saves, one for each chip of a pair, build the 16-bit image in every format: the first
// makes the file with the fill byte in the other lane, the second keeps the first one's lane.
TEST(ImageLayoutTest, TwoSavesBuildThe16BitImage)
{
    // Different seeds, so that swapped lanes would show up in the comparison at the end.
    const Bytes even = ToBytes(RandomImage(2048, 21));
    const Bytes odd = ToBytes(RandomImage(2048, 22));
    for (const ImageFormat& format : ImageFormats())
    {
        ImageLayout layout{&format == RAW ? 0u : 0x40000u, 0x00, ByteLane::Even};
        Bytes image;
        std::string error;
        // A null file means there is nothing to keep yet: the image comes back as 4096 fill bytes,
        // ready for the first lane.
        ASSERT_TRUE(LaneImageForSave(format, nullptr, 2048, layout, image, error));
        // LaneImageForSave only prepares the image; the chip's bytes go in here, into every second
        // place, and the file is written after that.
        PutLane(image, ByteLane::Even, even);
        const std::string first = FileFromImage(format, image, layout.Offset);
        Bytes read;
        // The odd lane is read with fill 0xFF although the file was made with 0x00. The zeros
        // expected below can therefore only come from the file, which shows that the fill was
        // written out and not left as a gap.
        ASSERT_TRUE(
            ChipImageFromFile(format, first, 2048, {layout.Offset, 0xFF, ByteLane::Odd}, read, error));
        EXPECT_EQ(read, Bytes(2048, 0x00)) << "the other lane is the fill byte";

        // Offset and fill stay as they were for the first save; with another offset the existing
        // records would no longer line up with the image.
        layout.Lane = ByteLane::Odd;
        // This time the first file is read back into the image, and PutLane then replaces only the
        // odd bytes.
        ASSERT_TRUE(LaneImageForSave(format, &first, 2048, layout, image, error)) << error;
        PutLane(image, ByteLane::Odd, odd);
        const std::string second = FileFromImage(format, image, layout.Offset);
        // Reads the file as one plain image of 4096 bytes, without lanes, so the interleaving is
        // checked independently of the lane code.
        ASSERT_TRUE(ImageFromFile(format, second, {4096, 1, layout.Offset}, false, read, error)) << error;
        for (std::size_t index = 0; index < 2048; ++index)
        {
            ASSERT_EQ(read[2 * index], even[index]) << format.Name << " at " << index;
            ASSERT_EQ(read[2 * index + 1], odd[index]) << format.Name << " at " << index;
        }
    }
}

TEST(ImageLayoutTest, AnExistingFileThatIsNoPairsImageIsRefusedForASave)
{
    // One byte short of the 4 that two chips of 2 bytes need, so the result depends on Pad alone.
    const std::string small(3, '\x11');
    ImageLayout layout{0, 0xFF, ByteLane::Even};
    Bytes image{0x42};
    std::string error;
    EXPECT_FALSE(LaneImageForSave(*RAW, &small, 2, layout, image, error));
    EXPECT_EQ(error.rfind("3 bytes, where", 0), 0u) << error;
    EXPECT_EQ(image, Bytes{0x42});
    layout.Pad = true;
    ASSERT_TRUE(LaneImageForSave(*RAW, &small, 2, layout, image, error));
    // The existing bytes are kept and only the missing fourth one is filled.
    EXPECT_EQ(image, (Bytes{0x11, 0x11, 0x11, 0xFF}));
    const std::string bad = ":0400000001020304F3\n:00000001FF\n";
    // The record reader's own message comes through unchanged, with its line number; the checksum
    // should be F2.
    EXPECT_FALSE(LaneImageForSave(*HEX, &bad, 2, layout, image, error));
    EXPECT_EQ(error, "line 1: bad checksum");
}

TEST(ImageLayoutTest, AnOffsetNeedsRecordAddressesBelow4GB)
{
    // An empty string means the layout has no problem; otherwise the result is the message itself.
    EXPECT_EQ(LayoutProblem(*RAW, 2048, {}), "");
    EXPECT_EQ(LayoutProblem(*RAW, 2048, {0x1000}), "a raw image has no addresses to offset");
    // The limit case: 0xFFFFF800 + 0x800 is exactly 4 GB, so the last byte is at 0xFFFFFFFF. One
    // higher is refused.
    EXPECT_EQ(LayoutProblem(*HEX, 2048, {0xFFFFF800}), "");
    EXPECT_EQ(LayoutProblem(*SREC, 2048, {0xFFFFF801}),
              "the offset 0xFFFFF801 leaves no room below 4 GB for the image's 2048 bytes");
    // A lane doubles the space needed to 4096 bytes, so the offset that was just low enough for
    // one chip is now too high.
    EXPECT_EQ(LayoutProblem(*SREC, 2048, {0xFFFFF800, 0xFF, ByteLane::Odd}),
              "the offset 0xFFFFF800 leaves no room below 4 GB for the image's 4096 bytes");
}

TEST(ImageFormatTest, TheExtensionChoosesTheFormat)
{
    // Case does not matter, and only the last extension counts. A bare name, a name that begins
    // with its only dot and a dot in a directory give no known extension, so they fall back to
    // raw.
    const std::pair<const char*, const ImageFormat*> cases[] = {
        {"rom.hex", HEX},  {"ROM.HEX", HEX},  {"a/b.ihx", HEX},     {"rom.ihex", HEX},  {"rom.s19", SREC},
        {"rom.S28", SREC}, {"rom.s37", SREC}, {"rom.srec", SREC},   {"rom.mot", SREC},  {"rom.bin", RAW},
        {"hex", RAW},      {".hex", RAW},     {"rom.hex.bin", RAW}, {"hex.d/rom", RAW},
    };
    // Compares addresses: the function must return the table's own entry, not an equal copy.
    for (const auto& [path, format] : cases)
        EXPECT_EQ(&ImageFormatOfPath(path), format) << path;
    EXPECT_EQ(ImageFormatNamed("raw"), RAW);
    EXPECT_EQ(ImageFormatNamed("ihex")->Name, "ihex");
    // Unlike extensions, format names are matched with their case, and an unknown name gives a
    // null pointer that the caller must check for.
    EXPECT_EQ(ImageFormatNamed("HEX"), nullptr);
}

// The check values of the standard CRC-32 (as zlib computes it) and of the byte sum.
TEST(ChecksumTest, GivesTheStandardCheckValues)
{
    EXPECT_EQ(Crc32(ToBytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32({}), 0u);
    // The codes 0x31 to 0x39 add up to 477, which is 0x01DD.
    EXPECT_EQ(Sum16(ToBytes("123456789")), 0x01DD);
    // 2048 times 255 is 0x7F800, and the sum keeps the low 16 bits, F800.
    EXPECT_EQ(ChecksumLine(Bytes(2048, 0xFF)), "CRC-32 3F55D17F, sum-16 F800");
    EXPECT_EQ(Sum16(Bytes(32768, 0xFF)), static_cast<std::uint16_t>(32768 * 255 % 65536));
}

TEST(ImageComparisonTest, ListsTheFirstDifferencesThenHowManyMore)
{
    Bytes file(2048, 0x00);
    Bytes chip = file;
    chip[0x005] = 0x12;
    chip[0x7FF] = 0xAB;
    // The third argument limits the differences listed. Addresses are in hex, padded with zeros to
    // the width of the image's last address: three digits for 2048 bytes.
    EXPECT_EQ(DifferenceLines(file, chip, 16),
              (std::vector<std::string>{"005: file 00, chip 12", "7FF: file 00, chip AB"}));
    // The line that counts the rest comes on top of the limit, so a limit of 1 can give two lines,
    // and a limit of 0 gives the count alone.
    EXPECT_EQ(DifferenceLines(file, chip, 1),
              (std::vector<std::string>{"005: file 00, chip 12", "... and 1 more"}));
    EXPECT_EQ(DifferenceLines(file, chip, 0), (std::vector<std::string>{"... and 2 more"}));
    // Equal images give no lines at all, not even a count of 0, so an empty list can be taken as a
    // match.
    EXPECT_TRUE(DifferenceLines(file, file, 16).empty());

    // The last address is now 7FFF, so the lines use four digits.
    Bytes large(32768, 0x00);
    Bytes other = large;
    other[0x7FFF] = 1;
    EXPECT_EQ(DifferenceLines(large, other, 16), (std::vector<std::string>{"7FFF: file 00, chip 01"}));
}
} // namespace
