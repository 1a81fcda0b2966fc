// Reads the system's font configuration on a thread of its own while the
// application connects to the display. The first text the window lays out
// needs it, and reading it (fontconfig parses every file of its
// configuration) is among the largest single steps of start-up; nothing
// else needs it earlier. Where Qt does not use fontconfig, nothing happens.
#pragma once

#include <thread>

namespace qs::qt {

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Returns once the configuration is read. Call it before anything lays
    // out text: fontconfig asked meanwhile would read it a second time.
    void wait();

private:
    std::thread reader_;
};

}  // namespace qs::qt
