#pragma once
#include <memory>
#include <string>

#include "engine/platform/Backend.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class Renderer;

// No window and no sound: SDL's dummy video driver, and the software
// renderer drawing into a 720x1280 surface in memory. Input comes only from
// what the program (a script, a test) feeds in.
class HeadlessBackend : public Backend {
public:
    static std::unique_ptr<HeadlessBackend> Create(std::string* error = nullptr);
    ~HeadlessBackend() override;

    bool PumpEvents(Input& input) override;
    void Present(const DrawList& list) override;
    std::vector<std::uint8_t> ReadCanvas() override;
    bool Headless() const override { return true; }
    Renderer& GetRenderer() { return *renderer_; }

private:
    HeadlessBackend() = default;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace engine
