#pragma once
// The settings panel: a music toggle, a sound-effect toggle (each shown by
// one of two faces, on or off), the language and a way back to the main scene.
#include "data/GameData.h"
#include "data/Language.h"
#include "data/MusicController.h"
#include "engine/core/ResourceStore.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class Setting : public engine::Component {
public:
    engine::Handle<engine::GameObject> YinYueKai;   // music toggle, shown while music is on
    engine::Handle<engine::GameObject> YinYueGuan;  // shown while music is off
    engine::Handle<engine::GameObject> YinXiaoKai;  // effects toggle, shown while effects are on
    engine::Handle<engine::GameObject> YinXiaoGuan;
    engine::Handle<engine::AudioSource> BgAudio;  // not used
    engine::Handle<engine::GameObject> YuYan;     // the language button: shows the one in use, switches

    void Fields(engine::FieldVisitor& v) override {
        v("YinYueKai", YinYueKai);
        v("YinYueGuan", YinYueGuan);
        v("YinXiaoKai", YinXiaoKai);
        v("YinXiaoGuan", YinXiaoGuan);
        v("BgAudio", BgAudio);
        v("YuYan", YuYan);
    }

    // Each face's button runs the handler of the same name; the panel's
    // child "QuitToMain", when it has a button, leads back to the main scene.
    void Awake() override {
        Bind(YinYueKai, [this] { KaiYinYue(); });
        Bind(YinYueGuan, [this] { GuanYinYue(); });
        Bind(YinXiaoKai, [this] { KaiYinXiao(); });
        Bind(YinXiaoGuan, [this] { GuanYinXiao(); });
        Bind(YuYan, [this] { QieHuanYuYan(); });
        Bind(engine::Handle<engine::GameObject>(gameObject().Find("QuitToMain")), [this] { QuitToMain(); });
    }
    void OnEnable() override { UpdateUI(); }

    void UpdateUI() {
        SetShown(YinYueKai, GameData::IsOpenYinYue);
        SetShown(YinYueGuan, !GameData::IsOpenYinYue);
        SetShown(YinXiaoKai, GameData::IsOpenYinXiao);
        SetShown(YinXiaoGuan, !GameData::IsOpenYinXiao);
        if (YuYan) {
            if (auto* label = YuYan->GetComponentInChildren<engine::Text>())
                label->text = Language::Current() == Language::kEnglish ? "English" : "简体中文";
        }
    }

    // The language button: the other language, shown at once on every
    // screen and kept on the device for the next start.
    void QieHuanYuYan() {
        if (const engine::ResourceStore* store = GetWorld()->Resources())
            Language::Choose(Language::Current() == Language::kEnglish ? Language::kChinese : Language::kEnglish,
                             *store);
        UpdateUI();
    }

    // The music-on face was pressed: music off.
    void KaiYinYue() {
        if (MusicController::instance) MusicController::instance->GuanBiYinYue();
        else GameData::IsOpenYinYue = false;
        UpdateUI();
    }
    // The music-off face was pressed: music on.
    void GuanYinYue() {
        if (MusicController::instance) MusicController::instance->KaiQiYinYue();
        else GameData::IsOpenYinYue = true;
        UpdateUI();
    }
    void KaiYinXiao() {
        if (MusicController::instance) MusicController::instance->GuanBiYinXIao();
        else GameData::IsOpenYinXiao = false;
        UpdateUI();
    }
    void GuanYinXiao() {
        if (MusicController::instance) MusicController::instance->KaiQiYinXiao();
        else GameData::IsOpenYinXiao = true;
        UpdateUI();
    }

    // Back to the main scene; the time scale is left as it is.
    void QuitToMain() { GetWorld()->LoadScene("MainScene"); }

private:
    template <class F>
    static void Bind(const engine::Handle<engine::GameObject>& face, F handler) {
        if (!face) return;
        if (auto* b = face->GetComponent<engine::Button>()) {
            b->Bind(handler);
        }
    }
    static void SetShown(const engine::Handle<engine::GameObject>& o, bool shown) {
        if (o) o->SetActive(shown);
    }
};

inline const bool kSettingRegistered = engine::Registry::Add<Setting>("Setting");
