// Hand-over to the main thread and the main thread's waits for workers.
#include "platform/main_thread.h"
#include "platform/event_loop_pump.h"

#include <gtest/gtest.h>

#include <functional>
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

// A view's pump on an event loop that only collects what is posted to it.
struct PumpOnAQueue : ::testing::Test {
    MainThread main;
    int posts = 0;
    EventLoopPump pump{main, [this] { ++posts; }};
    std::string ran;
    void handOver(const char* step) { main.postToMain([this, step] { ran += step; }); }
};

TEST_F(PumpOnAQueue, SeveralWakesMakeOneCallThatRunsThemAll) {
    handOver("a");
    handOver("b");
    EXPECT_EQ(posts, 1);
    pump.run();
    EXPECT_EQ(ran, "ab");
    handOver("c");  // after the run: a call of its own
    EXPECT_EQ(posts, 2);
}

TEST_F(PumpOnAQueue, WhatComesWhileABoxIsOpenRunsWhenItCloses) {
    pump.hold();
    handOver("a");
    pump.run();  // the box's own loop delivers the call
    EXPECT_EQ(ran, "");
    pump.hold();  // a box over the box
    pump.release();
    EXPECT_EQ(ran, "");
    const int postsBefore = posts;
    pump.release();
    EXPECT_EQ(posts, postsBefore + 1);
    pump.run();
    EXPECT_EQ(ran, "a");
}

}  // namespace
}  // namespace qs::test
