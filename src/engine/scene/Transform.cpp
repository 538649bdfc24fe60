/*
 * Computes world values by walking up the chain of parents on each call, and turns world values
 * back into local ones for the setters. Nothing is cached, so a change to a parent shows at once
 * in its descendants. Reparenting updates both sides of the link, then the world's lists and the
 * active flags.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

Matrix2D Transform::WorldMatrix() const {
    Matrix2D local = Matrix2D::Trs(localPosition_.xy(), localRotation_, localScale_.xy());
    // The parent's matrix stands on the left, so a point goes through the local transform first.
    return parent_ ? parent_->transform().WorldMatrix() * local : local;
}

Vec3 Transform::Position() const {
    if (!parent_) return localPosition_;
    const Transform& p = parent_->transform();
    Vec2 xy = p.WorldMatrix().Apply(localPosition_.xy());
    // Depth only adds up: a parent's scale does not stretch it. Parent z 2 and local z 3 give 5.
    return {xy.x, xy.y, p.Position().z + localPosition_.z};
}

void Transform::SetPosition(Vec3 world) {
    if (!parent_) {
        localPosition_ = world;
        return;
    }
    const Transform& p = parent_->transform();
    Vec2 xy = p.WorldMatrix().Inverse().Apply(world.xy());
    localPosition_ = {xy.x, xy.y, world.z - p.Position().z};
}

float Transform::Rotation() const {
    return parent_ ? parent_->transform().Rotation() + localRotation_ : localRotation_;
}

void Transform::SetRotation(float degrees) {
    // With the parent at 90 degrees, a wanted 30 is stored as -60.
    localRotation_ = parent_ ? degrees - parent_->transform().Rotation() : degrees;
}

Vec3 Transform::LossyScale() const {
    if (!parent_) return localScale_;
    Vec3 p = parent_->transform().LossyScale();
    return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec2 xy = WorldMatrix().Apply(local.xy());
    return {xy.x, xy.y, Position().z + local.z};
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec2 xy = WorldMatrix().Inverse().Apply(world.xy());
    return {xy.x, xy.y, world.z - Position().z};
}

Vec2 Transform::Right() const { return engine::Rotate(Vec2{1, 0}, Rotation()); }

void Transform::SetRight(Vec2 dir) {
    // A zero vector has no direction, so the rotation stays as it was.
    if (dir.LengthSquared() == 0) return;
    SetRotation(AngleOf(dir));
}

GameObject* Transform::Child(int index) const {
    return index >= 0 && index < ChildCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

GameObject* Transform::Find(std::string_view path) const { return owner_->Find(path); }

int Transform::SiblingIndex() const {
    // A root gives 0 whatever its place among the world's roots.
    if (!parent_) return 0;
    const auto& sib = parent_->transform().children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), owner_) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->transform().children_;
    sib.erase(std::find(sib.begin(), sib.end(), owner_));
    // The index counts places with this object already taken out: moving A to 2 in A, B, C gives
    // B, C, A. Too large an index means last.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, owner_);
}

void Transform::SetParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    // Refuse to hang an object under itself or one of its descendants.
    for (GameObject* p = parent; p; p = p->transform().parent_)
        if (p == owner_) return;

    // Read before relinking, since these follow the current parent.
    Vec3 worldPos = Position();
    float worldRot = Rotation();
    Vec3 worldScale = LossyScale();

    GameObject* old = parent_;
    if (old) {
        auto& sib = old->transform().children_;
        sib.erase(std::find(sib.begin(), sib.end(), owner_));
    }
    parent_ = parent;
    if (parent) parent->transform().children_.push_back(owner_);

    if (keepWorld) {
        // The setters measure against the new parent, so they must come after the link.
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vec3 ps = parent ? parent->transform().LossyScale() : Vec3{1, 1, 1};
        // World scale 3 under a parent scale of 2 becomes 1.5 locally; under a parent scale of 0
        // the world value is kept as the local one.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    // Comes last because it may run OnEnable or OnDisable hooks, which then see the finished links
    // and placement. A null old parent tells the world that the object was a root.
    if (World* w = owner_->GetWorld()) w->OnParentChanged(owner_, old);
    else owner_->UpdateActiveInHierarchy(parent ? parent->ActiveInHierarchy() : true);
}

}  // namespace engine
