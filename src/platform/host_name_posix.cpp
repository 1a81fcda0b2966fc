/*
 * Reads the host name into a zeroed buffer whose last byte stays null.
 */
#include <unistd.h>

#include "platform/host_name.h"

namespace qs {

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace qs
