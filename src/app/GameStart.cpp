#include "app/GameStart.h"

#include "data/LoadConfigData.h"
// The sound player and the settings panel live in headers; including them
// here registers them in every program that runs scenes.
#include "data/MusicController.h"
#include "data/Setting.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Registry.h"
#include "engine/World.h"

BW_COMPONENT(GameStart);

void GameStart::Fields(engine::FieldVisitor& v) { v("next", next); }

void GameStart::Start() {
    if (!LoadConfigData::instance) {
        // The loader stays alive: GameData's collections came from it.
        static LoadConfigData loader;
        std::string error;
        if (!loader.Load(error)) {
            engine::Log("the tables cannot be read:\n" + error);
            engine::RequestQuit(1);
            return;
        }
    }
    engine::LoadScene(sceneOverride.empty() ? next : sceneOverride);
}
