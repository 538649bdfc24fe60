/*
 * Maps ad-function names to placements and rewards through one table, and starts the overlay that
 * plays them. Dispatcher builds the request with RequestFor, creates the overlay from its template
 * and passes the callback to Begin; a failure before that point answers the callback at once,
 * inside the call.
 */
#include "screens/AdvertSdk.h"

#include "data/GameData.h"
#include "data/LoadResources.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "screens/AdvertOverlay.h"

namespace {

struct AdFunction {
    std::string_view name;
    // A pointer, not a copy, so each lookup reads the placement id GameData holds at that moment.
    const std::string* placement;
    const char* rewardName;
    int32_t rewardAmount;
};

const AdFunction kFunctions[] = {
    {AdvertSdk::kRewardNormal, &GameData::AddLingShi, "灵石", 60},
    {AdvertSdk::kRewardRebirth, &GameData::Rebirth, "复活", 1},
    {AdvertSdk::kRewardFreshSkill, &GameData::FreshSkill, "刷新技能", 1},
    {AdvertSdk::kRewardAllSkill, &GameData::AllSkillIn, "全部获取", 1},
    {AdvertSdk::kRewardQiuYuan, &GameData::QiuYuan, "求援", 1},
};

}  // namespace

std::optional<AdvertSdk::Request> AdvertSdk::RequestFor(std::string_view function) {
    for (const AdFunction& f : kFunctions) {
        if (f.name != function) continue;
        Request r;
        r.function = std::string(function);
        r.placement = *f.placement;
        r.rewardName = f.rewardName;
        r.rewardAmount = f.rewardAmount;
        r.userId = std::to_string(GameData::UserLoginData.uid);
        return r;
    }
    return std::nullopt;
}

std::string AdvertSdk::FunctionFor(std::string_view placement) {
    // Without this check an empty id would match the first row whose setting is still empty.
    if (placement.empty()) return "";
    for (const AdFunction& f : kFunctions)
        if (*f.placement == placement) return std::string(f.name);
    return "";
}

void AdvertSdk::Dispatcher(engine::World& world, const std::string& function, Callback callback, bool reportAsItGoes) {
    // Holds callback by reference, so it can be used only until the move into Begin.
    auto fail = [&](const std::string& why) {
        std::string text = std::string(kError) + " " + function + ": " + why;
        engine::Log("AdvertSdk: " + text);
        if (callback) callback(text);
    };
    std::optional<Request> request = RequestFor(function);
    if (!request) return fail("unknown ad function");
    if (request->placement.empty()) return fail("no placement id");
    request->reportAsItGoes = reportAsItGoes;
    const engine::Template* overlay = LoadResources::LoadPerfab(world, "UI/AdvertOverlay");
    engine::GameObject* obj = overlay ? world.Instantiate(overlay) : nullptr;
    AdvertOverlay* player = obj ? obj->GetComponent<AdvertOverlay>() : nullptr;
    // One test covers a missing template, a failed instantiation and a template without the
    // component; in the last case the new object is destroyed so it doesn't stay on the screen.
    if (!player) {
        if (obj) world.Destroy(obj);
        return fail("no advert overlay");
    }
    player->Begin(*request, std::move(callback));
}
