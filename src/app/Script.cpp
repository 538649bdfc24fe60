/*
 * Turns a script's text into steps, then plays them as input, waits and checks ahead of the game's
 * frames. ParseScript stops at the first bad line, so a script runs only if all of it can be read.
 * BeforeFrame is called ahead of each frame; it has StartStep take steps until one needs frames,
 * and then feeds that step's input. current_ points at the step in progress and frame_ counts up
 * to its frames_. A failed step ends the run through Fail, with exit code 1.
 */
#include "app/Script.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "engine/input/Input.h"
#include "engine/platform/Backend.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

std::string Trim(std::string_view s) {
    // Dropping \r as well lets scripts with Windows line ends parse the same.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

bool Number(const std::string& word, float& out) {
    try {
        size_t used = 0;
        out = std::stof(word, &used);
        // The whole word must be used up: "1.5s" fails because only 3 of its 4 characters are
        // read. stof also accepts "inf" and "nan", which the finite test refuses.
        return used == word.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

std::string FormatSeconds(float seconds) {
    // A stream writes 2.5 as "2.5", where std::to_string would give "2.500000".
    std::ostringstream s;
    s << seconds << " s";
    return s.str();
}

}  // namespace

bool ParseScript(std::string_view text, const std::string& fileName, std::vector<ScriptStep>& steps,
                 std::string& error) {
    steps.clear();
    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Blank lines and comments are counted too, so the number in a message is the line's place
        // in the file.
        ++lineNo;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string cmd;
        words >> cmd;
        std::vector<std::string> args;
        // Words are split at white space, so an object path or file name in a script cannot
        // contain a space.
        for (std::string w; words >> w;) args.push_back(w);
        ScriptStep s;
        s.line = lineNo;
        // Returns false so that a caller can set the message and leave in one statement.
        auto bad = [&](const std::string& what) {
            error = fileName + ":" + std::to_string(lineNo) + ": " + what + " (the line is \"" + line + "\")";
            return false;
        };
        auto numbers = [&](size_t n, float* out[]) {
            if (args.size() != n) return false;
            for (size_t i = 0; i < n; ++i)
                if (!Number(args[i], *out[i])) return false;
            return true;
        };
        if (cmd == "wait") {
            s.kind = ScriptStep::Kind::Wait;
            float* o[] = {&s.seconds};
            if (!numbers(1, o) || s.seconds < 0) return bad("wait needs a number of seconds, 0 or more");
        } else if (cmd == "waitfor" || cmd == "waitgone") {
            s.kind = cmd == "waitfor" ? ScriptStep::Kind::WaitFor : ScriptStep::Kind::WaitGone;
            if (args.size() != 2 || !Number(args[1], s.seconds) || s.seconds <= 0)
                return bad(cmd + " needs an object path and the most seconds to wait, more than 0");
            s.path = args[0];
        } else if (cmd == "tap") {
            s.kind = ScriptStep::Kind::Tap;
            float* o[] = {&s.x1, &s.y1};
            if (!numbers(2, o)) return bad("tap needs X Y");
        } else if (cmd == "drag") {
            s.kind = ScriptStep::Kind::Drag;
            float* o[] = {&s.x1, &s.y1, &s.x2, &s.y2, &s.seconds};
            if (!numbers(5, o) || s.seconds < 0) return bad("drag needs X1 Y1 X2 Y2 SECONDS");
        } else if (cmd == "press") {
            s.kind = ScriptStep::Kind::Press;
            if (args.size() != 1) return bad("press needs one object path");
            s.path = args[0];
        } else if (cmd == "key") {
            s.kind = ScriptStep::Kind::Key;
            if (args.size() != 1) return bad("key needs one key name");
            s.path = args[0];
        } else if (cmd == "screenshot") {
            s.kind = ScriptStep::Kind::Screenshot;
            if (args.size() != 1 || !args[0].ends_with(".png")) return bad("screenshot needs a FILE.png");
            s.path = args[0];
        } else if (cmd == "expect") {
            s.kind = ScriptStep::Kind::Expect;
            if (args.empty()) return bad("expect needs an object path and a text");
            s.path = args[0];
            // The text is the rest of the line after the path, as written.
            size_t at = line.find(args[0], cmd.size()) + args[0].size();
            // The search for the path starts behind the command, or a path "ex" would be found
            // inside "expect". Spaces within the text are kept, and with nothing after the path
            // the step expects an empty text.
            s.text = Trim(line.substr(at));
        } else if (cmd == "quit") {
            s.kind = ScriptStep::Kind::Quit;
            if (!args.empty()) return bad("quit takes nothing");
        } else {
            return bad("unknown step \"" + cmd + "\"");
        }
        steps.push_back(std::move(s));
    }
    return true;
}

ScriptRunner::ScriptRunner(std::vector<ScriptStep> steps, std::string fileName, engine::Backend& backend,
                           float frameTime)
    : steps_(std::move(steps)), file_(std::move(fileName)), backend_(backend), frameTime_(frameTime) {}

// Returns false so that StartStep and BeforeFrame can pass it straight on; done_ makes later calls
// of BeforeFrame return false too.
bool ScriptRunner::Fail(const ScriptStep& s, const std::string& message) {
    failure_ = file_ + ":" + std::to_string(s.line) + ": " + message;
    std::cerr << failure_ << "\n";
    exitCode_ = 1;
    done_ = true;
    return false;
}

namespace {
// The text an object shows: its own Text, else the first Text below it.
const engine::Text* TextOf(engine::GameObject& o) {
    if (auto* t = o.GetComponent<engine::Text>()) return t;
    return o.GetComponentInChildren<engine::Text>();
}
}  // namespace

// Returns true with current_ set to a step that needs frames, or false when the script has ended
// or failed. Screenshots and checks finish inside the loop, so several can run ahead of a single
// frame. With a step already in progress it changes nothing.
bool ScriptRunner::StartStep(engine::World& world) {
    using K = ScriptStep::Kind;
    while (!current_) {
        if (next_ >= steps_.size()) {
            done_ = true;
            return false;
        }
        // This reference, and current_ later, point into steps_, which must therefore stay
        // unchanged while the script plays.
        const ScriptStep& s = steps_[next_++];
        switch (s.kind) {
            case K::Quit: done_ = true; return false;
            case K::Screenshot: {
                std::string error;
                if (!backend_.Screenshot(s.path, &error)) return Fail(s, "screenshot " + s.path + ": " + error);
                break;
            }
            case K::Expect: {
                // Unlike press, expect does not ask whether the object is active, so a hidden text
                // can be checked too.
                engine::GameObject* o = world.Find(s.path);
                if (!o) return Fail(s, "expect: no object " + s.path);
                const engine::Text* t = TextOf(*o);
                if (!t) return Fail(s, "expect: " + s.path + " shows no text");
                if (t->text != s.text)
                    return Fail(s, "expect: " + s.path + " shows \"" + t->text + "\", not \"" + s.text + "\"");
                break;
            }
            case K::Press: {
                engine::GameObject* o = world.Find(s.path);
                if (!o) return Fail(s, "press: no object " + s.path);
                if (!o->ActiveInHierarchy()) return Fail(s, "press: " + s.path + " is hidden");
                if (!o->GetComponent<engine::RectTransform>())
                    return Fail(s, "press: " + s.path + " is not on a canvas");
                // The layout is brought up to date first, so the rectangle and the hit test use
                // the places objects have now, before the coming frame lays them out.
                world.ui().Layout(world.Roots());
                engine::RectF r = engine::UiSystem::CanvasRectOf(*o);
                pressX_ = r.x + r.w / 2;
                pressY_ = r.y + r.h / 2;
                engine::GameObject* hit = world.ui().HitTest({pressX_, pressY_});
                bool reaches = false;
                // The topmost object at the centre may be a child, such as a button's label, so
                // the walk goes up its parents until it meets the one asked for.
                for (engine::GameObject* p = hit; p && !reaches; p = p->transform().Parent()) reaches = p == o;
                if (!reaches)
                    return Fail(s,
                                "press: " + s.path + " is covered by " + (hit ? hit->Path() : std::string("nothing")));
                current_ = &s;
                // One frame with the pointer down, one with it up.
                frames_ = 2;
                break;
            }
            case K::Wait:
                current_ = &s;
                frames_ = static_cast<int>(std::lround(s.seconds / frameTime_));
                // Time is rounded to whole frames: at 60 a second, 0.5 s is 30 frames, while 0.005
                // s rounds to 0 and the loop goes straight to the next step.
                if (frames_ == 0) current_ = nullptr;
                break;
            case K::WaitFor:
            case K::WaitGone:
                current_ = &s;
                // At least one frame, so that even a very short limit looks for the object once.
                frames_ = std::max(1, static_cast<int>(std::lround(s.seconds / frameTime_)));
                break;
            case K::Tap:
                current_ = &s;
                pressX_ = s.x1;
                pressY_ = s.y1;
                frames_ = 2;
                break;
            case K::Key:
                current_ = &s;
                frames_ = 2;
                break;
            case K::Drag:
                current_ = &s;
                // The two extra frames are the press and the release: 0.5 s gives 30 moves and 32
                // frames. At least one move keeps the division in BeforeFrame from having a zero
                // divisor.
                frames_ = std::max(1, static_cast<int>(std::lround(s.seconds / frameTime_))) + 2;
                break;
        }
        frame_ = 0;
    }
    return true;
}

bool ScriptRunner::BeforeFrame(engine::World& world) {
    if (done_) return false;
    if (!StartStep(world)) return false;
    using K = ScriptStep::Kind;
    engine::Input& in = world.input();
    const ScriptStep& s = *current_;
    bool waiting = s.kind == K::Wait || s.kind == K::WaitFor || s.kind == K::WaitGone;
    // Returning here skips both the look at the object and the count in frame_, so a busy frame
    // neither fulfils a wait nor uses up its time.
    if (waiting && busy_ && busy_()) return true;  // this frame is the outside world's
    if (s.kind == K::WaitFor) {
        engine::GameObject* o = world.Find(s.path);
        if (o && o->ActiveInHierarchy()) {
            current_ = nullptr;  // shown: the next step starts with this frame
            // Calling itself again gives the new step its first input on this same frame, or ends
            // it at once if it is a wait already met. The StartStep inside that call returns
            // directly, as current_ is set.
            return StartStep(world) ? BeforeFrame(world) : false;
        }
        // The object is looked for before this test, so it may still appear on the last frame: a
        // limit of 1 s gives 60 looks, and the 60th failing one ends the script.
        if (frame_ + 1 >= frames_)
            return Fail(s, "waitfor: " + s.path + " was not shown within " + FormatSeconds(s.seconds) +
                               (o ? "" : " (there is no such object now)"));
    }
    if (s.kind == K::WaitGone) {
        engine::GameObject* o = world.Find(s.path);
        // An object that no longer exists counts as gone, just like a hidden one.
        if (!o || !o->ActiveInHierarchy()) {
            current_ = nullptr;  // gone: the next step starts with this frame
            return StartStep(world) ? BeforeFrame(world) : false;
        }
        if (frame_ + 1 >= frames_)
            return Fail(s, "waitgone: " + s.path + " was still shown after " + FormatSeconds(s.seconds));
    }
    switch (s.kind) {
        case K::Tap:
        case K::Press:
            // Down and up fall on separate frames, so the game runs one frame with the pointer
            // held.
            if (frame_ == 0) in.PointerDown(pressX_, pressY_);
            else in.PointerUp(pressX_, pressY_);
            break;
        case K::Key:
            if (frame_ == 0) in.KeyDown(s.path);
            else in.KeyUp(s.path);
            break;
        case K::Drag: {
            int moves = frames_ - 2;
            if (frame_ == 0) {
                in.PointerDown(s.x1, s.y1);
            } else if (frame_ <= moves) {
                // Runs from 1/moves to 1, so the last move lands on the end point before the
                // release there. With 30 moves from 0,0 to 100,40, frame 15 has t = 0.5 and the
                // pointer is at 50,20.
                float t = static_cast<float>(frame_) / moves;
                in.PointerMove(s.x1 + (s.x2 - s.x1) * t, s.y1 + (s.y2 - s.y1) * t);
            } else {
                in.PointerUp(s.x2, s.y2);
            }
            break;
        }
        default: break;
    }
    // The step's last frame still runs; the next step starts with the following call.
    if (++frame_ >= frames_) current_ = nullptr;
    return true;
}
