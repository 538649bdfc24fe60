#include "engine/render/DrawList.h"

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {
struct Pictures {
    std::shared_ptr<Texture> a = Texture::Solid(64, 64, Color32::White());
    std::shared_ptr<Texture> b = Texture::Solid(64, 64, Color32::White());
    Sprite sa{a}, sb{b};
};
Matrix2D At(float x, float y) { return Matrix2D::Trs({x, y}, 0, {1, 1}); }
}  // namespace

TEST(DrawList, CullsPicturesOutsideTheCamera) {
    Pictures p;
    DrawList list;
    CameraView cam;
    cam.x = 100;
    cam.y = 50;
    list.SetCamera(cam);
    // The view is 11.25 x 20 units around (100, 50); a 1-unit picture counts
    // while any part of it is inside.
    list.AddSprite(p.sa, At(100, 50));     // centre
    list.AddSprite(p.sa, At(105.9f, 50));  // overlaps the right edge (105.625)
    list.AddSprite(p.sa, At(106.2f, 50));  // just outside on the right
    list.AddSprite(p.sa, At(100, 60.4f));  // overlaps the top edge (60)
    list.AddSprite(p.sa, At(100, 39.4f));  // just outside below
    list.AddSprite(p.sa, At(0, 0));        // far away
    // A long thin picture turned 90 degrees reaches into view from below.
    list.AddSprite(p.sa, Matrix2D::Trs({100, 38}, 90, {6, 0.1f}));
    list.Build();
    EXPECT_EQ(list.WorldSubmitted(), 7);
    EXPECT_EQ(list.WorldDrawn(), 4);
}

TEST(DrawList, OrdersByLayerThenOrderAndBatchesByTexture) {
    Pictures p;
    DrawList list;
    // Added out of order: the draw must come out layer by layer, order by order.
    list.AddSprite(p.sa, At(0, 0), Color32{1, 0, 0, 255}, false, false, 1, 0);
    list.AddSprite(p.sb, At(0, 0), Color32{2, 0, 0, 255}, false, false, 0, 5);
    list.AddSprite(p.sa, At(0, 0), Color32{3, 0, 0, 255}, false, false, 0, -2);
    list.AddSprite(p.sb, At(0, 0), Color32{4, 0, 0, 255}, false, false, 0, 5);
    list.AddSprite(p.sa, At(0, 0), Color32{5, 0, 0, 255}, false, false, 0, 5);
    list.Build();
    ASSERT_EQ(list.Vertices().size(), 20u);
    std::vector<int> drawn;
    for (std::size_t i = 0; i < list.Vertices().size(); i += 4) drawn.push_back(list.Vertices()[i].color.r);
    // Order -2, then the three of order 5 (equal orders grouped by texture:
    // a before b, each in the order added), then layer 1.
    EXPECT_EQ(drawn, (std::vector<int>{3, 5, 2, 4, 1}));
    // Runs of one texture share a batch: a | a | b b | a.
    ASSERT_EQ(list.Batches().size(), 3u);
    EXPECT_EQ(list.Batches()[0].texture, p.a.get());
    EXPECT_EQ(list.Batches()[0].indexCount, 12);
    EXPECT_EQ(list.Batches()[1].texture, p.b.get());
    EXPECT_EQ(list.Batches()[1].indexCount, 12);
    EXPECT_EQ(list.Batches()[2].texture, p.a.get());
}

TEST(DrawList, ManySpritesOfOneTextureAreOneBatch) {
    Pictures p;
    DrawList list;
    for (int i = 0; i < 500; ++i) list.AddSprite(i % 2 ? p.sa : p.sb, At(i % 10 - 5.0f, i % 20 - 10.0f));
    list.Build();
    EXPECT_EQ(list.WorldDrawn(), 500);
    EXPECT_EQ(list.Batches().size(), 2u);
}

TEST(DrawList, PlacesPicturesOnTheCanvasWithFlips) {
    Pictures p;
    Sprite offCentre(p.a, RectF{0, 0, 64, 64}, 0.0f, 0.0f);  // pivot at the bottom-left
    DrawList list;
    list.AddSprite(offCentre, At(1, 2));
    list.AddSprite(offCentre, At(1, 2), Color32::White(), true, false, 0, 1);
    list.Build();
    const auto& v = list.Vertices();
    ASSERT_EQ(v.size(), 8u);
    // World (1, 2) is 64 and 128 pixels right of and above the centre (360, 640); y runs down.
    EXPECT_FLOAT_EQ(v[0].x, 424);
    EXPECT_FLOAT_EQ(v[0].y, 512);
    EXPECT_FLOAT_EQ(v[2].x, 488);  // top-right corner
    EXPECT_FLOAT_EQ(v[2].y, 448);
    // The flipped copy mirrors about the pivot: its left texture edge is on the right.
    EXPECT_FLOAT_EQ(v[4].x, 424);
    EXPECT_FLOAT_EQ(v[4].u, 0);
    EXPECT_FLOAT_EQ(v[5].x, 360);
    EXPECT_FLOAT_EQ(v[5].u, 1);
}

TEST(DrawList, UiComesOverTheWorldInTheOrderAddedWithClips) {
    Pictures p;
    DrawList list;
    list.AddSprite(p.sa, At(0, 0), Color32::White(), false, false, 100, 100);
    list.AddRect({0, 0, 10, 10}, Color32{7, 0, 0, 255}, p.b.get());
    list.PushClip({0, 0, 100, 100});
    list.AddRect({0, 0, 10, 10}, Color32{8, 0, 0, 255}, p.b.get());
    list.PushClip({50, 50, 100, 100});  // within the first: 50..100
    list.AddRect({0, 0, 10, 10}, Color32{9, 0, 0, 255}, p.b.get());
    list.PopClip();
    list.PopClip();
    list.AddRect({0, 0, 10, 10}, Color32{10, 0, 0, 255}, p.b.get());
    list.Build();
    const auto& b = list.Batches();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0].texture, p.a.get());  // the world, even at layer 100
    EXPECT_FALSE(b[1].clipped);
    ASSERT_TRUE(b[2].clipped);
    EXPECT_EQ(b[2].clip, (RectF{0, 1180, 100, 100}));  // y down on the backend
    ASSERT_TRUE(b[3].clipped);
    EXPECT_EQ(b[3].clip, (RectF{50, 1180, 50, 50}));
    EXPECT_FALSE(b[4].clipped);
    EXPECT_EQ(list.Vertices()[4].color.r, 7);
    EXPECT_EQ(list.Vertices()[16].color.r, 10);
}

TEST(DrawList, ClearStartsAnEmptyFrame) {
    Pictures p;
    DrawList list;
    list.AddSprite(p.sa, At(0, 0));
    list.AddRect({0, 0, 10, 10}, Color32::White());
    list.Build();
    list.Clear();
    list.Build();
    EXPECT_TRUE(list.Vertices().empty());
    EXPECT_TRUE(list.Batches().empty());
}
