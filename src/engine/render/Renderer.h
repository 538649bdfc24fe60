#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// Draws a built DrawList with an SDL renderer (hardware or software), and
// keeps each texture uploaded while it is in use. Both backends draw
// through it, so the window and headless frames are the same pictures.
class Renderer {
public:
    explicit Renderer(SDL_Renderer* sdl);  // not owned
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears the current target to the camera's background and draws the list.
    void Draw(const DrawList& list);
    // The current target's pixels, RGBA rows from the top.
    std::vector<std::uint8_t> ReadPixels(int width, int height);
    int UploadedTextures() const { return static_cast<int>(uploaded_.size()); }
    int LastDrawCalls() const { return drawCalls_; }

    static bool SavePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
                        std::string* error);

private:
    SDL_Texture* Upload(const Texture& texture);
    // The software renderer's way: upright pictures as blits, the rest as triangles.
    void DrawBlits(SDL_Texture* t, const DrawBatch& batch, const std::vector<DrawVertex>& vertices,
                   const std::vector<int>& indices);

    struct Uploaded {
        SDL_Texture* texture;
        std::uint64_t lastFrame;
    };
    SDL_Renderer* sdl_;
    std::unordered_map<std::uint32_t, Uploaded> uploaded_;
    std::uint64_t frame_ = 0;
    int drawCalls_ = 0;
    bool software_ = false;
};

}  // namespace engine
