/*
 * Supplies the engine's arithmetic: scalar easing, angles in degrees, vectors, quaternions,
 * column-major matrices, bounds, colours and number text. Nothing is remembered between calls;
 * SmoothDamp's velocity lives with the caller. Rotations meet in Quat: Euler, AngleAxis,
 * LookRotation and FromToRotation build one, Mat4::Rotate turns it into a matrix, and EulerAngles
 * reads the angles back from that matrix. Many functions answer degenerate input, such as a
 * zero-length vector, with a fixed fallback instead of dividing by zero.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {

// Never overshoots for a positive step: from 2 towards 5, a step of 1 gives 3 and a step of 4
// gives 5.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float Repeat(float t, float length) {
  if (length == 0.0f) return 0.0f;
  // Uses floor rather than fmod so negatives wrap upwards: -30 with length 360 gives -30 + 360 =
  // 330. The clamp catches rounding at the ends.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// A triangle wave of period 2 * length: with length 3, t = 4 gives 3 - |4 - 3| = 2.
float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

// The shorter signed turn, above -180 and up to 180: from 350 to 10 is 20, and from 10 to 350 the
// wrapped 340 becomes -20.
float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float LerpAngle(float a, float b, float t) {
  float delta = Repeat(b - a, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  // The result is not wrapped: halfway from 350 to 10 is 360, not 0.
  return a + delta * Clamp01(t);
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // Aims at current + delta, not at target, to go the short way round: 350 towards 10 by 5 gives
  // 355.
  return MoveTowards(current, current + delta, maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  // Critically damped spring, solved with a rational approximation of exp.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float originalTarget = target;
  const float maxChange = maxSpeed * smoothTime;
  // Capping the distance the spring sees is what enforces maxSpeed; target is then moved to match
  // the capped distance.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float result = target + (change + temp) * e;
  // True when the step reached or passed the real target from either side. The result then lands
  // on it and the velocity becomes 0, so the spring cannot swing past.
  if ((originalTarget - current > 0.0f) == (result > originalTarget)) {
    result = originalTarget;
    velocity = deltaTime > 0.0f ? (result - originalTarget) / deltaTime : 0.0f;
  }
  return result;
}

float Round(float v) {
  const double d = v;
  double r = std::floor(d + 0.5);
  // Ties go to the even neighbour: 2.5 first becomes 3, which is odd, and drops to 2, while 3.5
  // stays at 4. Double matters, since 0.49999997f + 0.5f would already round to 1 in float.
  if (r - d == 0.5 && std::fmod(r, 2.0) != 0.0) r -= 1.0;
  return static_cast<float>(r);
}

int RoundToInt(float v) {
  // Saturate instead of the undefined out-of-range conversion; NaN gives 0.
  const float r = Round(v);
  if (!(r == r)) return 0;
  // Compares with 2^31 because float cannot hold 2147483647 exactly.
  if (r >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

bool Approximately(float a, float b) {
  // The tolerance is one millionth of the larger magnitude, so 1000 and 1000.0005 match; the
  // epsilon term takes over near zero, where the relative part vanishes.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kFloatEpsilon * 8.0f);
}

// ---- vectors ----------------------------------------------------------------

Vec2 Vec2::Normalized() const {
  const float len = Length();
  return len > 1e-5f ? *this / len : Vec2{};
}

Vec3 Vec3::Normalized() const {
  const float len = Length();
  // A vector of length 1e-5 or less becomes zero, not unit length. AngleAxis, LookRotation and
  // FromToRotation test for exactly that zero.
  return len > 1e-5f ? *this / len : Vec3{};
}

Vec3 Vec3::MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
  const Vec3 d = target - current;
  const float dist = d.Length();
  // The zero test matters for a negative maxDistance, where equal points would otherwise lead to 0
  // / 0.
  if (dist <= maxDistance || dist == 0.0f) return target;
  return current + d / dist * maxDistance;
}

float Vec3::Angle(const Vec3& a, const Vec3& b) {
  const float denom = std::sqrt(a.LengthSquared() * b.LengthSquared());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine just past 1, where acos returns NaN.
  return std::acos(Clamp(Dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float Vec3::SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  const float angle = Angle(from, to);
  // The axis only decides the sign: from (0, 0, 1) to (1, 0, 0) the cross product is (0, 1, 0), so
  // about (0, 1, 0) the angle is +90.
  return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
}

Vec3 Vec3::Project(const Vec3& v, const Vec3& onNormal) {
  const float sq = onNormal.LengthSquared();
  if (sq < 1e-12f) return {};
  // Dividing by the squared length lets onNormal have any length: (3, 4, 0) onto (2, 0, 0) is 2 *
  // 6 / 4 = 3 along x.
  return onNormal * (Dot(v, onNormal) / sq);
}

// A near-zero normal projects to zero, so v comes back unchanged.
Vec3 Vec3::ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - Project(v, planeNormal); }

Vec3 Vec3::ClampLength(const Vec3& v, float maxLength) {
  const float sq = v.LengthSquared();
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

// ---- rotations ----------------------------------------------------------------

Quat Quat::Euler(float x, float y, float z) {
  // A quaternion stores the sine and cosine of half its angle: 90 degrees about Y gives y = w =
  // 0.7071.
  const float hx = x * kDeg2Rad * 0.5f, hy = y * kDeg2Rad * 0.5f, hz = z * kDeg2Rad * 0.5f;
  const Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
  const Quat qy{0, std::sin(hy), 0, std::cos(hy)};
  const Quat qz{0, 0, std::sin(hz), std::cos(hz)};
  return qy * qx * qz;  // Z applied first, then X, then Y
}

Quat Quat::AngleAxis(float degrees, const Vec3& axis) {
  const Vec3 n = axis.Normalized();
  if (n.LengthSquared() == 0.0f) return Identity();
  const float h = degrees * kDeg2Rad * 0.5f;
  const float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

namespace {
// Quaternion from an orthonormal basis given as the matrix's columns.
Quat FromBasis(const Vec3& c0, const Vec3& c1, const Vec3& c2) {
  const float m00 = c0.x, m10 = c0.y, m20 = c0.z;
  const float m01 = c1.x, m11 = c1.y, m21 = c1.z;
  const float m02 = c2.x, m12 = c2.y, m22 = c2.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  // For a rotation the trace is 4w² - 1, so a positive one means w is above 0.5 and good to divide
  // by. Otherwise the largest diagonal entry picks x, y or z. In each branch s is four times the
  // chosen component, which keeps the divisions away from zero.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Quat::Normalize(q);
}
}  // namespace

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 z = forward.Normalized();
  if (z.LengthSquared() == 0.0f) return Identity();
  Vec3 x = Vec3::Cross(up, z).Normalized();
  if (x.LengthSquared() == 0.0f) {
    // up is parallel to forward: any perpendicular will do, keep it stable.
    x = Vec3::Cross(std::fabs(z.y) < 0.99f ? Vec3::Up() : Vec3::Forward(), z).Normalized();
    if (x.LengthSquared() == 0.0f) x = Vec3::Right();
  }
  // Needs no normalising, as z and x are perpendicular unit vectors. Forward is kept exactly,
  // while up is only a hint that gets bent to fit.
  const Vec3 y = Vec3::Cross(z, x);
  return FromBasis(x, y, z);
}

Quat Quat::FromToRotation(const Vec3& from, const Vec3& to) {
  const Vec3 a = from.Normalized(), b = to.Normalized();
  if (a.LengthSquared() == 0.0f || b.LengthSquared() == 0.0f) return Identity();
  const float d = Vec3::Dot(a, b);
  if (d > 0.999999f) return Identity();
  // Opposite directions leave both the cross product and 1 + d near zero, so a half turn about an
  // axis perpendicular to a is used. Up steps in when a lies along Right.
  if (d < -0.999999f) {
    Vec3 axis = Vec3::Cross(Vec3::Right(), a);
    if (axis.LengthSquared() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
    return AngleAxis(180.0f, axis);
  }
  const Vec3 c = Vec3::Cross(a, b);
  // With angle t between a and b, this is the wanted quaternion times 2cos(t/2), so normalising
  // finishes it without trigonometry. At 90 degrees w is 1 / sqrt(2) = 0.7071.
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quat Quat::Inverse(const Quat& q) {
  const float n = Dot(q, q);
  if (n == 0.0f) return Identity();
  // Dividing by the squared length makes this right for quaternions that are not unit length too.
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quat Quat::Normalize(const Quat& q) {
  const float n = std::sqrt(Dot(q, q));
  if (n < 1e-12f) return Identity();
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

float Quat::Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the absolute value. Tiny angles snap to exactly 0, which
  // RotateTowards checks before dividing.
  const float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat Quat::Lerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  // Flipping b's sign keeps its rotation but makes the blend take the shorter arc.
  const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  return Normalize({a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
                    a.w + (b.w * sign - a.w) * t});
}

Quat Quat::SlerpUnclamped(const Quat& a, const Quat& b0, float t) {
  Quat b = b0;
  float cosTheta = Dot(a, b);
  if (cosTheta < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  // For nearly equal rotations sin(theta) approaches zero, so a normalised straight blend avoids
  // the division below.
  if (cosTheta > 0.9995f) {
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
  }
  const float theta = std::acos(cosTheta);
  const float s = std::sin(theta);
  // With theta at 90 degrees and t = 0.5, both weights are sin 45 / sin 90 = 0.7071.
  const float wa = std::sin((1.0f - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quat Quat::Slerp(const Quat& a, const Quat& b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Quat Quat::RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // Turns 30 of 90 degrees with t = 1/3. Only the upper end is bounded, so a negative maxDegrees
  // turns away from the goal.
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Vec3 Quat::EulerAngles() const {
  const Mat4 r = Mat4::Rotate(Normalize(*this));
  // r = Ry * Rx * Rz, so m12 = -sin(x), m02/m22 give y and m10/m11 give z.
  const float sx = Clamp(-r.At(1, 2), -1.0f, 1.0f);
  float ex, ey, ez;
  ex = std::asin(sx);
  if (std::fabs(sx) < 0.9999995f) {
    ey = std::atan2(r.At(0, 2), r.At(2, 2));
    ez = std::atan2(r.At(1, 0), r.At(1, 1));
  } else {
    // Looking straight up or down: Y and Z turn about the same axis, put it all in Y.
    ey = std::atan2(-r.At(2, 0), r.At(0, 0));
    ez = 0.0f;
  }
  // Brings angles into 0 up to but not including 360: -10 becomes 350. The last test catches a
  // tiny negative that rounds to exactly 360 when added.
  auto wrap = [](float rad) {
    float d = rad * kRad2Deg;
    d = std::fmod(d, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;
    return d;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

void Quat::ToAngleAxis(float& degrees, Vec3& axis) const {
  const Quat q = Normalize(*this);
  degrees = 2.0f * std::acos(Clamp(q.w, -1.0f, 1.0f)) * kRad2Deg;
  // As w is the cosine of the half angle, this is its sine, and dividing by it recovers the unit
  // axis. Near zero the axis is undefined, so Right is returned.
  const float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
  axis = s < 1e-6f ? Vec3::Right() : Vec3{q.x / s, q.y / s, q.z / s};
}

// ---- matrices ----------------------------------------------------------------

Mat4 Mat4::Translate(const Vec3& t) {
  Mat4 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

// Expects a unit quaternion; any other length distorts the matrix, which is why EulerAngles
// normalises first.
Mat4 Mat4::Rotate(const Quat& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Mat4 r;
  r.At(0, 0) = 1 - 2 * (y * y + z * z);
  r.At(0, 1) = 2 * (x * y - z * w);
  r.At(0, 2) = 2 * (x * z + y * w);
  r.At(1, 0) = 2 * (x * y + z * w);
  r.At(1, 1) = 1 - 2 * (x * x + z * z);
  r.At(1, 2) = 2 * (y * z - x * w);
  r.At(2, 0) = 2 * (x * z - y * w);
  r.At(2, 1) = 2 * (y * z + x * w);
  r.At(2, 2) = 1 - 2 * (x * x + y * y);
  return r;
}

Mat4 Mat4::Scale(const Vec3& s) {
  Mat4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

Mat4 Mat4::TRS(const Vec3& t, const Quat& q, const Vec3& s) {
  Mat4 r = Rotate(q);
  // Scaling the three columns equals Rotate(q) * Scale(s) without a full product, so a point is
  // scaled, then turned, then moved.
  for (int i = 0; i < 3; ++i) {
    r.m[0 + i] *= s.x;
    r.m[4 + i] *= s.y;
    r.m[8 + i] *= s.z;
  }
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

// Maps depth to -1 at zNear and 1 at zFar after the divide by w. With 1 and 3 the depth row is -2
// and -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
  const float f = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
  Mat4 r;
  // Entries not set below must be 0; a 1 left at (3, 3) would spoil w = -z.
  for (float& v : r.m) v = 0.0f;
  r.At(0, 0) = f / aspect;
  r.At(1, 1) = f;
  r.At(2, 2) = (zFar + zNear) / (zNear - zFar);
  r.At(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
  r.At(3, 2) = -1.0f;
  return r;
}

Mat4 Mat4::Orthographic(float left, float right, float bottom, float top, float zNear, float zFar) {
  Mat4 r;
  // Scale and offset together map each range to -1..1: with left 0 and right 800, x = 800 gives 2
  // - 1 = 1.
  r.At(0, 0) = 2.0f / (right - left);
  r.At(1, 1) = 2.0f / (top - bottom);
  r.At(2, 2) = -2.0f / (zFar - zNear);
  r.At(0, 3) = -(right + left) / (right - left);
  r.At(1, 3) = -(top + bottom) / (top - bottom);
  r.At(2, 3) = -(zFar + zNear) / (zFar - zNear);
  return r;
}

Mat4 Mat4::View(const Vec3& position, const Quat& rotation) {
  // Inverse of the camera's pose, then flip Z: our cameras look along +Z,
  // OpenGL's eye space looks along -Z.
  const Mat4 inv = Rotate(Quat::Inverse(rotation)) * Translate(-position);
  Mat4 flip = Scale({1, 1, -1});
  // The flip stands on the left so that it acts last, once the pose has been undone.
  return flip * inv;
}

// The right-hand matrix acts on a vector first.
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += At(rr, k) * o.At(k, c);
      r.At(rr, c) = s;
    }
  return r;
}

Vec4 Mat4::operator*(const Vec4& v) const {
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z + At(0, 3) * v.w,
          At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z + At(1, 3) * v.w,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z + At(2, 3) * v.w,
          At(3, 0) * v.x + At(3, 1) * v.y + At(3, 2) * v.z + At(3, 3) * v.w};
}

Vec3 Mat4::MultiplyPoint(const Vec3& p) const {
  const Vec4 r = *this * Vec4(p, 1.0f);
  // The divide matters for Perspective matrices; w = 0 has no finite point, so the coordinates are
  // left undivided.
  const float w = r.w != 0.0f ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}

// Ignores the bottom row, so it matches MultiplyPoint only for matrices without perspective, such
// as those from TRS.
Vec3 Mat4::MultiplyPoint3x4(const Vec3& p) const {
  return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
          At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
          At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

// Leaves out the translation column, so directions turn and scale but do not move.
Vec3 Mat4::MultiplyVector(const Vec3& v) const {
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Mat4 Mat4::Transposed() const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) r.At(rr, c) = At(c, rr);
  return r;
}

Mat4 Mat4::Inverse() const {
  // Cofactor expansion (column-major indices as in the classic GLU code).
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // inv holds the cofactors already transposed, so expanding along the first column reuses four of
  // them.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Small scales count as singular too: a uniform 1e-7 has determinant 1e-21 and yields the
  // identity.
  if (std::fabs(det) < 1e-20f) return Identity();
  det = 1.0f / det;
  Mat4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
  return r;
}

Bounds Bounds::Transformed(const Mat4& mat) const {
  Bounds out;
  if (!valid) return out;
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick min or max per axis: i = 5 takes max.x, min.y, max.z. All eight corners
    // are needed, since a rotation can make any of them the extreme.
    const Vec3 corner{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    out.Encapsulate(mat.MultiplyPoint3x4(corner));
  }
  return out;
}

// ---- colour ----------------------------------------------------------------

bool Color::FromHex(const std::string& hex, Color& out) {
  if (hex.size() != 6 && hex.size() != 8) return false;
  uint32_t v = 0;
  for (char c : hex) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  if (hex.size() == 6) {
    out = FromRgb(v);
  } else {
    // The last two digits are alpha and are shifted off before the colour is read: "11223380"
    // gives 112233 with alpha 128 / 255.
    out = FromRgb(v >> 8, (v & 0xFF) / 255.0f);
  }
  return true;
}

uint32_t Color::ToRgba8() const {
  auto byte = [](float f) { return static_cast<uint32_t>(std::lround(Clamp01(f) * 255.0f)); };
  // Red sits in the lowest byte, so opaque red is 0xFF0000FF.
  return byte(r) | (byte(g) << 8) | (byte(b) << 16) | (byte(a) << 24);
}

// ---- number formats ---------------------------------------------------------

namespace {
std::string ShortestText(double v) {
  char buf[64];
  // Stops at the first precision that reads back as the same double; 17 digits suffice for every
  // finite one.
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}
}  // namespace

std::string FormatNumber(double value, const std::string& format) {
  if (format.empty() || (format[0] != 'F' && format[0] != 'N' && format[0] != 'f' && format[0] != 'n'))
    return ShortestText(value);
  // "F" and "N" without a count mean two decimals.
  int decimals = format.size() == 1 ? 2 : 0;
  for (size_t i = 1; i < format.size(); ++i) {
    if (format[i] < '0' || format[i] > '9') return ShortestText(value);
    decimals = decimals * 10 + (format[i] - '0');
    // Keeps the count inside the 60 decimals printed below, so the rounding digit exists, and
    // stops the int from overflowing.
    if (decimals > 30) return ShortestText(value);
  }
  const bool grouped = format[0] == 'N' || format[0] == 'n';
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

  // The exact decimal expansion of the double (glibc prints it exactly), then
  // round half away from zero by hand.
  const bool negative = std::signbit(value);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.60f", std::fabs(value));
  std::string digits = buf;
  const size_t dot = digits.find('.');
  std::string intPart = digits.substr(0, dot);
  std::string frac = digits.substr(dot + 1);
  // One digit decides because the expansion is exact: 2.675 is stored slightly below itself, so F2
  // gives 2.67, while 0.125 gives 0.13.
  const bool roundUp = frac[static_cast<size_t>(decimals)] >= '5';
  frac.resize(static_cast<size_t>(decimals));
  std::string all = intPart + frac;
  if (roundUp) {
    int i = static_cast<int>(all.size()) - 1;
    // Carries through the nines with the point removed: 9.96 as F1 starts as "99", turns into
    // "00", gains a leading 1 and is split again as 10.0.
    while (i >= 0) {
      if (all[static_cast<size_t>(i)] == '9') {
        all[static_cast<size_t>(i)] = '0';
        --i;
      } else {
        ++all[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) all.insert(all.begin(), '1');
  }
  intPart = all.substr(0, all.size() - static_cast<size_t>(decimals));
  frac = all.substr(all.size() - static_cast<size_t>(decimals));
  if (intPart.empty()) intPart = "0";

  if (grouped && intPart.size() > 3) {
    std::string g;
    for (size_t i = 0; i < intPart.size(); ++i) {
      // A comma goes wherever a multiple of three digits remains: 1234567 becomes 1,234,567.
      if (i != 0 && (intPart.size() - i) % 3 == 0) g.push_back(',');
      g.push_back(intPart[i]);
    }
    intPart = g;
  }
  // Tested after rounding, so -0.001 as F2 prints 0.00 without a minus sign.
  const bool isZero = all.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (negative && !isZero) out.push_back('-');
  out += intPart;
  if (decimals > 0) {
    out.push_back('.');
    out += frac;
  }
  return out;
}

}  // namespace engine
