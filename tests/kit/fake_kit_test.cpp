/*
 * Checks that the fake kit, told to fail KitDrawImage from its second call on, returns -1 for that
 * call and every later one while other calls still succeed, and records every call with its
 * arguments.
 */
#include "client/kit/kit_fake/fake_kit.h"

#include <gtest/gtest.h>

#include "client/kit/kit.h"

namespace {

TEST(FakeKit, FailsTheChosenCallFromItsNthTimeOnAndRecordsEveryCall)
{
    ResetFakeKit();
    fakeKit.fail("KitDrawImage", 2);
    EXPECT_EQ(KitDrawImage(0, 0, 1, 0), 0);
    EXPECT_EQ(KitDrawImage(64, 0, 2, 1), -1);
    EXPECT_EQ(KitDrawImage(128, 0, 3, 1), -1);
    EXPECT_EQ(KitDrawText(1, 1, "100", 0, 0), 0) << "other operations go on";
    EXPECT_EQ(fakeKit.callsNamed("KitDrawImage"),
              (std::vector<std::string>{"KitDrawImage(0,0,1,0)", "KitDrawImage(64,0,2,1)", "KitDrawImage(128,0,3,1)"}));
}

}  // namespace
