// What `quillstar --help` prints, for every view of the window.
#pragma once

namespace qs {

inline constexpr const char* kWindowUsage =
    "usage: quillstar [--version | --help-path | --help | --exit-when-shown]\n"
    "  Without options: opens the Quillstar window.\n"
    "  --version    print the version and the build date\n"
    "  --help-path  print the path of the help page Help, Contents shows\n"
    "  --help       print this text\n"
    "  --exit-when-shown  end as soon as the window is first shown (start-up timing)\n";

}  // namespace qs
