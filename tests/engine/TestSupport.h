#pragma once
// Helpers shared by the drawing tests: a temporary folder per test and
// reading canvas pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/Canvas.h"

namespace testsupport {

// A fresh folder for the running test, removed when it goes.
class TempDir {
public:
    TempDir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() / ("bw_render_" + std::string(info->test_suite_name()) + "_" +
                                                          info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The pixel at canvas column x and screenshot row `row` (from the top).
inline engine::Color32 PixelAt(const std::vector<std::uint8_t>& rgba, int x, int row) {
    const std::size_t i = (static_cast<std::size_t>(row) * engine::kCanvasWidth + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}
// The same at a canvas position (y up).
inline engine::Color32 CanvasPixel(const std::vector<std::uint8_t>& rgba, int x, int y) {
    return PixelAt(rgba, x, engine::kCanvasHeight - 1 - y);
}
inline bool Near(engine::Color32 a, engine::Color32 b, int tolerance = 3) {
    auto d = [](int p, int q) { return p > q ? p - q : q - p; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance;
}

}  // namespace testsupport

namespace engine {
inline std::ostream& operator<<(std::ostream& os, const Color32& c) {
    return os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
}  // namespace engine
