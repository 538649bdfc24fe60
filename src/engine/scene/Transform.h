#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

// Where an object sits: a local position, a rotation about z in degrees
// (counter-clockwise) and a scale, relative to its parent. The world values
// are computed from the chain of parents. Every GameObject has exactly one.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    float LocalRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees) { localRotation_ = degrees; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }

    // World values.
    Vec3 Position() const;
    void SetPosition(Vec3 p);
    // Sum of the rotations up the chain (the mirroring of a negative parent
    // scale shows only in WorldMatrix, as in a drawing).
    float Rotation() const;
    void SetRotation(float degrees);
    Vec3 LossyScale() const;  // product of the scales up the chain
    Matrix2D WorldMatrix() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    // Turns the object by `degrees` about z.
    void Rotate(float degrees) { localRotation_ += degrees; }
    // The object's local x axis in the world, and turning so that it points along `dir`.
    Vec2 Right() const;
    void SetRight(Vec2 dir);
    void Translate(Vec3 delta) { SetPosition(Position() + delta); }  // in world space

    // Hierarchy.
    GameObject* Parent() const { return parent_; }
    // keepWorld: keep the world position, rotation and scale (adjusting the
    // local ones); otherwise keep the local values.
    void SetParent(GameObject* parent, bool keepWorld = true);
    const std::vector<GameObject*>& Children() const { return children_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    GameObject* Child(int index) const;
    // A descendant by path of names, "Image/Tips1"; nullptr when none.
    GameObject* Find(std::string_view path) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);

private:
    friend class GameObject;
    friend class World;
    GameObject* owner_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
};

}  // namespace engine
