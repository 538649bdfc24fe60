#pragma once
// The game's one sound player: the two background tracks and the sound
// effects. It lives in the first scene, survives every scene change and is
// reached through `instance`. Everything is in this header, so that every
// part that plays a sound has it without linking anything more.
#include "data/GameData.h"
#include "data/YinXiao.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

class MusicController : public engine::Component {
public:
    // The live sound player; nullptr before it is created and after it is gone.
    static inline MusicController* instance = nullptr;

    engine::Handle<engine::AudioSource> MainBGAudio;   // music of "MainScene"
    engine::Handle<engine::AudioSource> FightBGAduio;  // music of "Fight"
    engine::Handle<engine::AudioSource> BingDong;      // freeze, also the ice arrow
    engine::Handle<engine::AudioSource> DianJi;        // button click
    engine::Handle<engine::AudioSource> ZhongDu;       // poison
    engine::Handle<engine::AudioSource> hit;           // enemy killed
    engine::Handle<engine::AudioSource> pohunbiao;     // soul dart
    engine::Handle<engine::AudioSource> puGong;        // the hero's basic attack
    engine::Handle<engine::AudioSource> quxiao;        // cancel
    engine::Handle<engine::AudioSource> ShengJi;       // level-up
    engine::Handle<engine::AudioSource> TianLeiYin;    // thunder strike
    engine::Handle<engine::AudioSource> XukongShi;     // void stone
    engine::Handle<engine::AudioSource> YuJianShu;     // flying sword
    engine::Handle<engine::AudioSource> YunShi;        // falling meteor
    bool isKaiQiYinXiao = true;

    void Fields(engine::FieldVisitor& v) override {
        v("MainBGAudio", MainBGAudio);
        v("FightBGAduio", FightBGAduio);
        v("BingDong", BingDong);
        v("DianJi", DianJi);
        v("ZhongDu", ZhongDu);
        v("hit", hit);
        v("pohunbiao", pohunbiao);
        v("puGong", puGong);
        v("quxiao", quxiao);
        v("ShengJi", ShengJi);
        v("TianLeiYin", TianLeiYin);
        v("XukongShi", XukongShi);
        v("YuJianShu", YuJianShu);
        v("YunShi", YunShi);
        v("isKaiQiYinXiao", isKaiQiYinXiao);
    }

    void Awake() override {
        instance = this;
        GetWorld()->DontDestroyOnLoad(&gameObject());
    }
    void Start() override { UpdateMusic(); }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // Plays the track of the scene now open, when music is on (the other
    // track is left as it is).
    void UpdateMusic() {
        if (!GameData::IsOpenYinYue) return;
        const std::string& scene = GetWorld()->ActiveSceneName();
        if (scene == "MainScene") Play(MainBGAudio);
        else if (scene == "Fight") Play(FightBGAduio);
    }

    // Music on: the open scene's track plays, the other stops.
    void KaiQiYinYue() {
        GameData::IsOpenYinYue = true;
        const std::string& scene = GetWorld()->ActiveSceneName();
        if (scene == "MainScene") {
            Play(MainBGAudio);
            Stop(FightBGAduio);
        } else if (scene == "Fight") {
            Stop(MainBGAudio);
            Play(FightBGAduio);
        }
    }

    // A screen with music of its own opens (the main screen, a battle): the
    // open scene's track plays and the other stops, but only while music is
    // on; a player who switched music off keeps it off.
    void EnterScene() {
        if (!GameData::IsOpenYinYue) {
            Stop(MainBGAudio);
            Stop(FightBGAduio);
            return;
        }
        KaiQiYinYue();
    }

    // Music off: both tracks stop.
    void GuanBiYinYue() {
        GameData::IsOpenYinYue = false;
        Stop(MainBGAudio);
        Stop(FightBGAduio);
    }

    // Effects on and off; a sound already playing goes on.
    void KaiQiYinXiao() { GameData::IsOpenYinXiao = true; }
    void GuanBiYinXIao() { GameData::IsOpenYinXiao = false; }

    // Plays an effect from its start (a repeat cuts the one still playing).
    void PlayAudioSources(YinXiao type) {
        if (!GameData::IsOpenYinXiao) return;
        if (engine::AudioSource* s = SourceOf(type)) s->Play();
    }

    // The source an effect plays on; nullptr for a value outside the list.
    engine::AudioSource* SourceOf(YinXiao type) const {
        switch (type) {
            case YinXiao::BingDong: return BingDong.Get();
            case YinXiao::DianJi: return DianJi.Get();
            case YinXiao::QuXiao: return quxiao.Get();
            case YinXiao::ZhongDu: return ZhongDu.Get();
            case YinXiao::Hit: return hit.Get();
            case YinXiao::PuGong: return puGong.Get();
            case YinXiao::ShengJi: return ShengJi.Get();
            case YinXiao::TianLeiYin: return TianLeiYin.Get();
            case YinXiao::XuKongShi: return XukongShi.Get();
            case YinXiao::YuJianShu: return YuJianShu.Get();
            case YinXiao::YunShi: return YunShi.Get();
            case YinXiao::PoHunBiao: return pohunbiao.Get();
            case YinXiao::HanBingZhang: return BingDong.Get();
        }
        return nullptr;
    }

private:
    static void Play(const engine::Handle<engine::AudioSource>& s) {
        if (s) s->Play();
    }
    static void Stop(const engine::Handle<engine::AudioSource>& s) {
        if (s) s->Stop();
    }
};

inline const bool kMusicControllerRegistered = engine::Registry::Add<MusicController>("MusicController");
