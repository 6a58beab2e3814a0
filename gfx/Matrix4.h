// Matrix4: the 4 x 4 matrices of the drawing layer, column-major as GL takes
// them, with the few constructions a frame needs (the perspective, the
// orthographic pixel projections, turns and moves). Plain arithmetic, no GL.
#pragma once

struct Matrix4 {
    float m[16]; // column-major: m[column * 4 + row]
};

Matrix4 IdentityMatrix();
// a * b: b applied first, as GL's glMultMatrix.
Matrix4 MultiplyMatrices(const Matrix4& a, const Matrix4& b);
Matrix4 TranslationMatrix(float x, float y, float z);
// matrix * TranslationMatrix(x, y, z), as glTranslatef computes it.
Matrix4 TranslatedMatrix(const Matrix4& matrix, float x, float y, float z);
// A turn of `degrees` about the axis (x, y, z), counter-clockwise looking down
// the axis towards the origin.
Matrix4 RotationMatrix(float degrees, float x, float y, float z);
// A perspective of `fovY` degrees vertically, width / height = aspect.
Matrix4 PerspectiveMatrix(double fovY, double aspect, double zNear, double zFar);
Matrix4 OrthographicMatrix(double left, double right, double bottom, double top, double zNear,
                           double zFar);
