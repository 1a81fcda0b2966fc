// Tests that need what only Linux has (pseudo-terminals, /proc, device
// nodes and their groups, resource limits) are skipped on Windows with the
// reason; the macro goes first in the test's body.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define SKIP_UNLESS_LINUX(reason) GTEST_SKIP() << "Linux only: " << (reason)
#else
#define SKIP_UNLESS_LINUX(reason) static_cast<void>(0)
#endif
