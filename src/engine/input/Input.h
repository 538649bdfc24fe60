#pragma once
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine {

// One pointer event in canvas positions (pixels of the 720x1280 canvas,
// origin bottom-left, y up). The mouse stands in for a finger.
struct PointerEvent {
    enum class Type { Down, Move, Up };
    Type type = Type::Down;
    float x = 0, y = 0;
};

// The player's input for the frame. The backend (or a script) feeds events
// in as they come; BeginFrame() makes what came since the last frame the
// frame's input. Keys are named in lower case as SDL names them with spaces
// kept: "a", "w", "space", "escape", "return", "left", "up", "left shift".
class Input {
public:
    // Feeding (backend, script runner, tests).
    void PointerDown(float x, float y);
    void PointerMove(float x, float y);
    void PointerUp(float x, float y);
    void KeyDown(std::string_view name);
    void KeyUp(std::string_view name);
    // A game pad's left stick (or d-pad), each axis -1..1, y up.
    void SetPadAxes(float x, float y);
    void RequestQuit() { quit_ = true; }

    // Starts a frame: the events fed since the last call become this frame's.
    void BeginFrame();

    // This frame's pointer events, in the order they happened.
    const std::vector<PointerEvent>& PointerEvents() const { return frameEvents_; }
    bool PointerHeld() const { return held_; }
    float PointerX() const { return x_; }
    float PointerY() const { return y_; }
    bool PointerWentDown() const { return wentDown_; }  // this frame
    bool PointerWentUp() const { return wentUp_; }      // this frame

    bool GetKey(std::string_view name) const;      // held now
    bool GetKeyDown(std::string_view name) const;  // pressed this frame
    bool GetKeyUp(std::string_view name) const;    // released this frame
    float PadX() const { return padX_; }
    float PadY() const { return padY_; }
    bool QuitRequested() const { return quit_; }

    static std::string NormalKeyName(std::string_view name);

private:
    struct KeyEvent {
        std::string name;
        bool down;
    };
    std::vector<PointerEvent> pending_, frameEvents_;
    std::vector<KeyEvent> pendingKeys_;
    std::unordered_set<std::string> keysHeld_, keysDown_, keysUp_;
    bool held_ = false, wentDown_ = false, wentUp_ = false, quit_ = false;
    float x_ = 0, y_ = 0, padX_ = 0, padY_ = 0;
};

}  // namespace engine
