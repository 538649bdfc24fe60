#include "app/App.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/GameStart.h"
#include "app/Script.h"
#include "battle/GameMainController.h"
#include "data/ClientConfig.h"
#include "data/GameData.h"
#include "data/Language.h"
#include "data/TableCheck.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/platform/Context.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/platform/Loop.h"
#include "engine/platform/SdlBackend.h"
#include "engine/render/Font.h"
#include "engine/scene/Fields.h"
#include "engine/scene/World.h"
#include "net/ServerManager.h"
#ifdef BW_HAVE_SIM
#include "battle/BattleInput.h"
#include "battle_ui/FightView.h"
#include "sim/AutoplayBot.h"
#include "sim/SimProfile.h"
#include "sim/StateHash.h"
#endif
#ifdef __EMSCRIPTEN__
#include "app/WebState.h"
#endif
#if defined(__EMSCRIPTEN__) && defined(BW_HAVE_SIM)
#include "app/WebBattle.h"
#endif

#ifndef BW_DEFAULT_ASSETS
#define BW_DEFAULT_ASSETS "assets"
#endif
#ifndef BW_DEFAULT_CONFIG
#define BW_DEFAULT_CONFIG "config/client.json"
#endif

namespace {
constexpr float kFrameTime = 1.0f / 60;
}

#ifdef __EMSCRIPTEN__
// In the browser the page's frames run the loop after RunApp has handed the
// thread back to the browser, with its stack gone: what the frames use is kept.
#define BW_KEPT static
#else
#define BW_KEPT
#endif

const char* Usage() {
    return "usage: bladewave [--headless] [--autoplay] [--seed N] [--script FILE] [--scene NAME]\n"
           "                 [--server URL] [--assets DIR] [--dev-keys] [--record-out FILE]\n"
           "       bladewave --autoplay --chapter N [--seed S] [--profile NAME]   (the browser build)\n"
           "       bladewave --check-tables DIR\n";
}

bool ParseArgs(const std::vector<std::string>& args, AppOptions& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--autoplay") {
            out.autoplay = true;
        } else if (a == "--dev-keys") {
            out.devKeys = true;
        } else if (a == "--seed") {
            std::string v;
            if (!value(v)) return false;
            try {
                size_t used = 0;
                unsigned long long n = std::stoull(v, &used);
                if (used != v.size() || v.starts_with("-")) throw std::invalid_argument(v);
                out.seed = n;
            } catch (const std::exception&) {
                error = "--seed needs a whole number, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--chapter") {
            std::string v;
            if (!value(v)) return false;
            size_t used = 0;
            int n = 0;
            try {
                n = std::stoi(v, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != v.size() || n < 1) {
                error = "--chapter needs a whole number of 1 or more, not \"" + v + "\"";
                return false;
            }
            out.chapter = n;
        } else if (a == "--profile") {
            if (!value(out.profile)) return false;
        } else if (a == "--script") {
            if (!value(out.script)) return false;
        } else if (a == "--scene") {
            if (!value(out.scene)) return false;
        } else if (a == "--server") {
            if (!value(out.server)) return false;
        } else if (a == "--check-tables") {
            if (!value(out.checkTables)) return false;
        } else if (a == "--assets") {
            if (!value(out.assets)) return false;
        } else if (a == "--record-out") {
            if (!value(out.recordOut)) return false;
        } else {
            error = "unknown argument \"" + a + "\"";
            return false;
        }
    }
    return true;
}

namespace {

// The script is read first: a broken line is reported before anything opens
// (exit code 2). No script: nothing to read.
int ReadScript(const std::string& file, std::vector<ScriptStep>& steps) {
    if (file.empty()) return 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "bladewave: cannot read the script " << file << "\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (!ParseScript(text.str(), file, steps, error)) {
        std::cerr << "bladewave: " << error << "\n";
        return 2;
    }
    return 0;
}

// The client's settings ($BW_CLIENT_CONFIG, else the default file), applied,
// then the command line's server, developer keys and seed.
int Configure(const AppOptions& o, ClientConfig& config) {
    const char* envConfig = std::getenv("BW_CLIENT_CONFIG");
    std::string configFile = envConfig ? envConfig : BW_DEFAULT_CONFIG;
    std::string error;
    if (!ClientConfig::Load(configFile, config, error)) {
        std::cerr << "bladewave: " << configFile << ": " << error << "\n";
        return 1;
    }
    config.Apply();
    ServerManager::ApplySettings(config);
    if (!o.server.empty()) ServerManager::SetTestUrl(o.server);

    GameMainController::DeveloperKeys = o.devKeys;
    if (o.seed) engine::Rng().Seed(*o.seed);
    else engine::Rng().Seed(static_cast<std::uint64_t>(std::time(nullptr)));
    return 0;
}

// The window (with its sound, when there is any) or the headless drawing.
int OpenBackend(const AppOptions& o, engine::Context& context, std::unique_ptr<engine::Backend>& backend,
                std::unique_ptr<engine::AudioMixer>& mixer) {
    std::string error;
    if (o.headless) {
        backend = engine::HeadlessBackend::Create(&error);
    } else {
        backend = engine::SdlBackend::Create("Bladewave", &error);
        if (backend) {
            std::string audioError;
            mixer = engine::AudioMixer::Open(&audioError);
            if (mixer) context.SetAudio(mixer.get());
            else engine::Log("no sound: " + audioError);
        }
    }
    if (!backend) {
        std::cerr << "bladewave: " << (o.headless ? "headless drawing" : "the window") << " cannot start: " << error
                  << "\n";
        return 1;
    }
    return 0;
}

// --record-out: the record of the last battle, written as soon as it
// changes (a battle won, or its scene closed), so a tool can read it while
// the game goes on. With it the game says how a won battle ended (its
// state's hash, taken once the winning frame is over, as a replay takes
// it), to compare with bladewave-verify.
void WriteRecordsOut(engine::World& world, const std::string& recordOut) {
    auto recordChanged = std::make_shared<bool>(false);
#ifdef BW_HAVE_SIM
    // The account as the battle starts, beside the record: the start state
    // the verifier plays it from. (A hook's state lives outside it: the
    // world may call a copy.)
    auto seen = std::make_shared<engine::Handle<BattleInput>>();
    world.OnPhase(engine::Phase::Input, [path = recordOut, seen, &world] {
        BattleInput* input = BattleInput::Of(world);
        if (!input || input == seen->Get()) return;
        *seen = input;
        std::ofstream(path + ".start.json", std::ios::trunc) << SimProfile::FromGameData().ToJson() << "\n";
    });
    world.OnPhase(engine::Phase::Input, [recordChanged, &world] {
        if (!*recordChanged) return;
        *recordChanged = false;
        BattleInput* input = BattleInput::Of(world);
        if (!input) return;
        const BattleRecord& r = input->Record();
        const FightView* view = input->gameObject().GetComponent<FightView>();
        std::printf("battle record: seed %llu, level %d, frames %zu, kills %d, hash %016llx\n",
                    static_cast<unsigned long long>(r.seed), r.level, r.frames.size(), view ? view->Kills() : 0,
                    static_cast<unsigned long long>(BattleStateHash(world)));
        std::fflush(stdout);
    });
#endif
    auto recordWritten = std::make_shared<std::vector<uint8_t>>();
    world.OnPhase(engine::Phase::Network, [path = recordOut, recordChanged, recordWritten] {
        if (GameData::LastBattleRecord.empty() || GameData::LastBattleRecord == *recordWritten) return;
        *recordWritten = GameData::LastBattleRecord;
        *recordChanged = true;
        const std::string part = path + ".part";
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(recordWritten->data()),
                  static_cast<std::streamsize>(recordWritten->size()));
        out.close();
        std::error_code ec;
        if (out) std::filesystem::rename(part, path, ec);
        if (!out || ec) std::cerr << "bladewave: --record-out " << path << " cannot be written\n";
    });
}

// The world, from the scene "Boot", played frame by frame until the player
// quits or the script ends; gives the exit code.
int Play(const AppOptions& o, const std::vector<ScriptStep>& steps, engine::Context& context,
         engine::Backend& backend) {
    engine::World& world = context.world();
    if (o.autoplay) {
#ifdef BW_HAVE_SIM
        AutoplayBot::Enable(world);
#else
        std::cerr << "bladewave: --autoplay needs the simulator, which this build leaves out\n";
        return 2;
#endif
    }
    try {
        world.LoadSceneNow("Boot");
    } catch (const engine::LoadError& e) {
        std::cerr << "bladewave: " << e.what() << "\n";
        return 1;
    }
    // --scene: the scene Boot's GameStart opens once the tables are read.
    if (!o.scene.empty())
        for (engine::GameObject* root : world.Roots())
            if (auto* start = root->GetComponent<GameStart>()) start->next = o.scene;
    BW_KEPT std::unique_ptr<ScriptRunner> runner;
    if (!o.script.empty()) {
        runner = std::make_unique<ScriptRunner>(steps, o.script, backend, kFrameTime);
        // A reply takes the time it takes: the script's waits start counting once it is in.
        runner->SetBusy([] { return ServerManager::Instance && ServerManager::Instance->Runner().InFlight() > 0; });
    }
    // Headless, every frame is laid out and built as in a window, but its
    // pixels are drawn only for screenshots: nobody looks.
    if (o.headless) backend.SetPresenting(false);

    BW_KEPT engine::LoopOptions loop;
    loop.fixedFrameTime = kFrameTime;
    loop.fixedStep = o.headless || runner;  // a script always plays the same frames
    loop.paced = !o.headless;               // a window plays them as they are shown, in real time
#ifdef __EMSCRIPTEN__
    // The autoplay bot in the browser plays the simulator's fixed frames, as fast as the page allows.
    if (o.autoplay) loop.fixedStep = true;
#endif
    if (runner) loop.beforeFrame = [&] { return runner->BeforeFrame(world); };
    if (!o.recordOut.empty()) WriteRecordsOut(world, o.recordOut);
    engine::ClearQuit();
    int code = engine::RunLoop(world, backend, loop);
    if (runner && runner->ExitCode() != 0) code = runner->ExitCode();
    return code;
}

}  // namespace

int RunApp(const AppOptions& o) {
    if (!o.checkTables.empty()) return TableCheck::Run(o.checkTables, std::cout, std::cerr);
#if !defined(__EMSCRIPTEN__) || !defined(BW_HAVE_SIM)
    if (o.chapter || !o.profile.empty()) {
        std::cerr
            << "bladewave: --chapter and --profile play a battle in the browser build; here bladewave-sim plays it\n";
        return 2;
    }
#else
    if ((o.chapter || !o.profile.empty()) && !(o.autoplay && o.chapter)) {
        std::cerr << "bladewave: --chapter and --profile go with --autoplay\n";
        return 2;
    }
#endif

    BW_KEPT std::vector<ScriptStep> steps;
    if (int code = ReadScript(o.script, steps)) return code;
    BW_KEPT ClientConfig config;
    if (int code = Configure(o, config)) return code;

    BW_KEPT engine::GameResourceStore store(o.assets.empty() ? BW_DEFAULT_ASSETS : o.assets);
    Language::Start(store);  // the player's language, else the system's

    std::string error;
    BW_KEPT std::unique_ptr<engine::Font> font = engine::Font::Open(config.font, &error);
    if (!font) {
        std::cerr << "bladewave: the font cannot be opened: " << error << "\n";
        return 1;
    }
    BW_KEPT std::unique_ptr<engine::Backend> backend;
    BW_KEPT std::unique_ptr<engine::AudioMixer> mixer;
    // The game's one context: its world with the input, UI, text, sound and
    // assets it plays on. Made after what it uses, so it goes first.
    BW_KEPT engine::Context context;
    context.SetResources(&store);
    context.SetFont(font.get());
    if (int code = OpenBackend(o, context, backend, mixer)) return code;
#ifdef __EMSCRIPTEN__
    WebStateShows(&context.world());
#endif

#if defined(__EMSCRIPTEN__) && defined(BW_HAVE_SIM)
    // The page's battle address: one silent battle as bladewave-sim plays it.
    if (o.autoplay && o.chapter) {
        context.SetAudio(nullptr);
        if (!StartWebBattle(store, *backend, *o.chapter, o.seed.value_or(1), o.profile, error)) {
            std::cerr << "bladewave: " << error << "\n";
            return 1;
        }
        return 0;
    }
#endif

    const int code = Play(o, steps, context, *backend);
    Language::Use(Language::kChinese, store);
    return code;
}
