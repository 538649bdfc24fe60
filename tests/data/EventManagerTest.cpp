/*
 * Exercises the static EventManager, which keeps a list of handlers for each event type and calls
 * them in order of subscription when that type is fired. A Handler pairs an object with one of its
 * methods, and two handlers are equal when both parts match, which is how UnSubscriber finds the
 * one to remove. The parameter types of the first handler fix the kind for its event type; a
 * subscription or payload of another kind is dropped silently. An entry exists only while it has
 * at least one handler.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/EventManager.h"
#include "data/Skill.h"

namespace {

// Turns each call into a string, so one vector comparison checks which methods ran, with what
// arguments and in what order.
class Listener {
public:
    std::vector<std::string> calls;
    // The cast to int keeps the expected text short: 5.0f gives "exp 5", where to_string on the
    // float would give "exp 5.000000".
    void AddExp(float exp) { calls.push_back("exp " + std::to_string(static_cast<int>(exp))); }
    void Other(float exp) { calls.push_back("other " + std::to_string(static_cast<int>(exp))); }
    void Done() { calls.push_back("done"); }
    void SkillChang(const std::shared_ptr<Skill>& skill) { calls.push_back("skill " + std::to_string(skill->ID)); }
    void Two(int a, std::string b) { calls.push_back(std::to_string(a) + b); }
    void Four(int a, int b, int c, int d) { calls.push_back(std::to_string(a + b + c + d)); }
};

class Derived : public Listener {};

// The handler lists are static and outlive each test, while the handlers point at listeners local
// to a test body. Clearing on both sides keeps one test's handlers from being called in the next,
// when their objects are gone.
class EventManagerTest : public testing::Test {
protected:
    void SetUp() override { EventManager::Clear(); }
    void TearDown() override { EventManager::Clear(); }
};

TEST_F(EventManagerTest, FiringWithoutSubscriberDoesNothingAndCreatesNoEntry) {
    EventManager::Fire(EventType::GameFail);
    EventManager::Fire(EventType::AddExp, 3.0f);
    // Firing has to look the type up without inserting it, or this would find an empty entry.
    EXPECT_FALSE(EventManager::HasEntry(EventType::GameFail));
    EXPECT_FALSE(EventManager::HasEntry(EventType::AddExp));
}

TEST_F(EventManagerTest, SameHandlerTwiceIsCalledTwiceUntilOneIsRemoved) {
    Listener a;
    EventManager::Subscriber(EventType::AddExp, Handler(&a, &Listener::AddExp));
    EventManager::Subscriber(EventType::AddExp, Handler(&a, &Listener::AddExp));
    EventManager::Fire(EventType::AddExp, 5.0f);
    // Subscribing does not filter duplicates, so each subscription brings its own call.
    EXPECT_EQ(a.calls, (std::vector<std::string>{"exp 5", "exp 5"}));
    // A handler made anew from the same object and method is equal.
    EventManager::UnSubscriber(EventType::AddExp, Handler(&a, &Listener::AddExp));
    a.calls.clear();
    EventManager::Fire(EventType::AddExp, 6.0f);
    // One UnSubscriber call takes away one of the two equal handlers, not both.
    EXPECT_EQ(a.calls, (std::vector<std::string>{"exp 6"}));
}

TEST_F(EventManagerTest, UnsubscribingLeavesTheOthersInOrderAndTheLastRemovesTheEntry) {
    Listener a, b;
    EventManager::Subscriber(EventType::AddExp, Handler(&a, &Listener::AddExp));
    EventManager::Subscriber(EventType::AddExp, Handler(&b, &Listener::AddExp));
    EventManager::Subscriber(EventType::AddExp, Handler(&a, &Listener::Other));
    EventManager::UnSubscriber(EventType::AddExp, Handler(&a, &Listener::AddExp));
    EventManager::Fire(EventType::AddExp, 7.0f);
    EXPECT_TRUE(a.calls == std::vector<std::string>{"other 7"});
    EXPECT_EQ(b.calls, (std::vector<std::string>{"exp 7"}));
    // Another object with the same method, or another method: not equal.
    Listener c;
    EventManager::UnSubscriber(EventType::AddExp, Handler(&c, &Listener::AddExp));
    // The handler for c matched nothing, so b's AddExp and a's Other are both still there.
    EXPECT_EQ(EventManager::HandlerCount(EventType::AddExp), 2u);
    EventManager::UnSubscriber(EventType::AddExp, Handler(&b, &Listener::AddExp));
    EventManager::UnSubscriber(EventType::AddExp, Handler(&a, &Listener::Other));
    EXPECT_FALSE(EventManager::HasEntry(EventType::AddExp));
}

TEST_F(EventManagerTest, ATypeHoldsHandlersOfOneKind) {
    Listener a, b;
    EventManager::Subscriber(EventType::GameSucess, Handler(&a, &Listener::Done));
    EventManager::Subscriber(EventType::GameSucess, Handler(&b, &Listener::AddExp));  // ignored
    EXPECT_EQ(EventManager::HandlerCount(EventType::GameSucess), 1u);
    EventManager::Fire(EventType::GameSucess, 1.0f);  // wrong payload: nothing
    EXPECT_TRUE(a.calls.empty());
    EXPECT_TRUE(b.calls.empty());
    EventManager::Fire(EventType::GameSucess);
    EXPECT_EQ(a.calls, (std::vector<std::string>{"done"}));
    // Unsubscribing a handler of the other kind changes nothing.
    EventManager::UnSubscriber(EventType::GameSucess, Handler(&b, &Listener::AddExp));
    EXPECT_EQ(EventManager::HandlerCount(EventType::GameSucess), 1u);
    // The payload's type must be the handler's: an int is not a float.
    EventManager::Subscriber(EventType::AddExp, Handler(&b, &Listener::AddExp));
    // The literal 2 is deduced as int and is not converted to the float that AddExp takes, so b
    // must not be called.
    EventManager::Fire(EventType::AddExp, 2);
    EXPECT_TRUE(b.calls.empty());
}

TEST_F(EventManagerTest, RecordPayloadsAreSharedAndHandlersMayTakeThemByConstReference) {
    Listener a;
    EventManager::Subscriber(EventType::SkillChang, Handler(&a, &Listener::SkillChang));
    auto skill = std::make_shared<Skill>();
    skill->ID = 4;
    // The payload is a shared_ptr<Skill> while the handler takes a const reference to one; the two
    // still count as the same kind.
    EventManager::Fire(EventType::SkillChang, skill);
    EXPECT_EQ(a.calls, (std::vector<std::string>{"skill 4"}));
}

TEST_F(EventManagerTest, AMethodOfABaseClassEqualsItselfThroughTheDerivedObject) {
    Derived d;
    // Done is inherited, so &Derived::Done has the type of a Listener method. Here the object is
    // given as Derived* and below as Listener*, and the two handlers must still compare equal.
    EventManager::Subscriber(EventType::EnmeyDie, Handler(&d, &Derived::Done));
    EventManager::UnSubscriber(EventType::EnmeyDie, Handler(static_cast<Listener*>(&d), &Listener::Done));
    EXPECT_FALSE(EventManager::HasEntry(EventType::EnmeyDie));
}

TEST_F(EventManagerTest, TwoToFourParametersWork) {
    Listener a;
    EventManager::Subscriber(EventType::AddSkill, Handler(&a, &Listener::Two));
    // The std::string is spelled out because a bare "x" would arrive as a character pointer, which
    // is another payload type.
    EventManager::Fire(EventType::AddSkill, 1, std::string("x"));
    EventManager::Subscriber(EventType::AddProp, Handler(&a, &Listener::Four));
    EventManager::Fire(EventType::AddProp, 1, 2, 3, 4);
    EventManager::Fire(EventType::AddProp, 1, 2, 3);  // another kind: nothing
    // Four adds its arguments, 1 + 2 + 3 + 4 = 10. The three-argument Fire left no trace.
    EXPECT_EQ(a.calls, (std::vector<std::string>{"1x", "10"}));
}

// A handler that fires another event runs that event's handlers first; one
// that unsubscribes itself does not disturb the handlers of the running Fire.
class Chain {
public:
    // Not owned; it must be set before any handler runs.
    std::vector<std::string>* log;
    void OnDie() {
        log->push_back("die");
        // Removes the handler that is executing while the outer Fire is still going through this
        // event's handlers. After, which is next in line, must be neither skipped nor called
        // twice.
        EventManager::UnSubscriber(EventType::EnmeyDie, Handler(this, &Chain::OnDie));
        EventManager::Fire(EventType::GameSucess);
        log->push_back("die end");
    }
    void OnWin() { log->push_back("win"); }
    void After() { log->push_back("after"); }
};

TEST_F(EventManagerTest, HandlersMayFireAndUnsubscribeDuringFire) {
    std::vector<std::string> log;
    Chain chain{&log};
    EventManager::Subscriber(EventType::EnmeyDie, Handler(&chain, &Chain::OnDie));
    EventManager::Subscriber(EventType::EnmeyDie, Handler(&chain, &Chain::After));
    EventManager::Subscriber(EventType::GameSucess, Handler(&chain, &Chain::OnWin));
    // OnDie logs "die", drops itself and fires GameSucess, whose OnWin logs "win" before control
    // returns for "die end"; only then does the outer Fire reach After.
    EventManager::Fire(EventType::EnmeyDie);
    EXPECT_EQ(log, (std::vector<std::string>{"die", "win", "die end", "after"}));
    log.clear();
    EventManager::Fire(EventType::EnmeyDie);
    // OnDie removed itself during the first Fire, so After is the one handler left.
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
}

}  // namespace
