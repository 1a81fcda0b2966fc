// The rate a terminal device's line is set to, read through any descriptor
// of it: tx9q52-sim reads its pseudo-terminal's master to see the rate its
// client has set. Linux only.
#pragma once

namespace qs {

// 0 when it cannot be read.
long lineRateOf(int fd);

}  // namespace qs
