#include "platform/folder_watch.h"

namespace qs {

// Windows has no /dev folders to follow: nothing is watched, and the port
// dialog's device list is the one read when it opened.
void FolderWatch::watch(std::vector<std::string>, std::function<void()>, Changes) { cancel(); }

void FolderWatch::cancel() {}

}  // namespace qs
