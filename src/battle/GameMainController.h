#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "data/Enemy.h"
#include "data/RushEnemy.h"
#include "data/Skill.h"
#include "data/TableFile.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {
class Text;
}
class BattlePanel;
class MapFunction;
class MapGridUpdate;
class VirtualController;
class Skill_TaiJiZhen;
class SkillLieHuoQiu;

// The director of the battle scene. When the scene opens it keeps the hero of
// the weapon in use and wires it into the joystick, the map and the panel;
// then it spawns the chapter's enemies one by one on a self-rescheduling
// timer, wave after wave, brings in the bosses when the count of spawned
// enemies reaches their values, keeps the list of living enemies (dropping
// the dead, pulling stragglers back near the hero), counts the deaths and
// declares victory when every enemy is dead. It also releases the hero's
// skills on their timers (SkillChang and the Release routines, in
// GameMainControllerSkills.cpp) and answers a few developer keys.
class GameMainController : public engine::Component {
public:
    // --- set in the scene ---
    // The heroes, entry i for the account's weapon entry i.
    std::vector<engine::Handle<engine::GameObject>> AllPlayer;
    engine::Handle<MapGridUpdate> mapgridupdate;
    std::vector<engine::Handle<MapFunction>> AllMapFunction;
    engine::Handle<VirtualController> virtualcontrl;
    engine::Handle<BattlePanel> Fightview;

    // The hero of this battle (its object; its transform is the position).
    engine::Handle<engine::GameObject> player;
    // Every enemy and boss spawned and not yet pruned.
    std::vector<engine::Handle<engine::GameObject>> AllEnemy;
    // 12 unit directions at 0, 30, ..., 330 degrees.
    std::vector<engine::Vec3> AllDirction;
    // 8 unit directions: right, up, left, down, then the diagonals (1,1), (-1,1), (-1,-1), (1,-1).
    std::vector<engine::Vec3> AllDirction2;
    engine::Handle<engine::Text> EnemyCount;     // set in the scene: "击杀 N", the kills of this battle
    engine::Handle<engine::Text> WaveCountText;  // set in the scene

    // The owned skill record of each skill (entries of GameData::UserData.HaveSkill).
    std::shared_ptr<Skill> YuJianShuData;
    std::shared_ptr<Skill> TianLeiYinData;
    std::shared_ptr<Skill> TaiJiZhenData;
    std::shared_ptr<Skill> FeiLaiYunData;
    std::shared_ptr<Skill> XuKongShiData;
    std::shared_ptr<Skill> PoHunBiaoData;
    std::shared_ptr<Skill> LieHuoQiuData;
    std::shared_ptr<Skill> HanBingJianData;
    std::shared_ptr<Skill> DuTanJueData;
    std::shared_ptr<Skill> QiGongZhangData;
    // The one live Tai Chi array, and the live fire balls.
    engine::Handle<Skill_TaiJiZhen> TaiJiZhenObj;
    std::vector<engine::Handle<SkillLieHuoQiu>> LieHuoQiuObj;

    // The waves: GameData::WaveCount itself once the scene opens.
    RecordList<RushEnemy>* WaveCount = nullptr;
    int32_t CurEnemyCount = 0;    // ordinary enemies spawned so far
    int32_t TotleEnemyCount = 0;  // enemies to kill: the wave counters at start plus one per boss spawned
    int32_t DieEnemyCount = 0;    // deaths counted so far
    // Developer keys (Space re-arms the skill at `index`, 0-9 apply step `num`
    // of its queue, A turns skill `superid` super) answer only when this is
    // set: by the --dev-keys flag of the developer's runs and by tests. Off in
    // a player's game, where A steers.
    static inline bool DeveloperKeys = false;
    // Developer keys: the owned skill they work on, the step of its queue, the super skill id.
    int32_t index = 4;
    int32_t num = 0;
    int32_t superid = 5;

    // --- the battle ---
    void BothEnemy();
    void RushBoss(int32_t count);
    std::shared_ptr<Enemy> GetBossByID(int32_t id);
    void RemoveDieEnemy();
    void EnemyDieCallBak();
    void SHENGJIJINENGCESHI();

    // --- skill release (GameMainControllerSkills.cpp) ---
    void SkillChang(const std::shared_ptr<Skill>& skill);
    void ReleaseXuKongShi();
    void ReleaseFeiLaiYun();
    void ReleaseDuTanJue();
    void ReleaseTianLeiYin();
    void ReleasePoHunBiao();
    void ReleaseTaiJiZhen();
    void ReleaseTaiJiZhenZiDan();
    void ReleaseLieHuoQiu();
    void ReleaseQiGongZhang();
    void ReleaseHanBingJian();
    void ReleaseYuJianShu();

    // The hero's position (zero before the hero is chosen).
    engine::Vec3 PlayerPosition() const;

    void Awake() override;   // scene-open set-up
    void Start() override;   // direction lists, the first spawn
    void Update() override;  // developer keys
    void OnDestroy() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    // Developer key A: the skill `superid` in its super form.
    void SuperSkillTest();
};
