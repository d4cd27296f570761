// The backends' message queue: order of taking, the quit message held back until nothing else
// is pending and taken once, and a destroyed window's messages dropped.
#include "app/emulation/MessageQueue.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(MessageQueueTest, QuitComesAfterEveryPendingMessageAndOnlyOnce) {
    int windowA = 0, windowB = 0;
    MessageQueue queue;
    queue.post(Message{&windowA, WM_KEYDOWN, 'A', 0});
    queue.postQuit(3);
    queue.post(Message{&windowB, WM_SIZE, 0, 7});
    queue.post(Message{&windowA, WM_KEYUP, 'A', 0});
    queue.postQuit(-2);  // the later code stands
    EXPECT_FALSE(queue.empty());

    queue.dropWindow(&windowA);
    Message m;
    ASSERT_TRUE(queue.take(&m));
    EXPECT_EQ(m.window, &windowB);
    EXPECT_EQ(m.message, WM_SIZE);
    EXPECT_EQ(m.lParam, 7);
    EXPECT_TRUE(queue.empty()) << "a posted quit is not an ordinary pending message";

    ASSERT_TRUE(queue.take(&m));
    EXPECT_EQ(m.window, nullptr);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(static_cast<int>(m.wParam), -2);
    EXPECT_FALSE(queue.take(&m));
}

}  // namespace
