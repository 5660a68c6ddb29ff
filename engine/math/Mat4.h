#pragma once

#include "math/Vec2.h"
#include "math/Vec3.h"

namespace cocos2d {

/// A 4x4 float matrix in column-major order (m[column * 4 + row]), the layout OpenGL takes.
///
/// Points are column vectors: `a * b` applied to a point applies `b` first, then `a`. The member
/// helpers `translate`, `scale` and `rotateZ` post-multiply (this = this * T), so a chain of calls
/// reads in the order a node's transform is built. Plain value type; any thread.
class Mat4 {
public:
    float m[16];

    /// The identity matrix.
    Mat4();
    /// Takes the sixteen values in row-major reading order (m11 m12 m13 m14 on the first row).
    Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
         float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    /// Takes sixteen values already in column-major order.
    explicit Mat4(const float* columnMajor);

    static Mat4 createTranslation(float x, float y, float z);
    static Mat4 createScale(float x, float y, float z);
    /// Rotation about the z axis by `radians`, counter-clockwise when x points right and y up.
    static Mat4 createRotationZ(float radians);
    /// The orthographic projection that maps the box [left,right] x [bottom,top] x [-zNear,-zFar] onto
    /// OpenGL's clip cube.
    static Mat4 createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar);
    /// dst = a * b. `dst` may alias either operand.
    static void multiply(const Mat4& a, const Mat4& b, Mat4* dst);

    Mat4 operator*(const Mat4& o) const;
    Mat4& operator*=(const Mat4& o);
    bool operator==(const Mat4& o) const;
    bool operator!=(const Mat4& o) const { return !(*this == o); }

    void setIdentity();
    bool isIdentity() const;

    void translate(float x, float y, float z);
    void scale(float x, float y, float z);
    void rotateZ(float radians);

    /// The inverse; false (and `dst` untouched) when the matrix is singular.
    bool inverse(Mat4* dst) const;
    /// The inverse, or the identity when the matrix is singular.
    Mat4 getInversed() const;

    /// The point (x, y, 0, 1) transformed; the result's x and y.
    Vec2 transformPoint(const Vec2& p) const;
    /// The point (x, y, z, 1) transformed, without perspective division.
    Vec3 transformPoint(const Vec3& p) const;
    /// The direction (x, y, z, 0) transformed (translation ignored).
    Vec3 transformVector(const Vec3& v) const;

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;
};

}  // namespace cocos2d
