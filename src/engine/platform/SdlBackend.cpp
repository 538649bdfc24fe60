/*
 * Runs the game in an SDL window: events and the first pad's state become input, and draw lists go
 * onto a fixed-size canvas texture that is then scaled into the window. The same letter-box fit
 * serves both directions, in window points for the mouse and in drawable pixels for the picture.
 * Create returns a backend only when window, renderer and canvas all exist, which the other
 * methods rely on. Between calls the render target is the window; Present and ReadCanvas switch to
 * the canvas and back.
 */
#include "engine/platform/SdlBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/Renderer.h"

namespace engine {

namespace {
// Scales a raw reading of -32768..32767 to -1..1; the clamp is for -32768, which comes out just
// below -1. Readings inside the dead zone become 0 and the others keep their value: 6553 gives 0,
// while 6554 gives about 0.2.
float PadAxis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    float v = SDL_GameControllerGetAxis(pad, axis) / 32767.0f;
    return std::fabs(v) < 0.2f ? 0.0f : std::clamp(v, -1.0f, 1.0f);  // a small dead zone for worn sticks
}

// Whether an accelerated renderer is OpenGL rasterised by the processor
// (Mesa's llvmpipe or softpipe, or its old swrast). A renderer driver chosen
// by the player (SDL_RENDER_DRIVER) is kept as it is.
bool RasterisesInSoftware(SDL_Renderer* sdl) {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) return false;
    SDL_RendererInfo info;
    // A prefix test, so that the OpenGL ES drivers, such as "opengles2", are looked at too.
    if (SDL_GetRendererInfo(sdl, &info) != 0 || !info.name || std::string(info.name).rfind("opengl", 0) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // glGetString answers for the current context, here the one the renderer just made. Fetching
    // it through SDL spares the program from linking OpenGL itself.
    auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!glGetString) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;  // GL_RENDERER
    const unsigned char* name = glGetString(kGlRenderer);
    if (!name) return false;
    const std::string renderer(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.find(soft) != std::string::npos) return true;
    return false;
}
}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Create(const std::string& title, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // Each failed return below destroys this half-made backend, and the destructor skips the parts
    // that are still null.
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    // A window that fits the usual desktop: the canvas at 5/8 scale.
    b->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 450, 800,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!b->window_) {
        if (error) *error = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
    }
    b->sdl_ = SDL_CreateRenderer(b->window_, -1,
                                 SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
    if (b->sdl_ && RasterisesInSoftware(b->sdl_)) {
        // OpenGL drawn by the processor (Mesa's llvmpipe on a machine with no
        // GPU) costs about twice what SDL's own software renderer takes for
        // the same frame: use that one instead.
        SDL_DestroyRenderer(b->sdl_);
        b->sdl_ = nullptr;
    }
    // Reached both when the accelerated renderer was given up and when it could not be made.
    // Target textures are asked for again because the canvas is one.
    if (!b->sdl_) b->sdl_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!b->sdl_) {
        if (error) *error = std::string("cannot make a renderer: ") + SDL_GetError();
        return nullptr;
    }
    b->canvas_ =
        SDL_CreateTexture(b->sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, kCanvasWidth, kCanvasHeight);
    if (!b->canvas_) {
        if (error) *error = std::string("cannot make the canvas: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetTextureScaleMode(b->canvas_, SDL_ScaleModeLinear);
    b->renderer_ = std::make_unique<Renderer>(b->sdl_);
    return b;
}

SdlBackend::~SdlBackend() {
    // The canvas texture belongs to the SDL renderer, and destroying that would free it too, so it
    // has to go first; the window outlives the renderer that draws into it.
    renderer_.reset();
    if (pad_) SDL_GameControllerClose(pad_);
    if (canvas_) SDL_DestroyTexture(canvas_);
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

Letterbox SdlBackend::WindowLetterbox() const {
    int w = 0, h = 0;
    // Window points are the unit mouse events come in. On a screen with two pixels per point, a
    // 450x800 window has 900x1600 drawable pixels, so this fit would not do for Present.
    SDL_GetWindowSize(window_, &w, &h);
    return Letterbox::Fit(w, h);
}

bool SdlBackend::PumpEvents(Input& input) {
    const Letterbox box = WindowLetterbox();
    auto toCanvas = [&](int wx, int wy, float* cx, float* cy) {
        box.WindowToCanvas(static_cast<float>(wx), static_cast<float>(wy), cx, cy);
    };
    SDL_Event e;
    float cx, cy;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            // Only noted here: the rest of the queue is still handled, and the return value
            // reports it.
            case SDL_QUIT: input.RequestQuit(); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    toCanvas(e.button.x, e.button.y, &cx, &cy);
                    input.PointerDown(cx, cy);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    toCanvas(e.button.x, e.button.y, &cx, &cy);
                    input.PointerUp(cx, cy);
                }
                break;
            case SDL_MOUSEMOTION:
                toCanvas(e.motion.x, e.motion.y, &cx, &cy);
                input.PointerMove(cx, cy);
                break;
            // Keys go by SDL's name for the key in the current layout, such as "Space". SDL
            // repeats this event while a key is held, and the repeats are passed on as well.
            case SDL_KEYDOWN: input.KeyDown(SDL_GetKeyName(e.key.keysym.sym)); break;
            case SDL_KEYUP: input.KeyUp(SDL_GetKeyName(e.key.keysym.sym)); break;
            case SDL_WINDOWEVENT:
                // What the window showed may be gone: the next frame is drawn whatever it holds.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
                    RequestRedraw();
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET: RequestRedraw(); break;
            // The pad's start button reads as the key "pad start".
            case SDL_CONTROLLERBUTTONDOWN:
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) input.KeyDown("pad start");
                break;
            case SDL_CONTROLLERBUTTONUP:
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) input.KeyUp("pad start");
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // For an added device `which` is a device index, but for a removed one it is an
                // instance id, hence the different lookup below. SDL also sends this event for
                // pads already connected at the start.
                if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                    SDL_GameControllerClose(pad_);
                    pad_ = nullptr;
                    // Without a pad the block after the loop no longer sets the axes, so the last
                    // direction would stay held.
                    input.SetPadAxes(0, 0);
                }
                break;
            default: break;
        }
    }
    if (pad_) {
        // Read after the events, whose polling refreshes the pad's state. SDL counts a stick
        // pushed up as negative, so y is turned round to make up positive, as with the d-pad. A
        // pressed d-pad direction replaces the stick's value on its axis; with opposite ones
        // pressed, right and down win.
        float x = PadAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX), y = -PadAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY);
        if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) x = -1;
        if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) x = 1;
        if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_UP)) y = 1;
        if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) y = -1;
        input.SetPadAxes(x, y);
    }
    return !input.QuitRequested();
}

void SdlBackend::WaitForEvents(std::chrono::steady_clock::time_point until) {
    // SDL wakes as soon as an event is queued (and leaves it queued for
    // PumpEvents), so the wait never holds back a touch or a key.
    for (;;) {
        // Cut to whole milliseconds: with 0.9 ms left the count is 0 and the wait ends slightly
        // early.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        if (SDL_WaitEventTimeout(nullptr, static_cast<int>(left.count())) == 1) return;
    }
}

void SdlBackend::Present(const DrawList& list) {
    SDL_SetRenderTarget(sdl_, canvas_);
    renderer_->Draw(list);
    // Back to the window, which is cleared to black first: the copy covers only the letter-box,
    // and the bars are what remains of the clear.
    SDL_SetRenderTarget(sdl_, nullptr);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);  // drawable pixels, larger than points on high-DPI screens
    const Letterbox box = Letterbox::Fit(ow, oh);
    SDL_Rect dst{box.x, box.y, box.width, box.height};
    SDL_RenderCopy(sdl_, canvas_, nullptr, &dst);
    SDL_RenderPresent(sdl_);
}

std::vector<std::uint8_t> SdlBackend::ReadCanvas() {
    // Pixels are read from the current target. Taking them from the canvas gives the full size
    // without bars, whatever the window's size.
    SDL_SetRenderTarget(sdl_, canvas_);
    std::vector<std::uint8_t> pixels = renderer_->ReadPixels(kCanvasWidth, kCanvasHeight);
    SDL_SetRenderTarget(sdl_, nullptr);
    return pixels;
}

}  // namespace engine
