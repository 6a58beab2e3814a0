// Matrix4: column-major matrices and the frame's constructions.
//
// The arithmetic is single precision in the order fixed-function GL (Mesa)
// has always done it, so that a vertex lands on the very same pixel, texel
// and depth as in the pictures of the fixed-function renderer: at 16 bits a
// colour or depth a hair apart can round a whole step apart.
#include "gfx/Matrix4.h"

#include <cmath>

// Builds the drawing matrices by starting from identity or zeros and filling in only the elements
// that differ. Results are returned by value and the arguments stay as they were, so calls can be
// nested and no state is shared. Angles arrive in degrees and are scaled in double precision
// before the sine and cosine are taken.
static constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// Element (row, column).
static float& At(Matrix4& matrix, int row, int column) {
    return matrix.m[column * 4 + row];
}

Matrix4 IdentityMatrix() {
    Matrix4 identity{};
    for (int n = 0; n < 4; ++n)
        identity.m[n * 5] = 1.0f;
    return identity;
}

Matrix4 MultiplyMatrices(const Matrix4& a, const Matrix4& b) {
    Matrix4 product{};
    for (int row = 0; row < 4; ++row) {
        const float a0 = a.m[row], a1 = a.m[4 + row], a2 = a.m[8 + row], a3 = a.m[12 + row];
        for (int column = 0; column < 4; ++column) {
            const float* bc = &b.m[column * 4];
            // Summed left to right in float: regrouping the terms can change the last bit of the
            // result.
            product.m[column * 4 + row] = a0 * bc[0] + a1 * bc[1] + a2 * bc[2] + a3 * bc[3];
        }
    }
    return product;
}

Matrix4 TranslationMatrix(float x, float y, float z) {
    Matrix4 moved = IdentityMatrix();
    moved.m[12] = x;
    moved.m[13] = y;
    moved.m[14] = z;
    return moved;
}

// Only the last column differs from the input, so this saves a full multiplication. The fourth row
// is worked out too, which keeps the result right for a matrix that already holds a perspective.
Matrix4 TranslatedMatrix(const Matrix4& matrix, float x, float y, float z) {
    Matrix4 moved = matrix;
    for (int row = 0; row < 4; ++row)
        moved.m[12 + row] =
            matrix.m[row] * x + matrix.m[4 + row] * y + matrix.m[8 + row] * z + matrix.m[12 + row];
    return moved;
}

// The three single-axis cases leave exact zeros and ones in the untouched elements and use only
// the sign of the axis, not its length. Other axes are normalised first and take the general
// formula.
Matrix4 RotationMatrix(float degrees, float x, float y, float z) {
    const float s = std::sin(static_cast<float>(degrees * kDegreesToRadians));
    const float c = std::cos(static_cast<float>(degrees * kDegreesToRadians));
    Matrix4 turned = IdentityMatrix();
    // A turn about one axis, the frame's only kind, set directly.
    if (y == 0.0f && z == 0.0f && x != 0.0f) {
        At(turned, 1, 1) = At(turned, 2, 2) = c;
        // A negative axis is the same turn backwards, so only the sine's signs swap. At 90 degrees
        // about +x, s is 1 and +y goes to +z.
        At(turned, 1, 2) = x < 0.0f ? s : -s;
        At(turned, 2, 1) = x < 0.0f ? -s : s;
        return turned;
    }
    if (x == 0.0f && z == 0.0f && y != 0.0f) {
        At(turned, 0, 0) = At(turned, 2, 2) = c;
        // The signs sit the other way round than for x and z: 90 degrees about +y takes +z to +x.
        At(turned, 0, 2) = y < 0.0f ? -s : s;
        At(turned, 2, 0) = y < 0.0f ? s : -s;
        return turned;
    }
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        At(turned, 0, 0) = At(turned, 1, 1) = c;
        At(turned, 0, 1) = z < 0.0f ? s : -s;
        At(turned, 1, 0) = z < 0.0f ? -s : s;
        return turned;
    }
    // An axis of length zero has no direction to turn about; it yields the identity instead of a
    // division by zero.
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f)
        return turned;
    x /= length;
    y /= length;
    z /= length;
    const float t = 1.0f - c;
    At(turned, 0, 0) = t * x * x + c;
    At(turned, 0, 1) = t * x * y - s * z;
    At(turned, 0, 2) = t * x * z + s * y;
    At(turned, 1, 0) = t * x * y + s * z;
    At(turned, 1, 1) = t * y * y + c;
    At(turned, 1, 2) = t * y * z - s * x;
    At(turned, 2, 0) = t * x * z - s * y;
    At(turned, 2, 1) = t * y * z + s * x;
    At(turned, 2, 2) = t * z * z + c;
    return turned;
}

// The eye looks down -z, and m[11] = -1 with m[15] left at 0 makes w the distance ahead. With
// zNear 1 and zFar 3, m[10] is -2 and m[14] is -3, so z = -1 lands at depth -1 and z = -3 at 3 / 3
// = 1. The angle, the aspect and zFar - zNear must not be zero.
Matrix4 PerspectiveMatrix(double fovY, double aspect, double zNear, double zFar) {
    const double radians = fovY / 2.0 * kDegreesToRadians;
    const double cotangent = std::cos(radians) / std::sin(radians);
    const double depth = zFar - zNear;
    Matrix4 p{};
    p.m[0] = static_cast<float>(cotangent / aspect);
    p.m[5] = static_cast<float>(cotangent);
    p.m[10] = static_cast<float>(-(zFar + zNear) / depth);
    p.m[11] = -1.0f;
    p.m[14] = static_cast<float>(-2.0 * zNear * zFar / depth);
    return p;
}

// Maps each range onto -1..1: for left 0 and right 800, m[0] is 0.0025 and m[12] is -1, so x = 800
// gives 1. Opposite bounds must differ, also after narrowing to float.
Matrix4 OrthographicMatrix(double left, double right, double bottom, double top, double zNear,
                           double zFar) {
    const float l = static_cast<float>(left), r = static_cast<float>(right);
    const float b = static_cast<float>(bottom), t = static_cast<float>(top);
    const float n = static_cast<float>(zNear), f = static_cast<float>(zFar);
    Matrix4 o = IdentityMatrix();
    o.m[0] = 2.0f / (r - l);
    o.m[5] = 2.0f / (t - b);
    o.m[10] = -2.0f / (f - n);
    o.m[12] = -(r + l) / (r - l);
    o.m[13] = -(t + b) / (t - b);
    o.m[14] = -(f + n) / (f - n);
    return o;
}
