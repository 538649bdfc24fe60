/*
 * Draws small lists without a window and reads the result back as pixels, from the canvas or from
 * a saved PNG. Each drawing test fills a DrawList, calls Build, hands it to Present and only then
 * reads or saves. Canvas coordinates have y pointing up, while rows in a saved picture count from
 * the top. The last test leaves the backend aside and checks how textures load from PNG, SVG and
 * unreadable files.
 */
#include "engine/platform/HeadlessBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <fstream>

#include "TestSupport.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

using namespace engine;
using testsupport::CanvasPixel;
using testsupport::Near;
using testsupport::PixelAt;

namespace {
const Color32 kRed{220, 30, 30, 255};
const Color32 kBlue{30, 40, 220, 255};
// The colour expected wherever nothing has been drawn over the canvas.
const Color32 kGround = Color32::Parse("#1e2a24").value();
}  // namespace

TEST(HeadlessBackend, DrawsSpritesWhereTheCameraPutsThem) {
    std::string error;
    auto backend = HeadlessBackend::Create(&error);
    ASSERT_TRUE(backend) << error;
    Sprite red(Texture::Solid(64, 64, kRed));  // one unit
    DrawList list;
    CameraView cam;
    cam.x = 10;
    cam.y = -4;
    list.SetCamera(cam);
    list.AddSprite(red, Matrix2D::Trs({10, -4}, 0, {1, 1}));  // the canvas centre
    // Relative to the camera this is (2, 3) units; at 64 pixels a unit that is (128, 192) from the
    // centre (360, 640), giving (488, 832).
    list.AddSprite(red, Matrix2D::Trs({12, -1}, 0, {1, 1}));  // 2 right, 3 up
    list.Build();
    backend->Present(list);
    auto pixels = backend->ReadCanvas();
    ASSERT_EQ(pixels.size(), std::size_t(kCanvasWidth) * kCanvasHeight * 4);
    EXPECT_TRUE(Near(CanvasPixel(pixels, 360, 640), kRed)) << CanvasPixel(pixels, 360, 640);
    // A one-unit sprite reaches 32 pixels from its centre: 30 away is still red, while 40 away, as
    // in the next check, is ground.
    EXPECT_TRUE(Near(CanvasPixel(pixels, 330, 610), kRed));
    EXPECT_TRUE(Near(CanvasPixel(pixels, 320, 640), kGround)) << CanvasPixel(pixels, 320, 640);
    // 2 right and 3 up: centred at canvas (488, 832).
    EXPECT_TRUE(Near(CanvasPixel(pixels, 488, 832), kRed));
    // 42 pixels below the second sprite's centre, so past its edge. A sprite placed with y flipped
    // would fail these two checks.
    EXPECT_TRUE(Near(CanvasPixel(pixels, 488, 790), kGround));
    EXPECT_TRUE(Near(CanvasPixel(pixels, 5, 5), kGround));
}

TEST(HeadlessBackend, ScreenshotIsTheWholeCanvasAsPng) {
    testsupport::TempDir dir;
    auto backend = HeadlessBackend::Create();
    ASSERT_TRUE(backend);
    DrawList list;
    list.AddRect({100, 200, 50, 60}, kBlue);  // canvas, y up
    list.Build();
    backend->Present(list);
    const auto file = dir.Path() / "shot.png";
    std::string error;
    ASSERT_TRUE(backend->Screenshot(file, &error)) << error;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_TRUE(loaded) << IMG_GetError();
    // Converting to a fixed byte order lets the lambda read r, g, b, a whatever layout the PNG
    // loaded with. The result is a new surface, so the loaded one can be freed at once.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->w, kCanvasWidth);
    EXPECT_EQ(s->h, kCanvasHeight);
    auto at = [&](int x, int row) {
        // Steps by pitch and not by width times four, because surface rows may be padded.
        const auto* p = static_cast<const std::uint8_t*>(s->pixels) + row * s->pitch + x * 4;
        return Color32{p[0], p[1], p[2], p[3]};
    };
    // The rectangle spans canvas y 200..260, rows 1020..1080 from the top.
    EXPECT_TRUE(Near(at(125, 1050), kBlue)) << at(125, 1050);
    // Ten rows above the rectangle's top edge; the next check is ten columns past its right edge
    // at x 150.
    EXPECT_TRUE(Near(at(125, 1010), kGround));
    EXPECT_TRUE(Near(at(160, 1050), kGround));
    SDL_FreeSurface(s);
}

TEST(HeadlessBackend, ClipsUiToTheScrollWindow) {
    auto backend = HeadlessBackend::Create();
    ASSERT_TRUE(backend);
    DrawList list;
    list.PushClip({0, 0, 200, 200});
    list.AddRect({100, 100, 300, 50}, kBlue);  // half of it outside the clip
    list.PopClip();
    list.Build();
    backend->Present(list);
    auto pixels = backend->ReadCanvas();
    EXPECT_TRUE(Near(CanvasPixel(pixels, 150, 120), kBlue));
    // The rectangle spans x 100 to 400, so 250 lies inside it but beyond the clip edge at 200.
    EXPECT_TRUE(Near(CanvasPixel(pixels, 250, 120), kGround));
}

TEST(HeadlessBackend, ScreenshotIntoAMissingFolderFailsWithAReason) {
    auto backend = HeadlessBackend::Create();
    ASSERT_TRUE(backend);
    DrawList list;
    list.Build();
    // A frame is presented first, so the missing folder is what makes the save fail.
    backend->Present(list);
    std::string error;
    EXPECT_FALSE(backend->Screenshot("/nonexistent-folder/shot.png", &error));
    EXPECT_NE(error.find("nonexistent-folder"), std::string::npos) << error;
}

TEST(Texture, LoadsPngAndSvgAndReportsBadFiles) {
    testsupport::TempDir dir;
    // A PNG written by the renderer's own saver, read back.
    std::vector<std::uint8_t> rgba(4 * 3 * 2, 0);
    for (int i = 0; i < 6; ++i) {
        // Red grows by 40 per pixel, which makes each position recognisable: (2, 1) is index 1 * 3
        // + 2 = 5, so its red is 200.
        rgba[i * 4] = static_cast<std::uint8_t>(40 * i);
        rgba[i * 4 + 3] = 255;
    }
    ASSERT_TRUE(Renderer::SavePng(dir.Path() / "p.png", 3, 2, rgba, nullptr));
    auto png = Texture::LoadFile(dir.Path() / "p.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->Width(), 3);
    EXPECT_EQ(png->Height(), 2);
    EXPECT_EQ(png->PixelAt(2, 1).r, 200);

    std::ofstream(dir.Path() / "s.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                                           "<rect x='0' y='0' width='20' height='20' fill='#ff0000'/></svg>";
    auto svg = Texture::LoadFile(dir.Path() / "s.svg");
    ASSERT_TRUE(svg);
    EXPECT_EQ(svg->Width(), 40);
    EXPECT_EQ(svg->Height(), 20);
    EXPECT_EQ(svg->PixelAt(5, 5).r, 255);
    // The picture is 40 wide but the rectangle covers just the left 20, so the right half must
    // stay transparent.
    EXPECT_EQ(svg->PixelAt(30, 5).a, 0);

    std::ofstream(dir.Path() / "broken.png") << "not a picture";
    std::string error;
    EXPECT_FALSE(Texture::LoadFile(dir.Path() / "broken.png", &error));
    EXPECT_NE(error.find("broken.png"), std::string::npos);
    EXPECT_FALSE(Texture::LoadFile(dir.Path() / "missing.png", &error));
}
