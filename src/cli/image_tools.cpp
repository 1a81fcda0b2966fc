/*
 * Reads the input images into memory in command-line order, then describes, joins or rewrites
 * them, and hands the outcome back as a ToolRun without printing anything itself. Reading stops at
 * the first file that fails, and that failure becomes the result. Output is written only after the
 * inputs have been read and, for a merge, joined without a clash, so an earlier failure leaves the
 * target as it was.
 */
#include "cli/image_tools.h"

#include <cstdio>

#include "cli/report.h"
#include "hex/hex_image_file.h"
#include "hex/sha256.h"
#include "platform/files.h"
#include "protocol/outcome_texts.h"

namespace qs::cli {
namespace {

constexpr int kExitRefused = 1;
constexpr int kExitInvalidFile = 4;
constexpr std::uint8_t kErasedByte = 0xFF;

// Four digits up to FFFF and eight above it: 0x1234 gives "1234", 0x12345 gives "00012345".
std::string addressText(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, address > 0xFFFF ? "%08X" : "%04X", static_cast<unsigned>(address));
    return text;
}

ToolRun failed(int code, const std::string& file, const std::string& message) {
    return {code, {}, "quillstar-cli: " + file + ": " + oneLine(message) + "\n"};
}

// Reads every file; the first that fails ends the run.
std::optional<ToolRun> readAll(const std::vector<std::string>& files, std::uint32_t offset,
                               std::vector<HexImage>& images) {
    for (const std::string& file : files) {
        ImageFile read = readImageFile(file, offset);
        switch (read.status) {
            case ImageFile::Status::Read:
                images.push_back(std::move(read.image));
                continue;
            case ImageFile::Status::NotOpened:
                return failed(kExitUsage, file, "Could not open the file for reading.");
            case ImageFile::Status::Short:
                return failed(kExitUsage, file, texts::kHexShortRead);
            case ImageFile::Status::Invalid:
                return failed(kExitInvalidFile, file, read.message);
        }
    }
    return std::nullopt;
}

// The target's name picks the format. A binary file cannot leave an address out, so its gaps take
// the fill byte, or 0xFF when none was given; in Intel HEX they stay gaps unless a fill was asked
// for. The image is a copy of the caller's, so filling it changes nothing outside.
ToolRun write(const std::string& path, HexImage image, std::optional<std::uint8_t> fill) {
    std::string bytes;
    if (isBinaryFileName(path)) {
        bytes = binaryOf(image, fill.value_or(kErasedByte));
    } else {
        if (fill) fillGaps(image, *fill);
        bytes = intelHexText(image);
    }
    if (!replaceFile(path, bytes)) return failed(kExitUsage, path, "Failed to write the file.");
    return {};
}

}  // namespace

std::string imageInfoText(const std::string& name, const HexImage& image) {
    std::string text = "file: " + name + "\n";
    for (const AddressSpan& range : imageRanges(image))
        text += "range: " + addressText(range.first) + "-" + addressText(range.last) + " (" +
                std::to_string(range.size()) + " bytes)\n";
    text += "bytes: " + std::to_string(image.bytes.size()) + "\n";
    text += "no-data records: " + std::to_string(image.noDataRecords) + "\n";
    return text + "sha256: " + sha256Hex(imageData(image)) + "\n";
}

// Needs at least one file for info and two for convert: the operands are indexed here on the
// parser's word.
ToolRun runImageTool(const Arguments& a) {
    // convert's second operand is what it writes.
    const std::vector<std::string> inputs(a.files.begin(), a.tool == ImageTool::Convert ? a.files.begin() + 1 : a.files.end());
    std::vector<HexImage> images;
    if (auto failure = readAll(inputs, a.offset, images)) return *failure;
    switch (a.tool) {
        case ImageTool::Info:
            return {0, imageInfoText(a.files[0], images[0]), {}};
        case ImageTool::Merge: {
            // Starts empty and takes the files in order, so a clash is reported against the later
            // file: if the third differs from the first, the message names the third. The write
            // comes after the loop, once all have joined.
            HexImage merged;
            for (std::size_t i = 0; i < images.size(); ++i)
                if (const auto clash = mergeImage(merged, images[i]))
                    return failed(kExitRefused, a.files[i],
                                  "holds other bytes than the files before it, first at address " +
                                      addressText(*clash) + "; nothing was written.");
            return write(a.output, std::move(merged), a.fill);
        }
        case ImageTool::Convert:
            return write(a.files[1], std::move(images[0]), a.fill);
        case ImageTool::None:
            break;
    }
    // Reached for ImageTool::None alone, which main does not send here.
    return {};
}

}  // namespace qs::cli
