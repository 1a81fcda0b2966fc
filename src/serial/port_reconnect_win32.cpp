#include "serial/port_reconnect.h"

namespace qs {

// Not yet on Windows, where a returning device is announced by window
// messages (WM_DEVICECHANGE) that only the view receives: an unplugged port
// stays closed until the user opens it again.
void PortReconnect::watch(const std::string&, std::function<void()>) { cancel(); }

void PortReconnect::cancel() {}

}  // namespace qs
