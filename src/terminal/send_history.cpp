/*
 * Stores sent lines and steps an index through them; older saves the unsent text when a walk
 * starts, and newer hands it back after the newest line.
 */
#include "terminal/send_history.h"

namespace qs {

void SendHistory::add(const std::string& line) {
    at_.reset();
    draft_.clear();
    if (line.empty() || (!lines_.empty() && lines_.back() == line)) return;
    lines_.push_back(line);
    if (lines_.size() > kCapacity) lines_.pop_front();
}

std::optional<std::string> SendHistory::older(const std::string& current) {
    if (!at_) {
        if (lines_.empty()) return std::nullopt;
        draft_ = current;
        at_ = lines_.size() - 1;
        return lines_[*at_];
    }
    // At the oldest line the walk stays where it is.
    if (*at_ == 0) return std::nullopt;
    return lines_[--*at_];
}

std::optional<std::string> SendHistory::newer() {
    if (!at_) return std::nullopt;
    if (*at_ + 1 < lines_.size()) return lines_[++*at_];
    at_.reset();
    return draft_;
}

}  // namespace qs
