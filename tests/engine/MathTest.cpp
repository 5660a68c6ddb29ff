// The math types: matrix products, the transform helpers, inversion, and the small geometry types.
#include <cmath>

#include <gtest/gtest.h>

#include "math/Color.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "math/MathUtil.h"

using namespace cocos2d;

namespace {
// Checks the math types through their public operations: Mat4's column-major storage, product
// order, the translate, scale and rotate helpers, inversion and the orthographic projection, then
// Rect, Vec2, Size and colour conversions. expectNear compares all 16 elements within 1e-5 and
// names the failing index, for results that go through floating-point inversion.
void expectNear(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}
}  // namespace

// createTranslation puts the offset in elements 12 to 14. The 16-argument constructor takes values
// row by row, so its 4th, 8th and 12th arguments land in the same elements.
TEST(Mat4, LayoutIsColumnMajor) {
    const Mat4 t = Mat4::createTranslation(1, 2, 3);
    EXPECT_EQ(t.m[12], 1);
    EXPECT_EQ(t.m[13], 2);
    EXPECT_EQ(t.m[14], 3);
    const Mat4 rowMajorArgs(1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1);
    EXPECT_EQ(rowMajorArgs, Mat4::createTranslation(7, 8, 9));
    EXPECT_TRUE(Mat4().isIdentity());
    EXPECT_TRUE(Mat4::IDENTITY.isIdentity());
}

// Traced: s maps (1,1) to (2,3), then t adds 10 in x, giving (12,3).
TEST(Mat4, ProductsApplyRightOperandFirst) {
    const Mat4 t = Mat4::createTranslation(10, 0, 0);
    const Mat4 s = Mat4::createScale(2, 3, 1);
    // (t * s) scales first, then moves.
    const Vec2 p = (t * s).transformPoint(Vec2(1, 1));
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 3);
    Mat4 chained = t;
    chained.scale(2, 3, 1);
    EXPECT_EQ(chained, t * s);
    Mat4 inPlace = t;
    // The output may be the same object as the first input and still gives the same result as the
    // operator.
    Mat4::multiply(inPlace, s, &inPlace);  // aliasing is allowed
    EXPECT_EQ(inPlace, t * s);

    const Vec2 r = Mat4::createRotationZ(degreesToRadians(90)).transformPoint(Vec2(1, 0));
    EXPECT_NEAR(r.x, 0, 1e-6f);
    EXPECT_NEAR(r.y, 1, 1e-6f);  // counter-clockwise for positive angles
    // transformVector leaves translation out, while transformPoint applies it.
    const Vec3 v = t.transformVector(Vec3(1, 1, 1));
    EXPECT_EQ(v, Vec3(1, 1, 1));  // directions ignore translation
    EXPECT_EQ(t.transformPoint(Vec3(1, 1, 1)), Vec3(11, 1, 1));
}

TEST(Mat4, InverseTable) {
    Mat4 complex = Mat4::createTranslation(3, -4, 5);
    complex.rotateZ(0.7f);
    complex.scale(2, -0.5f, 4);
    // The cases include a negative scale, a combined translate-rotate-scale and a projection. Each
    // must give the identity when multiplied with its inverse in both orders.
    const Mat4 cases[] = {Mat4::IDENTITY,
                          Mat4::createTranslation(1, 2, 3),
                          Mat4::createScale(-2, 4, 0.5f),
                          Mat4::createRotationZ(1.2f),
                          complex,
                          Mat4::createOrthographicOffCenter(0, 800, 0, 600, -1024, 1024)};
    for (const Mat4& m : cases) {
        Mat4 inv;
        ASSERT_TRUE(m.inverse(&inv));
        expectNear(m * inv, Mat4::IDENTITY);
        expectNear(inv * m, Mat4::IDENTITY);
    }
    // A zero y scale makes the matrix singular: inverse returns false and leaves the output
    // unchanged.
    Mat4 untouched = Mat4::createTranslation(1, 1, 1);
    EXPECT_FALSE(Mat4::createScale(1, 0, 1).inverse(&untouched));
    EXPECT_EQ(untouched, Mat4::createTranslation(1, 1, 1));
    // getInversed on the zero matrix is expected to give the identity.
    EXPECT_TRUE(Mat4::ZERO.getInversed().isIdentity());
}

TEST(Mat4, OrthographicMapsTheBoxToClipSpace) {
    // Traced: x from 0 to 800 and y from 0 to 600 map onto -1 to 1 in clip space.
    const Mat4 p = Mat4::createOrthographicOffCenter(0, 800, 0, 600, -1, 1);
    const Vec3 low = p.transformPoint(Vec3(0, 0, 0));
    const Vec3 high = p.transformPoint(Vec3(800, 600, 0));
    EXPECT_FLOAT_EQ(low.x, -1);
    EXPECT_FLOAT_EQ(low.y, -1);
    EXPECT_FLOAT_EQ(high.x, 1);
    EXPECT_FLOAT_EQ(high.y, 1);
}

TEST(Geometry, RectSizeVecAndColours) {
    const Rect r(10, 20, 30, 40);
    struct Case {
        Vec2 point;
        bool inside;
    };
    // Edges count as inside, since (10,20) and (40,60) are opposite corners. A NaN coordinate is
    // outside.
    const Case cases[] = {{{10, 20}, true},    {{40, 60}, true},     {{25, 40}, true},
                          {{9.9f, 30}, false}, {{25, 60.1f}, false}, {{std::nanf(""), 30}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(r.containsPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
    EXPECT_EQ(r.getMaxX(), 40);
    EXPECT_EQ(r.getMidY(), 40);
    EXPECT_TRUE(r.intersectsRect(Rect(40, 60, 5, 5)));
    // Touching at the corner (40,60) counts as intersecting, while a rectangle starting at x 41
    // does not.
    EXPECT_FALSE(r.intersectsRect(Rect(41, 0, 5, 5)));

    EXPECT_EQ(Vec2(1, 2) + Vec2(3, 4), Vec2(4, 6));
    EXPECT_EQ(2.0f * Vec2(1, 2), Vec2(2, 4));
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5);
    EXPECT_EQ(Vec2().getNormalized(), Vec2::ZERO);
    EXPECT_EQ(Size(2, 3) * 2, Size(4, 6));

    // Floats are clamped to 0..1 and rounded, so 0.5 gives 128, -1 gives 0 and 2 gives 255.
    EXPECT_EQ(Color4B(Color4F(1.0f, 0.5f, -1.0f, 2.0f)), Color4B(255, 128, 0, 255));
    EXPECT_EQ(Color4F(Color4B(255, 0, 51, 255)), Color4F(1.0f, 0.0f, 0.2f, 1.0f));
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    // A NaN input is expected to clamp to the lower bound.
    EXPECT_FLOAT_EQ(clampf(std::nanf(""), 0, 1), 0);
}
