// The terminal backend's wait: no timeout at all while nothing is pending,
// the Esc deadline while an Esc waits to be told apart from Alt.
#include "console/term_wait.h"

#include <gtest/gtest.h>

namespace {

TEST(TermWait, OnlyAPendingEscGivesTheWaitATimeout) {
    InputDecoder d;
    EXPECT_EQ(wait_timeout_ms(d, 1000), -1) << "idle: sleep until input or a signal";

    d.feed("\x1b[C", 1000); // a whole sequence leaves nothing pending
    d.take();
    EXPECT_EQ(wait_timeout_ms(d, 1000), -1);

    d.feed("\x1b", 2000);
    EXPECT_EQ(wait_timeout_ms(d, 2000), InputDecoder::ESC_WAIT_MS);
    EXPECT_EQ(wait_timeout_ms(d, 2000 + InputDecoder::ESC_WAIT_MS - 5), 5);
    EXPECT_EQ(wait_timeout_ms(d, 2000 + InputDecoder::ESC_WAIT_MS), 0);
    EXPECT_EQ(wait_timeout_ms(d, 9000), 0) << "overdue: settle it at once";

    d.timeout(2000 + InputDecoder::ESC_WAIT_MS);
    ASSERT_EQ(d.take().size(), 1u) << "the Esc key on its own";
    EXPECT_EQ(wait_timeout_ms(d, 3000), -1) << "settled: back to no timeout";
}

} // namespace
