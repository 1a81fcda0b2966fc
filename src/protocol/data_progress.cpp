#include "protocol/data_progress.h"

#include "hex/hex_check.h"

namespace qs {
namespace {

// Record layout, in characters from the ':'.
constexpr std::size_t kCountAt = 1;
constexpr std::size_t kTypeAt = 7;
constexpr int kDataRecord = 0x00;

// Data bytes of the record that begins at `start`: its count for a data
// record, none for any other record or line.
long long dataBytesOfRecord(std::string_view text, std::size_t start) {
    if (start >= text.size() || text[start] != ':') return 0;
    if (ParseHex(text, start + kTypeAt, 2) != kDataRecord) return 0;
    const std::int32_t count = ParseHex(text, start + kCountAt, 2);
    return count > 0 ? count : 0;
}

}  // namespace

DataProgress::DataProgress(std::string_view text) {
    long long total = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lineFeed = text.find('\n', start);
        const std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        if (const long long bytes = dataBytesOfRecord(text, start); bytes > 0) {
            total += bytes;
            lines_.push_back({end, total});
        }
        start = end;
    }
    progress_.dataTotal = total;
}

bool DataProgress::update(std::size_t position, int fileRetries) {
    while (linesSent_ < lines_.size() && lines_[linesSent_].end <= position) ++linesSent_;
    const LoadProgress before = progress_;
    progress_.dataSent = linesSent_ > 0 ? lines_[linesSent_ - 1].dataSoFar : 0;
    progress_.percent = progress_.dataTotal > 0 ? static_cast<long>(progress_.dataSent * 100 / progress_.dataTotal) : 0;
    progress_.fileRetries = fileRetries;
    return progress_.percent != before.percent || progress_.fileRetries != before.fileRetries;
}

}  // namespace qs
