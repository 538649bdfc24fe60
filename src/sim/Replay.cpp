/*
 * Decides whether a recorded battle counts as a win by playing it again in a fresh session. The
 * record is decoded and matched against the job first, so a mismatch is refused before a session
 * exists. Then the input step is put into replay mode, and each frame is fed to it just before the
 * session advances by that frame's time. A refusal carries a code and a detail with win left
 * false.
 */
#include "sim/Replay.h"

#include <algorithm>

#include "battle/BattleInput.h"
#include "battle_ui/FightView.h"
#include "data/GameData.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "sim/BattleSession.h"
#include "sim/StateHash.h"

namespace {
ReplayResult Refused(std::string code, std::string detail) {
    ReplayResult r;
    r.code = std::move(code);
    r.detail = std::move(detail);
    return r;
}
}  // namespace

ReplayResult ReplayBattle(engine::ResourceStore& store, const ReplayJob& job) {
    BattleRecord record;
    std::string detail;
    const RecordError e = DecodeRecord(job.record, record, detail, job.limits);
    if (e != RecordError::None) return Refused(RecordErrorCode(e), detail);
    if (record.seed != job.seed || record.level != job.level)
        return Refused("record_mismatch", "the record is of seed " + std::to_string(record.seed) + " chapter " +
                                              std::to_string(record.level) + ", the ticket of seed " +
                                              std::to_string(job.seed) + " chapter " + std::to_string(job.level));
    // The level is the one the win reports: the account's current chapter
    // + 1 when that chapter is played, the current one when an earlier one
    // is. Either plays with the current chapter's waves.
    const int32_t current = job.start.role.CurChapterLv;
    if (job.level != current && job.level != current + 1)
        return Refused("record_mismatch", "level " + std::to_string(job.level) + " is not one the account at chapter " +
                                              std::to_string(current) + " can report");
    // With the account at chapter 5, level 6 plays chapter 5 and level 5 plays chapter 4. At
    // chapter 1, level 1 would come out as 0, so the lower bound makes it 1.
    const int32_t played = job.level == current + 1 ? current : std::max(1, current - 1);

    BattleSession session(store);
    BattleSession::Setup setup;
    setup.chapter = current;
    setup.playedChapter = played;
    setup.seed = job.seed;
    setup.ticket = record.ticket;
    setup.profile = job.start;
    setup.tables = job.tables;
    // The session is handed a pointer into record, which stays valid because record is declared
    // before the session and so is destroyed after it.
    setup.clock = &record.clock;
    std::string error;
    if (!session.Open(setup, error)) return Refused("record_diverged", "the battle cannot open: " + error);
    engine::GameObject* panel = session.World().Find("Canvas/FightView");
    BattleInput* input = panel ? panel->GetComponent<BattleInput>() : nullptr;
    if (!input) return Refused("record_diverged", "the battle has no input step");
    input->StartReplay();

    for (const RecordFrame& f : record.frames) {
        input->Feed(f);
        // The division is done in double and narrowed once: 16667 micros become 0.016667 seconds.
        session.Frame(static_cast<float>(static_cast<double>(f.micros) / 1e6));
        // Divergence is tested before the win, so a frame that brings both is refused.
        if (input->Diverged())
            return Refused("record_diverged", "frame " + std::to_string(session.Frames()) + ": " + input->Divergence());
        // A loss may be followed by a revive: only a win ends the replay.
        if (session.Won()) break;
    }
    ReplayResult r;
    if (auto* view = panel->GetComponent<FightView>()) r.kills = view->Kills();
    r.heroLevel = GameData::CurExpLv;
    r.seconds = session.GameSeconds();
    r.frames = session.Frames();
    r.hash = BattleStateHash(session.World());
    // Kills, frames and the hash are already filled in here, so a battle that was not won still
    // reports them.
    if (!session.Won()) {
        r.code = "record_not_won";
        r.lost = session.Lost();
        r.detail = session.Lost() ? "the replayed battle was lost" : "the record ends before the battle does";
        return r;
    }
    r.win = true;
    return r;
}
