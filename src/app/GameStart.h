#pragma once
#include <string>

#include "engine/scene/Component.h"

// The first scene's one component: reads the sixteen tables into GameData
// (once per run), then opens the scene the game starts in. When the tables
// cannot be read it logs every problem and ends the run with exit code 1.
class GameStart : public engine::Component {
public:
    std::string next = "login";  // the program's --scene takes its place

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
};
