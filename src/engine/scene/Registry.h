#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

// Component types by name, so that scene and template files can name them.
// Register a component once, in its .cpp file:
//
//     BW_COMPONENT(EnemyController);
//     BW_COMPONENT_AS(engine::CircleTrigger, "CircleTrigger");
//
// A component only named in data files lives in an object file that nothing
// else refers to; link such a library whole into the program
// ($<LINK_LIBRARY:WHOLE_ARCHIVE,lib>) or the linker drops its registration.
class Registry {
public:
    using Factory = std::unique_ptr<Component> (*)();
    struct Entry {
        std::string name;
        std::type_index type;
        Factory make;
    };

    template <class T>
    static bool Add(std::string name) {
        return AddEntry(std::move(name), typeid(T), [] {
            std::unique_ptr<Component> c(new T());
            c->SetHooks(HooksOf<T>());
            return c;
        });
    }
    static bool AddEntry(std::string name, std::type_index type, Factory make);

    static const Entry* Find(std::string_view name);
    static const Entry* Find(std::type_index type);
    static std::unique_ptr<Component> Make(std::string_view name);  // nullptr when unknown
    static std::vector<std::string> Names();
};

}  // namespace engine

#define BW_CONCAT_INNER(a, b) a##b
#define BW_CONCAT(a, b) BW_CONCAT_INNER(a, b)
#define BW_COMPONENT_AS(Type, Name)                                                       \
    [[maybe_unused]] static const bool BW_CONCAT(bw_component_registered_, __COUNTER__) = \
        ::engine::Registry::Add<Type>(Name)
#define BW_COMPONENT(Type) BW_COMPONENT_AS(Type, #Type)
