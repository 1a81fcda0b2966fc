#include "platform/local_socket.h"

namespace qs {

// Not yet on Windows: nothing listens, so the command line always runs its
// job itself there.
std::string localEndpointForPort(const std::string& portName) { return "\\\\.\\pipe\\quillstar-" + portName; }

std::unique_ptr<LocalListener> listenLocal(const std::string&) { return nullptr; }

std::unique_ptr<LocalConnection> connectLocal(const std::string&) { return nullptr; }

}  // namespace qs
