#pragma once
// The event bus: a component that notices something fires an event with its
// payload, and every handler subscribed to that event type is called at once,
// in subscription order, before Fire returns.
//
//   EventManager::Subscriber(EventType::AddExp, Handler(this, &FightView::AddExp));   // void AddExp(float)
//   EventManager::Subscriber(EventType::EnmeyDie, Handler(this, &GameMainController::EnemyDieCallBak));
//   EventManager::Fire(EventType::AddExp, 250.0f);
//   EventManager::Fire(EventType::SkillChang, skill);       // std::shared_ptr<Skill>
//   EventManager::Fire(EventType::EnmeyDie);
//   EventManager::UnSubscriber(EventType::AddExp, Handler(this, &FightView::AddExp));
//
// A handler is a pair (object, method); two made separately from the same
// object and method are equal, so the owner unsubscribes with a fresh
// Handler(...). Its kind is its parameter list with references and const
// dropped: void F(const std::shared_ptr<Skill>&) and void F(std::shared_ptr<Skill>)
// are both of kind (std::shared_ptr<Skill>).
//
// One event type holds handlers of one kind: subscribing a handler of another
// kind to it is ignored, and so is firing it with payloads of another kind.
// The payload's type must be the handler's exactly: Fire(EventType::AddExp, 250)
// passes an int and reaches no float handler; write 250.0f.
//
// A handler may subscribe, unsubscribe and fire during a Fire: the handlers
// called are those subscribed when Fire began.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "data/EventType.h"

// A handler of kind (Args...): an object and one of its methods, or a free function.
template <class... Args>
class Action {
    static_assert(sizeof...(Args) <= 4, "handlers take at most four parameters");

public:
    template <class C, class M>
    Action(C* object, M method)
        : call_([object, method](const Args&... args) { (object->*method)(args...); }),
          object_(object),
          method_(std::make_shared<const Key<M>>(method)) {}

    explicit Action(void (*function)(Args...))
        : call_([function](const Args&... args) { function(args...); }),
          object_(nullptr),
          method_(std::make_shared<const Key<void (*)(Args...)>>(function)) {}

    void operator()(const Args&... args) const { call_(args...); }

    bool operator==(const Action& other) const { return object_ == other.object_ && method_->Same(*other.method_); }

private:
    struct KeyBase {
        virtual ~KeyBase() = default;
        virtual bool Same(const KeyBase& other) const = 0;
    };
    template <class M>
    struct Key : KeyBase {
        explicit Key(M m) : method(m) {}
        M method;
        bool Same(const KeyBase& other) const override {
            auto* o = dynamic_cast<const Key*>(&other);
            return o && o->method == method;
        }
    };

    std::function<void(const Args&...)> call_;
    const void* object_;
    std::shared_ptr<const KeyBase> method_;
};

// Handler(this, &FightView::AddExp): the handler of kind (float) for
// void FightView::AddExp(float). The method may belong to a base class of the object.
template <class Obj, class C, class... P>
requires std::is_base_of_v<C, Obj> Action<std::remove_cvref_t<P>...> Handler(Obj* object, void (C::*method)(P...)) {
    static_assert(((!std::is_lvalue_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>)&&...),
                  "a handler takes its payloads by value or by const reference");
    return Action<std::remove_cvref_t<P>...>(static_cast<C*>(object), method);
}
template <class Obj, class C, class... P>
requires std::is_base_of_v<C, Obj> Action<std::remove_cvref_t<P>...> Handler(const Obj* object,
                                                                             void (C::*method)(P...) const) {
    static_assert(((!std::is_lvalue_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>)&&...),
                  "a handler takes its payloads by value or by const reference");
    return Action<std::remove_cvref_t<P>...>(static_cast<const C*>(object), method);
}
template <class... Args>
Action<Args...> Handler(void (*function)(Args...)) {
    return Action<Args...>(function);
}

class EventManager {
public:
    // The one bus, created when first used; it outlives every scene.
    static EventManager& instance();

    // Adds a handler after the type's others. A type whose handlers are of
    // another kind ignores it.
    template <class... Args>
    static void Subscriber(EventType type, const Action<Args...>& action) {
        auto& dic = instance().eventDic;
        auto it = dic.find(type);
        if (it == dic.end()) {
            auto entry = std::make_unique<EntryOf<Args...>>();
            entry->handlers.push_back(action);
            dic.emplace(type, std::move(entry));
            return;
        }
        if (auto* entry = Of<Args...>(*it->second)) entry->handlers.push_back(action);
    }

    // Removes the most recently added handler equal to `action`; the type's
    // entry goes when its last handler goes. Anything else changes nothing.
    template <class... Args>
    static void UnSubscriber(EventType type, const Action<Args...>& action) {
        auto& dic = instance().eventDic;
        auto it = dic.find(type);
        if (it == dic.end()) return;
        auto* entry = Of<Args...>(*it->second);
        if (!entry) return;
        auto& handlers = entry->handlers;
        for (size_t i = handlers.size(); i-- > 0;) {
            if (handlers[i] == action) {
                handlers.erase(handlers.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        if (handlers.empty()) dic.erase(it);
    }

    // Calls every handler of the type with the payloads, when they are of
    // the payloads' kind.
    template <class... Args>
    static void Fire(EventType type, const Args&... args) {
        using Kind = EntryOf<std::remove_cvref_t<Args>...>;
        auto& dic = instance().eventDic;
        auto it = dic.find(type);
        if (it == dic.end()) return;
        if (it->second->Empty()) {
            dic.erase(it);
            return;
        }
        auto* entry = dynamic_cast<Kind*>(it->second.get());
        if (!entry) return;
        // The handlers of this moment: the list may change while they run.
        const auto handlers = entry->handlers;
        for (const auto& handler : handlers) handler(args...);
    }

    // Whether the type has an entry (handlers subscribed).
    static bool HasEntry(EventType type);
    // The number of handlers subscribed to the type, of whatever kind.
    static size_t HandlerCount(EventType type);
    // Drops every entry (tests and tools).
    static void Clear();

private:
    struct Entry {
        virtual ~Entry() = default;
        virtual bool Empty() const = 0;
        virtual size_t Count() const = 0;
    };
    template <class... Args>
    struct EntryOf : Entry {
        std::vector<Action<Args...>> handlers;
        bool Empty() const override { return handlers.empty(); }
        size_t Count() const override { return handlers.size(); }
    };
    template <class... Args>
    static EntryOf<Args...>* Of(Entry& entry) {
        return dynamic_cast<EntryOf<Args...>*>(&entry);
    }

    std::map<EventType, std::unique_ptr<Entry>> eventDic;
};
