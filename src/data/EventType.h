#pragma once

// The events of the battle. Payloads: AddExp a float (the hero's total
// experience), SkillChang and AddSkill a std::shared_ptr<Skill>, AddProp a
// std::shared_ptr<SuperProp>, AddCommonProp a std::shared_ptr<CommonProp>;
// EnmeyDie, GameSucess and GameFail carry none.
enum class EventType {
    AddExp = 0,
    SkillChang = 1,
    EnmeyDie = 2,
    AddProp = 3,
    AddCommonProp = 4,
    GameSucess = 5,
    GameFail = 6,
    AddSkill = 7,
};
