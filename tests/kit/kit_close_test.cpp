#include <gtest/gtest.h>

#include "client/kit/kit.h"
#include "tests/kit/kit_session.h"

namespace {

// Closing is for good, so this binary holds the one test that closes the window.
TEST(KitWindowClose, EndsAnAskLineEarlyAndPumpReportsItFromThenOn)
{
    ASSERT_TRUE(StartKitSession());
    ASSERT_EQ(KitSelectTarget(KIT_SCREEN_FRONT), 0);
    EXPECT_EQ(KitPumpMessages(), 0);

    // The close request waits in the queue; the entry's own loop finds it.
    SendWindowClose();
    char address[81] = "untouched";
    EXPECT_EQ(KitAskLine(0, 450, 80, address, 0), -1);
    EXPECT_STREQ(address, "untouched");

    EXPECT_EQ(KitPumpMessages(), -1);
    EXPECT_EQ(KitPumpMessages(), -1);
    EXPECT_EQ(KitAskLine(0, 450, 80, address, 0), -1) << "no entry once the window is closed";
}

}  // namespace
