#pragma once
// The main screen of "MainScene": the account's gold and spirit stones and
// the way into the chapter list. After a battle the scene opens on the
// chapter list instead.
#include <cstdint>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

class EnterGameView : public engine::Component {
public:
    engine::Handle<engine::GameObject> ChapterView;  // the chapter list screen
    engine::Handle<engine::Text> GoldVal;            // the account's gold
    engine::Handle<engine::Text> LingShiVal;         // the account's spirit stones
    engine::Handle<engine::Button> StartBtn;         // opens the chapter list

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    // The top bar follows the account while a panel over it spends or earns.
    void Update() override;

    void UpdateUI();
    // The start button: the chapter list instead of the main screen.
    void StartGame();

private:
    int32_t shownGold_ = -1, shownLingShi_ = -1;
};
