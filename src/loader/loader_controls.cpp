#include "loader/loader_controls.h"

#include <thread>

#include "protocol/command_channel.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"

namespace qs {
namespace {

constexpr std::string_view kCrLf = "\r\n";

}  // namespace

LoaderControls::LoaderControls(MainControls& ui, AppState& state, SerialLink& link, Terminal& terminal,
                               CommandChannel& channel)
    : ui_(ui), state_(state), link_(link), terminal_(terminal), channel_(channel) {}

bool LoaderControls::enterLoader(bool resetFirst) {
    if (resetFirst) {
        if (state_.DtrIsSet) {
            link_.ClearDtr();
            std::this_thread::sleep_for(kDtrPause);
        }
        link_.SetDtr();
        std::this_thread::sleep_for(kDtrPause);
    }
    // The chip may still be booting when the first CR LF arrives; one more
    // try covers that.
    return channel_.SendCommandAndWait(kCrLf, CommandChannel::kCommandTimeout) ||
           channel_.SendCommandAndWait(kCrLf, CommandChannel::kCommandTimeout);
}

bool LoaderControls::LoaderButtonClick() {
    if (enterLoader(true)) {
        // The flag is clear now, so the router shows the answer.
        terminal_.ReceiveRouter(channel_.TakeResponse());
        if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
        return true;
    }
    for (std::string_view line : kNoResponseLines) terminal_.AddTerminalLine(std::string(line));
    return false;
}

void LoaderControls::Label_DTRSETClick() {
    if (state_.DtrIsSet) link_.ClearDtr();
    std::this_thread::sleep_for(kDtrPause);
    link_.SetDtr();
}

void LoaderControls::Label_DTRCLRClick() {
    if (!state_.DtrIsSet) link_.SetDtr();
    std::this_thread::sleep_for(kDtrPause);
    link_.ClearDtr();
}

void LoaderControls::RunButtonClick() {
    if (!state_.DtrIsSet) {
        link_.SetDtr();
        std::this_thread::sleep_for(kDtrPause);
    }
    link_.ClearDtr();
}

}  // namespace qs
