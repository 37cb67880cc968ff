/*
 * Keeps the parent/child links and the local poses, and works out world poses only when they are
 * read. Setters write local values and call MarkChanged, which flags the whole subtree; the next
 * world read passes through UpdateWorld, which refreshes dirty ancestors before this transform.
 * World-space setters convert their input through the parent first, so what they store is still a
 * local pose. The motion helpers at the end are built on those setters.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

// The world pose is read before any link changes, since its getters depend on parent_. Passing the
// current parent, the transform itself or one of its descendants changes nothing and sends no
// notification.
void Transform::SetParent(Transform* parent, bool keepWorldPose) {
  if (parent == parent_ || parent == this) return;
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  const Vec3 worldScale = LossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) {
    if (parent_) {
      localPosition_ = parent_->InverseTransformPoint(worldPos);
      localRotation_ = Quat::Inverse(parent_->Rotation()) * worldRot;
      const Vec3 ps = parent_->LossyScale();
      // Divides axis by axis: a world scale of 6 under a parent scale of 2 becomes 3. An axis the
      // parent flattens to 0 has no solution and becomes 0 rather than infinity.
      localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                     ps.z != 0 ? worldScale.z / ps.z : 0};
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  MarkChanged();
  // Comes last, so the owner is told once the links and the pose are both final.
  owner_->OnParentChanged();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (child->gameObject().Name() == head) {
      if (slash == std::string_view::npos) return child;
      // A dead end does not stop the search: for "A/B" with two children named A, the second is
      // tried when the first has no B.
      if (Transform* found = child->Find(path.substr(slash + 1))) return found;
    }
  }
  return nullptr;
}

Transform* Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

int Transform::SiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index counts positions after this transform was taken out. With children A, B, C, moving A
  // to 2 leaves B, C and inserts at the end, giving B, C, A.
  index = Clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

void Transform::MarkChanged() {
  worldDirty_ = true;
  hasChanged_ = true;
  // The walk does not stop at a child that is already dirty: ClearChanged may have reset
  // hasChanged_ while worldDirty_ is still set, and that subtree would miss the new change.
  for (Transform* child : children_) child->MarkChanged();
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkChanged();
}
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = Quat::Normalize(q);
  MarkChanged();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkChanged();
}
void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
  localPosition_ = p;
  localRotation_ = Quat::Normalize(q);
  MarkChanged();
}

void Transform::UpdateWorld() const {
  // One flag is enough because MarkChanged dirties all descendants and a refresh updates the
  // parent first, so a dirty ancestor implies a dirty transform here.
  if (!worldDirty_) return;
  const Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    world_ = parent_->LocalToWorldMatrix() * local;
    worldRotation_ = Quat::Normalize(parent_->Rotation() * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  worldDirty_ = false;
}

const Mat4& Transform::LocalToWorldMatrix() const {
  UpdateWorld();
  return world_;
}

Vec3 Transform::Position() const {
  UpdateWorld();
  return {world_.m[12], world_.m[13], world_.m[14]};
}

Quat Transform::Rotation() const {
  UpdateWorld();
  return worldRotation_;
}

Vec3 Transform::LossyScale() const {
  if (!parent_) return localScale_;
  // Multiplies axis by axis and ignores rotation between the levels: parent (2, 1, 1) and child
  // (3, 1, 1) give (6, 1, 1) even when the child is turned.
  return Vec3::Scale(parent_->LossyScale(), localScale_);
}

void Transform::SetPosition(const Vec3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  MarkChanged();
}

void Transform::SetRotation(const Quat& q) {
  // World rotation is parent * local, so the parent's inverse has to be applied from the left.
  localRotation_ = Quat::Normalize(parent_ ? Quat::Inverse(parent_->Rotation()) * q : q);
  MarkChanged();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  localRotation_ = Quat::Normalize(parent_ ? Quat::Inverse(parent_->Rotation()) * q : q);
  MarkChanged();
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }

namespace {
// Solves L * x = v for the 3x3 linear part L of a local-to-world matrix, in
// double precision. Under a non-uniformly scaled parent with a rotated child
// L is sheared, so undoing rotation and lossy scale one by one would be wrong.
// False when L is singular (a zero scale).
bool SolveLinear(const Mat4& m, const Vec3& v, Vec3& out) {
  double a[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r][c] = m.At(r, c);
  const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  const double scale = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]) + 1e-30;
  // A determinant grows with the cube of the size, so the limit is cubed too: a uniform scale of
  // 0.001 gives 1e-9 against about 2.7e-20 and is still solved. The negated comparison also
  // rejects NaN.
  if (!(std::fabs(det) > 1e-12 * scale * scale * scale)) return false;
  const double inv[3][3] = {
      {c00, a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][1] * a[1][2] - a[0][2] * a[1][1]},
      {c01, a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][2] * a[1][0] - a[0][0] * a[1][2]},
      {c02, a[0][1] * a[2][0] - a[0][0] * a[2][1], a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
  const double x[3] = {v.x, v.y, v.z};
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = (inv[i][0] * x[0] + inv[i][1] * x[1] + inv[i][2] * x[2]) / det;
  out = {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2])};
  return true;
}
}  // namespace

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  return InverseTransformVector(p - Position());
}

Vec3 Transform::TransformVector(const Vec3& v) const { return LocalToWorldMatrix().MultiplyVector(v); }

Vec3 Transform::InverseTransformVector(const Vec3& v) const {
  Vec3 out;
  if (SolveLinear(LocalToWorldMatrix(), v, out)) return out;
  // A zero scale on some axis: undo rotation and scale one by one, leaving
  // the flattened axes at 0.
  const Vec3 local = Quat::Inverse(Rotation()) * v;
  const Vec3 s = LossyScale();
  return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Transform::Translate(const Vec3& delta, Space relativeTo) {
  // For Space::Self the delta is rotated but not scaled, so one unit stays one world unit on an
  // enlarged object.
  SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vec3& axis, float degrees, Space relativeTo) {
  const Quat r = Quat::AngleAxis(degrees, axis);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * Rotation());
}

void Transform::Rotate(const Vec3& e, Space relativeTo) {
  const Quat r = Quat::Euler(e);
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * Rotation());
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  const Quat r = Quat::AngleAxis(degrees, axis);
  SetPositionAndRotation(point + r * (Position() - point), r * Rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
  const Vec3 d = target - Position();
  // With the target at this position there is no direction to face, so the rotation is kept.
  if (d.LengthSquared() > 0.0f) SetRotation(Quat::LookRotation(d, up));
}

}  // namespace engine
