/*
 * Checks clip loading and playback without a sound card. Small WAV and Ogg files are written into
 * a temporary directory, and the clip lengths read back from them are compared with the lengths
 * that went in. Playback runs against a silent device whose time the tests move by hand with
 * Advance, so a voice's end is reached without waiting. The source tests reach that device through
 * the Context, which must be given it before anything is played.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "TestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSilent.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Context.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {
// Puts the lowest byte first, the order both formats use for numbers: 8000 in 4 bytes goes out as
// 40 1F 00 00 in hex. Bits above the given width are dropped.
void Le(std::ofstream& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// A silent mono 16-bit WAV of `seconds` at 8 kHz.
void WriteWav(const std::filesystem::path& file, float seconds) {
    // Each sample takes two bytes, so 0.5 s gives 4000 samples and 8000 bytes of data.
    const std::uint32_t rate = 8000, samples = static_cast<std::uint32_t>(rate * seconds), data = samples * 2;
    std::ofstream out(file, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: a 44-byte header less 8 is 36, plus
    // the data.
    Le(out, 36 + data, 4);
    out.write("WAVEfmt ", 8);
    Le(out, 16, 4);
    Le(out, 1, 2);  // PCM
    Le(out, 1, 2);  // mono
    Le(out, rate, 4);
    Le(out, rate * 2, 4);
    Le(out, 2, 2);
    Le(out, 16, 2);
    out.write("data", 4);
    Le(out, data, 4);
    for (std::uint32_t i = 0; i < data; ++i) out.put(0);
}
// The pages of an Ogg Vorbis stream that its length is read from: the
// identification header and a last page with the final granule position.
void WriteOgg(const std::filesystem::path& file, std::uint32_t rate, std::uint64_t samples) {
    std::ofstream out(file, std::ios::binary);
    auto page = [&](std::uint64_t granule, const std::string& packet) {
        out.write("OggS", 4);
        out.put(0);
        out.put(0);
        Le(out, granule, 8);
        Le(out, 1, 4);  // stream
        Le(out, 0, 4);  // sequence
        Le(out, 0, 4);  // checksum (not read)
        out.put(1);     // one segment
        // The single segment's length is one byte, and 255 would mean that the packet goes on, so
        // packets must stay shorter than that; those used here are 30 and 40 bytes.
        out.put(static_cast<char>(packet.size()));
        out.write(packet.data(), static_cast<std::streamsize>(packet.size()));
    };
    std::string id(30, '\0');
    id[0] = 1;
    std::memcpy(&id[1], "vorbis", 6);
    id[11] = 2;  // channels
    for (int i = 0; i < 4; ++i) id[12 + i] = static_cast<char>((rate >> (8 * i)) & 0xFF);
    page(0, id);
    // A page halfway makes the test stricter: a reader that stopped here would report 1.5 s for
    // the 3 s file instead of going on to the last page.
    page(samples / 2, std::string(40, 'x'));
    page(samples, std::string(40, 'y'));
}
}  // namespace

TEST(AudioClip, ReadsTheLengthOfWavAndOggFiles) {
    testsupport::TempDir dir;
    WriteWav(dir.Path() / "hit.wav", 0.5f);
    WriteOgg(dir.Path() / "main.ogg", 44100, 44100 * 3);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // clip is loaded.
    std::ofstream(dir.Path() / "noise.ogg") << "not a sound at all";
    std::string error;
    auto wav = AudioClip::LoadFile(dir.Path() / "hit.wav", &error);
    ASSERT_TRUE(wav) << error;
    EXPECT_NEAR(wav->Length(), 0.5f, 1e-3f);
    auto ogg = AudioClip::LoadFile(dir.Path() / "main.ogg", &error);
    ASSERT_TRUE(ogg) << error;
    EXPECT_NEAR(ogg->Length(), 3.0f, 1e-3f);
    EXPECT_FALSE(AudioClip::LoadFile(dir.Path() / "noise.ogg", &error));
    EXPECT_NE(error.find("noise.ogg"), std::string::npos);
    EXPECT_FALSE(AudioClip::LoadFile(dir.Path() / "missing.wav", &error));
}

TEST(AudioSilent, AVoicePlaysForItsClipsLengthAndALoopUntilStopped) {
    AudioSilent audio;
    AudioClip shot("shot.wav", 0.5f), music("main.ogg", 3);
    int a = audio.Play(shot, false, 1);
    int b = audio.Play(music, true, 1);
    EXPECT_NE(a, b);
    EXPECT_TRUE(audio.IsPlaying(a));
    audio.Advance(0.4f);
    EXPECT_TRUE(audio.IsPlaying(a));
    // 0.4 + 0.2 s passes the clip's 0.5 s.
    audio.Advance(0.2f);
    EXPECT_FALSE(audio.IsPlaying(a));
    audio.Advance(100);
    EXPECT_TRUE(audio.IsPlaying(b));
    audio.Stop(b);
    EXPECT_FALSE(audio.IsPlaying(b));
    // Neither 0 nor a number that was not handed out may count as a playing voice.
    EXPECT_FALSE(audio.IsPlaying(0));
    EXPECT_FALSE(audio.IsPlaying(12345));
}

TEST(AudioSource, PlaysFromTheStartStopsAndLoops) {
    Context context;
    AudioSilent audio;
    context.SetAudio(&audio);
    auto* source = context.world().CreateObject("ShengJi")->AddComponent<AudioSource>();
    EXPECT_FALSE(source->IsPlaying());
    source->Play();  // no clip: nothing plays
    EXPECT_FALSE(source->IsPlaying());
    source->SetClip(std::make_shared<AudioClip>("ShengJi.wav", 1.0f));
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    audio.Advance(0.8f);
    source->Play();  // from the start again: a full second from now
    // 1.6 s after the first Play but only 0.8 s after the second, so the one-second clip still
    // sounds only if Play really restarted it. The next 0.3 s brings it to 1.1 s and past its end.
    audio.Advance(0.8f);
    EXPECT_TRUE(source->IsPlaying());
    audio.Advance(0.3f);
    EXPECT_FALSE(source->IsPlaying());
    source->loop = true;
    source->Play();
    audio.Advance(10);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    // The device is declared after the context and so is destroyed first; clearing the pointer
    // keeps the context from holding a dead device while it is torn down.
    context.SetAudio(nullptr);
}
