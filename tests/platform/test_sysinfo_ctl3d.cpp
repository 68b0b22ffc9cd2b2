// The dialog look library: which instances get the three-dimensional look.
#include <gtest/gtest.h>

#include "platform/core/internal.h"
#include "platform/ctl3d.h"
#include "platform/testing.h"

namespace {

// Walks the per-instance state behind the three-dimensional look: an instance has it only after
// registering and then asking for subclassing, and loses it on unregistering. The fixture resets
// the platform before each test, because this state and the count of colour changes outlast a
// single call.
const HINSTANCE kProgram = 1, kOther = 2;

class Ctl3d : public ::testing::Test {
protected:
    void SetUp() override { plat_test::Reset(); }
};

TEST_F(Ctl3d, LookNeedsRegisterThenAutoSubclass) {
    EXPECT_FALSE(plat::ctl3dLookFor(kProgram));
    EXPECT_EQ(Ctl3dAutoSubclass(kProgram), FALSE) << "subclassing before registering";
    EXPECT_FALSE(plat::ctl3dLookFor(kProgram));

    EXPECT_EQ(Ctl3dRegister(kProgram), TRUE);
    EXPECT_FALSE(plat::ctl3dLookFor(kProgram)) << "registered but not subclassing";
    EXPECT_EQ(Ctl3dAutoSubclass(kProgram), TRUE);
    EXPECT_TRUE(plat::ctl3dLookFor(kProgram));
    // The look belongs to the instance that asked for it, not to the whole process.
    EXPECT_FALSE(plat::ctl3dLookFor(kOther));

    EXPECT_EQ(Ctl3dUnregister(kProgram), TRUE);
    EXPECT_FALSE(plat::ctl3dLookFor(kProgram));
    // A second unregister finds nothing and must say so.
    EXPECT_EQ(Ctl3dUnregister(kProgram), FALSE);

    // Registering again starts without subclassing.
    EXPECT_EQ(Ctl3dRegister(kProgram), TRUE);
    EXPECT_FALSE(plat::ctl3dLookFor(kProgram));
    EXPECT_EQ(Ctl3dRegister(0), FALSE);
}

TEST_F(Ctl3d, ResetForgetsStateAndColourChanges) {
    Ctl3dRegister(kProgram);
    Ctl3dAutoSubclass(kProgram);
    EXPECT_EQ(plat_test::Ctl3dColorChangeCount(), 0);
    EXPECT_EQ(Ctl3dColorChange(), TRUE);
    Ctl3dColorChange();
    EXPECT_EQ(plat_test::Ctl3dColorChangeCount(), 2);

    // Reset must clear both the registration and the count of 2, or later tests would inherit
    // them.
    plat_test::Reset();
    EXPECT_FALSE(plat::ctl3dLookFor(kProgram));
    EXPECT_EQ(plat_test::Ctl3dColorChangeCount(), 0);
}

}  // namespace
