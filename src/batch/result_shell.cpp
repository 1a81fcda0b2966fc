/*
 * Hands out prepared paths oldest first; each call uses one up, and none left means cancelled.
 */
#include "batch/result_shell.h"

namespace qs {

std::optional<std::string> ResultShell::chooseFile(const std::string& /*initialDir*/) {
    if (answers_.empty()) return std::nullopt;
    std::string path = std::move(answers_.front());
    answers_.pop_front();
    return path;
}

}  // namespace qs
