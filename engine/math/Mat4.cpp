/*
 * Implements the column-major 4x4 matrix: construction from the identity, a column-major array or
 * row-major arguments, factory matrices for translation, scale, z rotation and orthographic
 * projection, the product, the inverse and point transforms. Factories start from the identity or
 * from zero and set only the entries they need. The member transforms post-multiply through
 * operator*=, and multiply computes into a temporary so an operand can be its own destination.
 */
#include "math/Mat4.h"

#include <cmath>
#include <cstring>

namespace cocos2d {

namespace {
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kZero[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}  // namespace

const Mat4 Mat4::IDENTITY;
const Mat4 Mat4::ZERO(kZero);

Mat4::Mat4() {
    std::memcpy(m, kIdentity, sizeof(m));
}

Mat4::Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
           float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
    // Transposes the row-major arguments: m12 (row 1, column 2) lands at index 4, and m14, the x
    // translation, at index 12.
    m[0] = m11;
    m[1] = m21;
    m[2] = m31;
    m[3] = m41;
    m[4] = m12;
    m[5] = m22;
    m[6] = m32;
    m[7] = m42;
    m[8] = m13;
    m[9] = m23;
    m[10] = m33;
    m[11] = m43;
    m[12] = m14;
    m[13] = m24;
    m[14] = m34;
    m[15] = m44;
}

Mat4::Mat4(const float* columnMajor) {
    std::memcpy(m, columnMajor, sizeof(m));
}

Mat4 Mat4::createTranslation(float x, float y, float z) {
    Mat4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Mat4 Mat4::createScale(float x, float y, float z) {
    Mat4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Mat4 Mat4::createRotationZ(float radians) {
    Mat4 r;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Column 0 becomes (c, s) and column 1 becomes (-s, c); at pi/2 the x axis (1, 0) is sent to
    // (0, 1).
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

Mat4 Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                       float zFar) {
    // Starts from zero rather than the identity, so m[15] is set explicitly. For left 0 and right
    // 480, m[0] is 2/480 and m[12] is -1, sending x 0 to -1 and x 480 to 1.
    Mat4 r(kZero);
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = -2.0f / (zFar - zNear);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(zFar + zNear) / (zFar - zNear);
    r.m[15] = 1.0f;
    return r;
}

void Mat4::multiply(const Mat4& a, const Mat4& b, Mat4* dst) {
    // Without this temporary, a dst aliasing a or b, as in operator*=, would be read after some of
    // its entries had been overwritten.
    float out[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
            out[col * 4 + row] = sum;
        }
    }
    std::memcpy(dst->m, out, sizeof(out));
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    multiply(*this, o, &r);
    return r;
}

Mat4& Mat4::operator*=(const Mat4& o) {
    multiply(*this, o, this);
    return *this;
}

bool Mat4::operator==(const Mat4& o) const {
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i]) return false;
    return true;
}

void Mat4::setIdentity() {
    std::memcpy(m, kIdentity, sizeof(m));
}
bool Mat4::isIdentity() const {
    return *this == IDENTITY;
}

// this = this * T, so the translation reaches a point before the transform already held.
void Mat4::translate(float x, float y, float z) {
    *this *= createTranslation(x, y, z);
}
void Mat4::scale(float x, float y, float z) {
    *this *= createScale(x, y, z);
}
void Mat4::rotateZ(float radians) {
    *this *= createRotationZ(radians);
}

bool Mat4::inverse(Mat4* dst) const {
    // Cofactor expansion by 2x2 sub-determinants of the upper and lower halves.
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];
    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    // The negated test also rejects a NaN determinant; r is copied to dst only after this, which
    // leaves dst unchanged on failure.
    if (!(std::fabs(det) > 1e-12f)) return false;

    float r[16];
    r[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    r[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    r[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    r[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;
    r[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    r[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    r[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    r[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;
    r[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    r[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    r[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    r[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;
    r[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    r[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    r[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    r[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;
    for (float& v : r) v /= det;
    std::memcpy(dst->m, r, sizeof(r));
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 r;
    // r starts as the identity and inverse leaves it unchanged on failure, which is where the
    // identity result comes from.
    inverse(&r);
    return r;
}

Vec2 Mat4::transformPoint(const Vec2& p) const {
    // Only columns 0, 1 and 3 take part, since z is 0 and w is 1.
    return Vec2(m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]);
}

Vec3 Mat4::transformPoint(const Vec3& p) const {
    return Vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

Vec3 Mat4::transformVector(const Vec3& v) const {
    return Vec3(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

}  // namespace cocos2d
