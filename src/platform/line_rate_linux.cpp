// The kernel's own termios2 carries any rate as a number (BOTHER); the C
// library's termios would only give the B* constants.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "platform/line_rate.h"

namespace qs {

long lineRateOf(int fd) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0) return 0;
    return static_cast<long>(tio.c_ospeed);
}

}  // namespace qs
