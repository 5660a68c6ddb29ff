#include <gtest/gtest.h>

#include "math/Mat4.h"

using namespace cocos2d;

TEST(Mat4, IdentityByDefault) {
    EXPECT_TRUE(Mat4().isIdentity());
}
