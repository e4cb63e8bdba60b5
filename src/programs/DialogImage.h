#pragma once
// The image file as the dialog sees it. The dialog reads and saves raw images of the chip's size
// only, with the window's checks; for any other file (a record file, a raw image to be padded, a
// byte lane of a 16-bit image, standard input or output) a raw image is made for it in a folder of
// this run's own, and a save is converted and written where the user wants it once the dialog has
// saved it.

#include "framework/CString.h"
#include "images/ImageFormats.h"
#include "images/ImageLayout.h"
#include "programs/ImageFiles.h"
#include "programs/StagingFolder.h"
#include "programs/WaitStop.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class DialogImage
{
public:
    // stop ends a wait for standard input.
    explicit DialogImage(const WaitStop& stop) : m_Stop(stop) {}

    // source: the user's file, or "-" for standard input. dialogFile: the file for the dialog to
    // read, source itself when it needs no conversion. false with the text for standard error
    // when the run ends here (none when stopped); a file that cannot be read is left to the
    // dialog to refuse.
    bool PrepareRead(const std::string& source, const ImageFormat& format, std::size_t chipSize,
                     const ImageLayout& layout, std::string& dialogFile, std::string& error);
    // target: the user's file, or "-" for standard output; kept: the files that no image may
    // replace (the program's own). A byte lane's save reads the other lane from the user's file
    // here, before the chip is read.
    bool PrepareSave(const std::string& target, const ImageFormat& format, std::size_t chipSize,
                     const ImageLayout& layout, std::span<const CString> kept, std::string& dialogFile,
                     std::string& error);
    // Once the dialog has saved chip: the user's format and layout where the user wants it (nothing
    // to do for a raw file that the dialog saved itself).
    bool DeliverSave(std::span<const std::uint8_t> chip, std::string& error) const;
    // Whether DeliverSave has a file to write, once a save is prepared.
    bool DeliversSave() const { return !m_SaveTarget.empty(); }

    // The file's bytes as the chip's image once a read is prepared; empty when the file could not
    // be read.
    const std::vector<std::uint8_t>& FileImage() const { return m_FileImage; }

private:
    bool Stage(std::string& dialogFile, std::string& error);
    bool ReadLaneImage(std::size_t chipSize, std::string& error);

    const WaitStop& m_Stop;
    StagingFolder m_Staging;
    std::vector<std::uint8_t> m_FileImage;
    std::string m_SaveTarget; // empty: the dialog saves the user's file itself
    const ImageFormat* m_SaveFormat = &RawImageFormat();
    ImageLayout m_SaveLayout;
    std::vector<std::uint8_t> m_LaneImage; // a byte lane's save: the 16-bit image the chip goes into
};
