#include "app/GameStart.h"

#include "data/LoadConfigData.h"
// The sound player and the settings panel live in headers; including them
// here registers them in every program that runs scenes.
#include "data/MusicController.h"
#include "data/Setting.h"
#include "engine/core/Log.h"
#include "engine/core/ResourceStore.h"
#include "engine/platform/Loop.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

BW_COMPONENT(GameStart);

void GameStart::Fields(engine::FieldVisitor& v) { v("next", next); }

void GameStart::Start() {
    if (!LoadConfigData::instance) {
        // The loader stays alive: GameData's collections came from it.
        static LoadConfigData loader;
        std::string error;
        const engine::ResourceStore* store = GetWorld()->Resources();
        if (!store) error = "no resource store is set; the tables cannot be read";
        if (!store || !loader.Load(*store, error)) {
            engine::Log("the tables cannot be read:\n" + error);
            engine::RequestQuit(1);
            return;
        }
    }
    GetWorld()->LoadScene(next);
}
