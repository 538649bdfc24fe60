#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A list of listeners. Add returns an id for Remove. Listeners added while it
// is emitting are called from the next Emit on; a listener removed while it
// is emitting is not called again.
template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;

    int Add(Fn fn) {
        (depth_ ? pending_ : listeners_).push_back({++lastId_, std::move(fn), false});
        return lastId_;
    }
    void Remove(int id) {
        for (auto* list : {&listeners_, &pending_})
            for (auto& l : *list)
                if (l.id == id) l.removed = true;
        if (!depth_) Compact();
    }
    void RemoveAll() {
        for (auto& l : listeners_) l.removed = true;
        pending_.clear();
        if (!depth_) Compact();
    }
    bool Empty() const { return Count() == 0; }
    size_t Count() const {
        size_t n = 0;
        for (auto* list : {&listeners_, &pending_})
            for (auto& l : *list) n += l.removed ? 0 : 1;
        return n;
    }

    void Emit(Args... args) {
        ++depth_;
        for (size_t i = 0; i < listeners_.size(); ++i)
            if (!listeners_[i].removed) listeners_[i].fn(args...);
        if (--depth_ == 0) Compact();
    }

private:
    struct Listener {
        int id;
        Fn fn;
        bool removed;
    };
    void Compact() {
        std::erase_if(listeners_, [](const Listener& l) { return l.removed; });
        for (auto& l : pending_)
            if (!l.removed) listeners_.push_back(std::move(l));
        pending_.clear();
    }
    std::vector<Listener> listeners_, pending_;
    int lastId_ = 0;
    int depth_ = 0;
};

}  // namespace engine
