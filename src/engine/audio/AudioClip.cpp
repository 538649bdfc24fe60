/*
 * Recognises a sound file by its leading bytes and works out its length in seconds without keeping
 * any samples. LoadFile reads the file and picks OggLength or WavLength by signature; each returns
 * a negative number when it cannot tell, which LoadFile turns into an error. WavLength has two
 * forms, one built on SDL and one that walks the chunks itself when BW_NO_SDL is defined. Each
 * clip made gets its own id.
 */
#include "engine/audio/AudioClip.h"

#ifndef BW_NO_SDL
#include <SDL2/SDL.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine {

namespace {
// Atomic, so clips made on different threads still get different ids. AudioMixer keys its decoded
// sounds by this id.
std::uint32_t NextId() {
    static std::atomic<std::uint32_t> next{1};
    return next++;
}

// Reads a little-endian number, last byte first: 44 AC 00 00 in hex gives 0xAC44, which is 44100.
std::uint64_t Le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The length of an Ogg Vorbis or Opus file: the last page's granule position
// over the sample rate of the stream's header. Negative when it is not one.
float OggLength(const std::vector<unsigned char>& data) {
    if (data.size() < 64 || std::memcmp(data.data(), "OggS", 4) != 0) return -1;
    const std::size_t segments = data[26];
    // The first packet follows the 27 fixed header bytes and the segment table, one byte a
    // segment, so with one segment it starts at byte 28.
    const std::size_t packet = 27 + segments;
    if (packet + 20 > data.size()) return -1;
    double rate = 0;
    if (data[packet] == 1 && std::memcmp(&data[packet + 1], "vorbis", 6) == 0)
        rate = static_cast<double>(Le(&data[packet + 12], 4));
    else if (std::memcmp(&data[packet], "OpusHead", 8) == 0) rate = 48000;  // Opus granules always count 48 kHz samples
    if (rate <= 0) return -1;
    // Searches backwards for the last page. The start leaves room for the eight granule bytes at i
    // + 6.
    for (std::size_t i = data.size() - 14; i-- > 0;) {
        if (std::memcmp(&data[i], "OggS", 4) == 0) {
            std::uint64_t granule = Le(&data[i + 6], 8);
            // For example, a granule of 88200 at 44100 Hz gives 2 seconds.
            return static_cast<float>(granule / rate);
        }
    }
    return -1;
}

#ifdef BW_NO_SDL
// Without SDL: a PCM file's data chunk over its bytes per second (what SDL
// gives for the game's sounds, which are all PCM).
float WavLength(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double bytesPerSecond = 0;
    // Starts after the 12 bytes of RIFF, size and WAVE; each chunk then has a 4-byte name and a
    // 4-byte size.
    for (std::size_t i = 12; i + 8 <= d.size();) {
        const std::uint64_t size = Le(&d[i + 4], 4);
        if (std::memcmp(&d[i], "fmt ", 4) == 0 && size >= 16 && i + 8 + 16 <= d.size()) {
            const std::uint64_t format = Le(&d[i + 8], 2);
            if (format != 1 && format != 3 && format != 0xfffe) return -1;
            // Sample rate times channels times bytes per sample: 44100 * 2 * 2 = 176400, so 352800
            // data bytes last 2 seconds.
            bytesPerSecond = double(Le(&d[i + 12], 4)) * double(Le(&d[i + 10], 2)) * double(Le(&d[i + 22], 2) / 8);
        } else if (std::memcmp(&d[i], "data", 4) == 0) {
            // A size larger than what is left of the file counts only the bytes present.
            const double bytes = double(std::min<std::uint64_t>(size, d.size() - (i + 8)));
            return bytesPerSecond > 0 ? static_cast<float>(bytes / bytesPerSecond) : -1;
        }
        // Chunks are padded to an even size, so one of 5 bytes moves on by 8 + 5 + 1 = 14.
        i += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return -1;
}
#else
float WavLength(const std::filesystem::path& file) {
    SDL_AudioSpec wav;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &wav, &buffer, &length)) return -1;
    // Only the byte count and the format are needed, so the samples are released at once.
    SDL_FreeWAV(buffer);
    const double bytesPerSecond = double(wav.freq) * wav.channels * (SDL_AUDIO_BITSIZE(wav.format) / 8);
    return bytesPerSecond > 0 ? static_cast<float>(length / bytesPerSecond) : -1;
}
#endif
}  // namespace

AudioClip::AudioClip(std::filesystem::path file, float lengthSeconds)
    : id_(NextId()), file_(std::move(file)), length_(lengthSeconds) {}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open sound " + file.string();
        return nullptr;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    float length = -1;
    if (data.size() >= 4 && std::memcmp(data.data(), "OggS", 4) == 0) length = OggLength(data);
    else if (data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(&data[8], "WAVE", 4) == 0)
        length = WavLength(file);
    if (length < 0) {
        if (error) *error = "not a WAV or OGG sound: " + file.string();
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>(file, length);
    // A default from the file name; GameResourceStore::LoadSound replaces it with the resource
    // path.
    clip->name = file.stem().string();
    return clip;
}

}  // namespace engine
