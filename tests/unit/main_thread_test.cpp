// Hand-over to the main thread and the main thread's waits for workers.
#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace qs::test {
namespace {

// A worker hands its last step over and ends while the waiting main thread
// is between two looks at the queue: the wait must not return with that step
// still queued (the waiter may go on to destroy what the step touches).
TEST(MainThreadTest, AWaitForAWorkerPerformsWhatItHandedOverBeforeEnding) {
    MainThread main;
    std::string performed;
    int looks = 0;
    main.waitWhileServing([&] {
        if (++looks < 3) return false;
        std::thread([&] { main.postToMain([&] { performed += "last step"; }); }).join();
        return true;
    });
    EXPECT_EQ(performed, "last step");
    EXPECT_FALSE(main.runPending());
}

}  // namespace
}  // namespace qs::test
