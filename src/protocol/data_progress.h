// A transfer's progress in the image's data bytes, for the file loader's
// listener. The loader sends characters, and sends a refused record again;
// what a user calls the image's size is its data bytes, and progress is of
// distinct data, so a data record counts once its line feed has first gone
// out, however often it is sent.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "protocol/record_transfer.h"

namespace qs {

class DataProgress {
public:
    // text: the checked, normalised text the loader sends.
    explicit DataProgress(std::string_view text);

    // The text before `position` has gone out; a retry moves `position`
    // back, which takes nothing off. Returns whether the percentage or the
    // retries changed, that is whether to tell the listener.
    bool update(std::size_t position, int fileRetries);
    const LoadProgress& progress() const { return progress_; }

private:
    struct DataLine {
        std::size_t end;      // just past the record's line feed
        long long dataSoFar;  // data bytes of the records up to this one
    };
    std::vector<DataLine> lines_;
    std::size_t linesSent_ = 0;
    LoadProgress progress_;
};

}  // namespace qs
