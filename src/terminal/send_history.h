// The send line's history: the last kCapacity lines sent, walked with Up
// (older) and Down (newer) as a shell does. Walking starts from the text
// being typed (the draft) and Down past the newest line brings it back.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace qs {

class SendHistory {
public:
    static constexpr std::size_t kCapacity = 100;

    // A sent line: kept as the newest unless empty or equal to the newest;
    // the oldest goes beyond kCapacity. Ends a walk.
    void add(const std::string& line);
    // The text to show after Up, `current` being what the field holds now;
    // nothing when there is no older line (the field stays as it is).
    std::optional<std::string> older(const std::string& current);
    // After Down: the next newer line, or the draft past the newest; nothing
    // when not walking.
    std::optional<std::string> newer();

    std::size_t size() const { return lines_.size(); }

private:
    std::deque<std::string> lines_;  // oldest first
    std::optional<std::size_t> at_;  // index being shown while walking
    std::string draft_;
};

}  // namespace qs
