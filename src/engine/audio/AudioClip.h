#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// A sound file (WAV or OGG) and its length. The audio device decodes it
// the first time it plays; the silent device only needs the length.
class AudioClip {
public:
    AudioClip(std::filesystem::path file, float lengthSeconds);

    // Nothing, with *error set, when the file is missing or is not a sound we read.
    static std::shared_ptr<AudioClip> LoadFile(const std::filesystem::path& file, std::string* error = nullptr);

    std::uint32_t Id() const { return id_; }
    const std::filesystem::path& File() const { return file_; }
    float Length() const { return length_; }

    std::string name;  // the resource path it was loaded from

private:
    std::uint32_t id_;
    std::filesystem::path file_;
    float length_;
};

}  // namespace engine
