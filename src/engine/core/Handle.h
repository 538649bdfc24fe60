#pragma once
#include <memory>
#include <type_traits>

namespace engine {

// Every world thing (objects and components) derives from Object, so that a
// Handle can tell when it is gone. Objects are owned by the world; code keeps
// Handles across frames and raw pointers only within one frame.
class Object {
public:
    Object() : life_(std::make_shared<Life>()) {}
    virtual ~Object() { life_->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    struct Life {
        bool alive = true;
    };
    const std::shared_ptr<Life>& LifeToken() const { return life_; }

private:
    std::shared_ptr<Life> life_;
};

// A weak reference to a GameObject or a component. It reports the target gone
// (null) from the end of the frame in which the target was removed on.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : ptr_(p), life_(p ? p->LifeToken() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& o) : Handle(static_cast<T*>(o.Get())) {}

    T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Alive() const { return Get() != nullptr; }
    void Reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Object::Life> life_;
};

}  // namespace engine
