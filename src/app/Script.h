#pragma once
// Scripts that drive the game, one step per line:
//   wait S                  let S seconds of frames pass
//   waitfor OBJECT/PATH S   let frames pass until that object is shown; fail after S seconds
//   waitgone OBJECT/PATH S  let frames pass until that object is hidden or gone; fail after S seconds
//   tap X Y                 press and release at a canvas position (pixels, origin bottom-left, y up)
//   drag X1 Y1 X2 Y2 S      press at the first point, move to the second over S seconds, release
//   press OBJECT/PATH       tap the centre of a UI object (it must be shown and not covered)
//   key NAME                press and release a key ("space", "a", "1", "escape")
//   screenshot FILE.png     save the canvas as it was last drawn
//   expect OBJECT/PATH TEXT the text shown by that object (or its first text child) is TEXT
//   quit                    end the run
// Blank lines and lines starting with # are skipped.
//
// Waits count the game's frames, not the clock, so that a script plays the
// same at any drawing speed. Frames that pass while the game waits for
// something outside it (a server's reply: see SetBusy) are not counted.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Backend;
class World;
}  // namespace engine

struct ScriptStep {
    enum class Kind { Wait, WaitFor, WaitGone, Tap, Drag, Press, Key, Screenshot, Expect, Quit };
    Kind kind = Kind::Wait;
    int line = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, seconds = 0;
    std::string path;  // object path, key name or file
    std::string text;  // expected text
};

// Reads a whole script; on a malformed line returns false with an error
// naming the file, the line and what is wrong.
bool ParseScript(std::string_view text, const std::string& fileName, std::vector<ScriptStep>& steps,
                 std::string& error);

// Plays a script over frames: call BeforeFrame before each frame. A failed
// step (an expectation not met, an object not found) prints its message,
// and the run ends with exit code 1; the end of the script or "quit" ends
// it with 0.
class ScriptRunner {
public:
    ScriptRunner(std::vector<ScriptStep> steps, std::string fileName, engine::Backend& backend, float frameTime);
    // Feeds this frame's input; false when the run is over (see ExitCode).
    bool BeforeFrame(engine::World& world);
    // True while the game waits for the world outside (a request in flight):
    // such frames do not count toward a wait.
    void SetBusy(std::function<bool()> busy) { busy_ = std::move(busy); }
    bool Done() const { return done_; }
    int ExitCode() const { return exitCode_; }
    const std::string& Failure() const { return failure_; }

private:
    bool Fail(const ScriptStep& s, const std::string& message);
    // Runs the steps that take no frame; false when the run ended.
    bool StartStep(engine::World& world);

    std::vector<ScriptStep> steps_;
    std::string file_;
    engine::Backend& backend_;
    float frameTime_;
    std::function<bool()> busy_;
    size_t next_ = 0;
    // The step in progress and its frame counter.
    const ScriptStep* current_ = nullptr;
    int frame_ = 0, frames_ = 0;
    float pressX_ = 0, pressY_ = 0;
    bool done_ = false;
    int exitCode_ = 0;
    std::string failure_;
};
