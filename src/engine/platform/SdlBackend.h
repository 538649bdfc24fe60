#pragma once
#include <memory>
#include <string>

#include "engine/platform/Backend.h"
#include "engine/render/Canvas.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
typedef struct _SDL_GameController SDL_GameController;

namespace engine {

class Renderer;

// A resizable window. Each frame is drawn onto a 720x1280 canvas texture,
// which is then scaled whole into the window with black bars where the
// window's shape differs (letter-boxing). Mouse positions are turned into
// canvas positions through the same letter-box; the first game pad steers
// through the input's pad axes.
class SdlBackend : public Backend {
public:
    static std::unique_ptr<SdlBackend> Create(const std::string& title, std::string* error = nullptr);
    ~SdlBackend() override;

    bool PumpEvents(Input& input) override;
    void Present(const DrawList& list) override;
    std::vector<std::uint8_t> ReadCanvas() override;
    bool Headless() const override { return false; }
    void WaitForEvents(std::chrono::steady_clock::time_point until) override;

    // The letter-box for the window's current size (window points).
    Letterbox WindowLetterbox() const;

private:
    SdlBackend() = default;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SDL_Texture* canvas_ = nullptr;
    SDL_GameController* pad_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace engine
