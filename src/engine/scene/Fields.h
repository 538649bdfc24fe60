#pragma once
// Field reflection. A component declares its fields once:
//
//     void Fields(engine::FieldVisitor& v) override {
//         SkillBase::Fields(v);            // the base class's fields first
//         v("TargetPos", TargetPos);
//         v("Speed", Speed);
//     }
//
// and that one declaration serves scene files, template files and copying an
// object (Instantiate). Supported field types: bool, integers, floats, enums
// (as integers), std::string, Vec2, Vec3, Color, Handle<GameObject>,
// Handle<SomeComponent> (written as object paths, resolved when the scene or
// template has loaded), const Sprite* and const Template* (written as resource
// paths), std::vector of any of these, structs with their own
// `void Fields(FieldVisitor&)`, and records that nlohmann::json can read
// (from_json), such as the configuration records.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {

using Json = nlohmann::json;
class Sprite;
class Template;

// A scene, template or field that cannot be read. The message names the file,
// the object path, the component and the field.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FieldReader;
class FieldWriter;
class FieldCopier;

// How one C++ type of field is read, written and copied.
struct FieldType {
    void (*read)(void* field, const Json& j, FieldReader& r);
    void (*write)(const void* field, Json& j, FieldWriter& w);
    void (*copy)(void* dst, const void* src, FieldCopier& c);
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    template <class T>
    void operator()(std::string_view name, T& value);
    virtual void Visit(std::string_view name, void* field, const FieldType& type) = 0;
};

// Reading a field from a file: what the read functions may ask for.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    // Throws a LoadError naming where the reader is.
    [[noreturn]] void Fail(const std::string& message) { throw LoadError(Where() + ": " + message); }
    virtual std::string Where() const = 0;
    // Resolves an object path once the whole scene or template is built.
    // `set` gets the object (nullptr for an empty path) and returns false when
    // the object does not fit (a component reference to an object without it).
    virtual void DeferObjectRef(const std::string& path, std::function<bool(GameObject*)> set, const char* wanted) = 0;
    virtual const Sprite* LoadSprite(const std::string& path) = 0;
    virtual const Template* LoadTemplate(const std::string& path) = 0;
    // Reads the fields of a nested struct from a JSON object.
    virtual void ReadStruct(const Json& j, const std::function<void(FieldVisitor&)>& fields) = 0;
};

class FieldWriter {
public:
    virtual ~FieldWriter() = default;
    virtual std::string PathOf(const GameObject* obj) = 0;  // "" for none
    virtual std::string PathOf(const Sprite* sprite) = 0;
    virtual std::string PathOf(const Template* tmpl) = 0;
    virtual Json WriteStruct(const std::function<void(FieldVisitor&)>& fields) = 0;
};

class FieldCopier {
public:
    virtual ~FieldCopier() = default;
    // The copy of `original` when it lies inside the copied tree, else `original` itself.
    virtual Object* Remap(Object* original) = 0;
};

namespace detail {

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Elem = T;
};

template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) {
    t.Fields(v);
};
template <class T>
concept JsonReadable = requires(const Json& j, T& t) {
    j.get_to(t);
};
template <class T>
concept JsonWritable = requires(Json& j, const T& t) {
    j = t;
};

void ReadVec(const Json& j, float* out, int n, FieldReader& r, const char* what);
void ReadColor(const Json& j, Color& c, FieldReader& r);
std::string ReadPath(const Json& j, FieldReader& r);
[[noreturn]] void FailType(FieldReader& r, const char* wanted, const Json& j);

template <class T>
struct FieldOps {
    static void Read(void* field, const Json& j, FieldReader& r) {
        T& v = *static_cast<T*>(field);
        if constexpr (std::is_same_v<T, bool>) {
            if (!j.is_boolean()) FailType(r, "true or false", j);
            v = j.get<bool>();
        } else if constexpr (std::is_enum_v<T>) {
            if (!j.is_number_integer()) FailType(r, "an integer", j);
            v = static_cast<T>(j.get<long long>());
        } else if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) FailType(r, "an integer", j);
            v = j.get<T>();
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!j.is_number()) FailType(r, "a number", j);
            v = j.get<T>();
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!j.is_string()) FailType(r, "a text", j);
            v = j.get<std::string>();
        } else if constexpr (std::is_same_v<T, Vec2>) {
            ReadVec(j, &v.x, 2, r, "[x, y]");
        } else if constexpr (std::is_same_v<T, Vec3>) {
            ReadVec(j, &v.x, 3, r, "[x, y, z]");
        } else if constexpr (std::is_same_v<T, Color>) {
            ReadColor(j, v, r);
        } else if constexpr (std::is_same_v<T, const Sprite*>) {
            v = j.is_null() ? nullptr : r.LoadSprite(ReadPath(j, r));
        } else if constexpr (std::is_same_v<T, const Template*>) {
            v = j.is_null() ? nullptr : r.LoadTemplate(ReadPath(j, r));
        } else if constexpr (IsHandle<T>::value) {
            using U = typename IsHandle<T>::Target;
            std::string path = j.is_null() ? std::string() : ReadPath(j, r);
            T* h = &v;
            if constexpr (std::is_same_v<U, GameObject>) {
                r.DeferObjectRef(
                    path,
                    [h](GameObject* o) {
                        *h = o;
                        return true;
                    },
                    "an object");
            } else {
                r.DeferObjectRef(
                    path,
                    [h](GameObject* o) {
                        if (!o) {
                            h->Reset();
                            return true;
                        }
                        U* c = o->GetComponent<U>();
                        *h = c;
                        return c != nullptr;
                    },
                    "a component");
            }
        } else if constexpr (IsVector<T>::value) {
            using E = typename IsVector<T>::Elem;
            if (!j.is_array()) FailType(r, "a list", j);
            v.clear();
            v.resize(j.size());
            for (size_t i = 0; i < j.size(); ++i) FieldOps<E>::Read(&v[i], j[i], r);
        } else if constexpr (HasFields<T>) {
            if (!j.is_object()) FailType(r, "an object", j);
            r.ReadStruct(j, [&v](FieldVisitor& fv) { v.Fields(fv); });
        } else if constexpr (JsonReadable<T>) {
            try {
                j.get_to(v);
            } catch (const std::exception& e) {
                r.Fail(e.what());
            }
        } else {
            static_assert(sizeof(T) == 0, "this field type cannot be read from a file");
        }
    }

    static void Write(const void* field, Json& j, FieldWriter& w) {
        const T& v = *static_cast<const T*>(field);
        if constexpr (std::is_enum_v<T>) {
            j = static_cast<long long>(v);
        } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
            j = v;
        } else if constexpr (std::is_same_v<T, Vec2>) {
            j = Json::array({v.x, v.y});
        } else if constexpr (std::is_same_v<T, Vec3>) {
            j = Json::array({v.x, v.y, v.z});
        } else if constexpr (std::is_same_v<T, Color>) {
            j = Json::array({v.r, v.g, v.b, v.a});
        } else if constexpr (std::is_same_v<T, const Sprite*> || std::is_same_v<T, const Template*>) {
            if (v) j = w.PathOf(v);
            else j = nullptr;
        } else if constexpr (IsHandle<T>::value) {
            using U = typename IsHandle<T>::Target;
            U* p = v.Get();
            if (!p) {
                j = nullptr;
                return;
            }
            if constexpr (std::is_same_v<U, GameObject>) j = w.PathOf(p);
            else j = w.PathOf(&p->gameObject());
        } else if constexpr (IsVector<T>::value) {
            using E = typename IsVector<T>::Elem;
            j = Json::array();
            for (const auto& e : v) {
                Json je;
                FieldOps<E>::Write(&e, je, w);
                j.push_back(std::move(je));
            }
        } else if constexpr (HasFields<T>) {
            T& mv = const_cast<T&>(v);
            j = w.WriteStruct([&mv](FieldVisitor& fv) { mv.Fields(fv); });
        } else if constexpr (JsonWritable<T>) {
            j = v;
        } else {
            j = nullptr;  // a record that has no JSON form
        }
    }

    static void Copy(void* dst, const void* src, FieldCopier& c) {
        T& d = *static_cast<T*>(dst);
        const T& s = *static_cast<const T*>(src);
        if constexpr (IsHandle<T>::value) {
            using U = typename IsHandle<T>::Target;
            U* p = s.Get();
            d = p ? dynamic_cast<U*>(c.Remap(p)) : nullptr;
        } else if constexpr (IsVector<T>::value) {
            using E = typename IsVector<T>::Elem;
            if constexpr (std::is_same_v<E, bool>) {
                d = s;
            } else {
                d.resize(s.size());
                for (size_t i = 0; i < s.size(); ++i) FieldOps<E>::Copy(&d[i], &s[i], c);
            }
        } else {
            d = s;
        }
    }

    static const FieldType& Type() {
        static const FieldType type{&Read, &Write, &Copy};
        return type;
    }
};

}  // namespace detail

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value) {
    Visit(name, &value, detail::FieldOps<std::remove_cv_t<T>>::Type());
}

}  // namespace engine
