/*
 * Keeps the handler map behind one function-local static, built at first use, which the header's
 * templates subscribe into and fire from.
 */
#include "data/EventManager.h"

EventManager& EventManager::instance() {
    static EventManager bus;
    return bus;
}

bool EventManager::HasEntry(EventType type) { return instance().eventDic.count(type) > 0; }

size_t EventManager::HandlerCount(EventType type) {
    auto& dic = instance().eventDic;
    auto it = dic.find(type);
    return it == dic.end() ? 0 : it->second->Count();
}

void EventManager::Clear() { instance().eventDic.clear(); }
