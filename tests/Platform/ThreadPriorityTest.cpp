// Threads lowered for work with slack: the nice level and the batch policy
// stay with the thread that asked and pass to the threads it starts, and
// batch work can be left again (idle scheduling could not).
#include "Platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <thread>

namespace {

struct Scheduling {
    int nice = 0;
    bool batch = false;
};

Scheduling current() { return {platform::thisThreadNiceLevel(), platform::thisThreadRunsAsBatchWork()}; }

} // namespace

TEST(ThreadPriority, LoweredBatchWorkPassesToItsThreadsAndLeavesTheOthersAlone)
{
    const Scheduling caller = current();
    Scheduling lowered, batch, child, left;
    bool canReturn = false;
    std::thread worker([&] {
        ASSERT_TRUE(platform::lowerThisThreadPriority(3));
        lowered = current();
        ASSERT_TRUE(platform::runThisThreadAsBatchWork());
        batch = current();
        std::thread([&] { child = current(); }).join();
        const sched_param param{};
        canReturn = pthread_setschedparam(pthread_self(), SCHED_OTHER, &param) == 0;
        left = current();
    });
    worker.join();

    EXPECT_EQ(lowered.nice, std::min(19, caller.nice + 3));
    EXPECT_FALSE(lowered.batch);
    EXPECT_EQ(batch.nice, lowered.nice) << "the nice level is kept across the change of policy";
    EXPECT_TRUE(batch.batch);
    EXPECT_EQ(child.nice, lowered.nice);
    EXPECT_TRUE(child.batch) << "threads started afterwards inherit it";
    EXPECT_TRUE(canReturn) << "batch work can be left without privileges";
    EXPECT_FALSE(left.batch);
    EXPECT_EQ(left.nice, lowered.nice);

    const Scheduling after = current();
    EXPECT_EQ(after.nice, caller.nice) << "the calling thread is untouched";
    EXPECT_EQ(after.batch, caller.batch);
}
