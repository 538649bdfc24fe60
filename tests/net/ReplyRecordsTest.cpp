// Each reply record read by field name, and the success test: the text
// "success" for every reply, the boolean true for the login.
#include <gtest/gtest.h>

#include "net/LianTiC2S.h"
#include "net/LianTiS2C.h"
#include "net/PassLvRet.h"
#include "net/ServerReply.h"
#include "net/SkillFragmentS2C.h"
#include "net/UpSkillFragmentS2C.h"
#include "net/UpWeaponReply.h"
#include "net/WeaponInfoDataS2C.h"

namespace {

// Checks how reply texts become records and how a reply is judged. Judge parses first and asks for
// success only if that worked, which gives the three outcomes: not readable, readable but refused,
// and successful. The record type decides what counts as success, so the same text can be judged
// differently for different records. The tests go from the success rule to the fields, and end
// with the one record that reads its numbers through their text.
enum class Outcome { Unreadable, Refused, Success };

// The type of `out` chooses the rules. A "success" of true is Success for LoginData, Unreadable
// for LianTiS2C, which wants text there, and Refused for UpWeaponReply, which reads true as a text
// other than "success".
template <class T>
Outcome Judge(std::string_view text, T& out) {
    if (!ServerReply::Parse(text, out)) return Outcome::Unreadable;
    return ServerReply::IsSuccess(out) ? Outcome::Success : Outcome::Refused;
}

struct Case {
    const char* text;
    Outcome outcome;
};

}  // namespace

TEST(ReplySuccess, LoginNeedsTheBooleanTrue) {
    // A value of the wrong type, such as "true" or 1, makes the reply unreadable. A missing field
    // keeps its default of false, so the reply is merely refused.
    const Case cases[] = {
        {R"({"success":true,"uid":3})", Outcome::Success},
        {R"({"success":"true"})", Outcome::Unreadable},
        {R"({"success":"success"})", Outcome::Unreadable},
        {R"({"success":false,"code":"账号被封"})", Outcome::Refused},
        {R"({"uid":3})", Outcome::Refused},
        {R"({"success":1})", Outcome::Unreadable},
        {"", Outcome::Unreadable},
        {"<html>502</html>", Outcome::Unreadable},
        {"[true]", Outcome::Unreadable},
    };
    for (const auto& c : cases) {
        LoginData login;
        EXPECT_EQ(Judge(c.text, login), c.outcome) << c.text;
        // ReadSuccess does both steps in one and gives a single bool: refused and unreadable both
        // come out as false.
        EXPECT_EQ(ServerReply::ReadSuccess(c.text, login), c.outcome == Outcome::Success) << c.text;
    }
}

TEST(ReplySuccess, EveryOtherReplyNeedsTheTextSuccess) {
    // The text must match exactly: "Success" and "success " with a blank are refused. Types are
    // strict, so Gold as "120" is unreadable, and so is a key given twice, even though its first
    // value is right.
    const Case cases[] = {
        {R"({"success":"success","Gold":120,"level":4})", Outcome::Success},
        {R"({"success":true,"Gold":120,"level":4})", Outcome::Unreadable},
        {R"({"success":"Success"})", Outcome::Refused},
        {R"({"success":"success "})", Outcome::Refused},
        {R"({"success":"fail","Gold":1})", Outcome::Refused},
        {R"({"Gold":120,"level":4})", Outcome::Refused},
        {R"({"success":"success","Gold":"120"})", Outcome::Unreadable},
        {R"({"success":"success","success":"fail"})", Outcome::Unreadable},
        {"not json", Outcome::Unreadable},
    };
    for (const auto& c : cases) {
        LianTiS2C reply;
        EXPECT_EQ(Judge(c.text, reply), c.outcome) << c.text;
    }
    // A refused or unreadable reply leaves the caller's record alone.
    LianTiS2C kept;
    // The refused reply below carries Gold 1, so 9 survives only if nothing was copied into the
    // record.
    kept.Gold = 9;
    EXPECT_FALSE(ServerReply::ReadSuccess(R"({"success":"fail","Gold":1})", kept));
    EXPECT_EQ(kept.Gold, 9);
}

TEST(ReplyRecords, FieldsAreReadByNameAndMissingOnesKeepTheirDefaults) {
    LianTiC2S levels;
    // The unknown "extra" object is skipped, so the server can add fields without breaking the
    // client.
    ASSERT_EQ(Judge(R"({"success":"success","data":[1,3,0,7],"extra":{"x":1}})", levels), Outcome::Success);
    EXPECT_EQ(levels.data, (std::vector<int32_t>{1, 3, 0, 7}));

    LianTiS2C up;
    ASSERT_EQ(Judge(R"({"level":4,"success":"success"})", up), Outcome::Success);
    EXPECT_EQ(up.level, 4);
    // Gold is missing from the reply and keeps its default of 0; the order of the keys does not
    // matter either.
    EXPECT_EQ(up.Gold, 0);

    WeaponInfoDataS2C weapons;
    ASSERT_EQ(Judge(R"({"success":"success","data":[{"id":3,"lvl":2,"exp":40,"unlock":true,"used":false},
                                                   {"id":1,"used":true,"unlock":true}]})",
                    weapons),
              Outcome::Success);
    ASSERT_EQ(weapons.data.size(), 2u);
    EXPECT_EQ(weapons.data[0].id, 3);
    EXPECT_EQ(weapons.data[0].lvl, 2);
    EXPECT_EQ(weapons.data[0].exp, 40);
    EXPECT_TRUE(weapons.data[0].unlock);
    EXPECT_TRUE(weapons.data[1].used);
    // The second weapon has no "lvl". It gets the default 0, not the 2 of the weapon before it.
    EXPECT_EQ(weapons.data[1].lvl, 0);

    SkillFragmentS2C skills;
    ASSERT_EQ(
        Judge(R"({"skill":[{"id":1,"prop":[0,1,2,3]}],"success":"success","fragments":[{"id":1001,"num":5}]})", skills),
        Outcome::Success);
    ASSERT_EQ(skills.skill.size(), 1u);
    // In this reply "skill" is a list of records; in the strengthening reply below it is a single
    // one.
    EXPECT_EQ(skills.skill[0].prop, (std::vector<int32_t>{0, 1, 2, 3}));
    ASSERT_EQ(skills.fragments.size(), 1u);
    EXPECT_EQ(skills.fragments[0].id, 1001);
    EXPECT_EQ(skills.fragments[0].num, 5);

    UpSkillFragmentS2C strengthened;
    ASSERT_EQ(Judge(R"({"success":"success","fragments":[],"skill":{"id":2,"prop":[1,0,0,0]}})", strengthened),
              Outcome::Success);
    // An empty list is a valid value and does not make the reply unreadable.
    EXPECT_TRUE(strengthened.fragments.empty());
    EXPECT_EQ(strengthened.skill.id, 2);

    PassLvRet passed;
    ASSERT_EQ(Judge(R"({"lingshi":120,"success":"success"})", passed), Outcome::Success);
    EXPECT_EQ(passed.lingshi, 120);

    // A malformed nested record makes the whole reply unreadable.
    EXPECT_EQ(Judge(R"({"success":"success","data":[{"id":"3"}]})", weapons), Outcome::Unreadable);
    // Still the two weapons read earlier: the failed parse neither cleared the record nor left a
    // half-read entry in it.
    EXPECT_EQ(weapons.data.size(), 2u);
}

TEST(UpWeaponReply, ValuesAreReadThroughTheirTextSoNumbersAndNumericStringsAgree) {
    // Blanks around a number and a plus sign are accepted: " 7 " gives 7 and "+2" gives 2. A
    // fraction, a trailing letter, null or 2147483648, one more than int32_t holds, is unreadable.
    // The three values are needed only after "success": a bare "fail" is refused, while a success
    // without LingHun is unreadable. Unlike in the other records, a missing "success" is
    // unreadable here, not refused.
    struct WeaponCase {
        const char* text;
        Outcome outcome;
        // Compared only for successful replies; the zeros in the other rows are fillers.
        int32_t exp, level, linghun;
    } cases[] = {
        {R"({"success":"success","exp":12,"level":3,"LingHun":500})", Outcome::Success, 12, 3, 500},
        {R"({"success":"success","exp":"12","level":"3","LingHun":"500"})", Outcome::Success, 12, 3, 500},
        {R"({"success":"success","exp":" 7 ","level":"+2","LingHun":-1})", Outcome::Success, 7, 2, -1},
        {R"({"success":"success","exp":12.5,"level":3,"LingHun":1})", Outcome::Unreadable, 0, 0, 0},
        {R"({"success":"success","exp":"12a","level":3,"LingHun":1})", Outcome::Unreadable, 0, 0, 0},
        {R"({"success":"success","exp":2147483648,"level":3,"LingHun":1})", Outcome::Unreadable, 0, 0, 0},
        {R"({"success":"success","exp":1,"level":3})", Outcome::Unreadable, 0, 0, 0},
        {R"({"success":"success","exp":null,"level":3,"LingHun":1})", Outcome::Unreadable, 0, 0, 0},
        {R"({"success":"fail"})", Outcome::Refused, 0, 0, 0},
        {R"({"success":true,"exp":1,"level":1,"LingHun":1})", Outcome::Refused, 0, 0, 0},
        {R"({"exp":1,"level":1,"LingHun":1})", Outcome::Unreadable, 0, 0, 0},
        {R"(["success"])", Outcome::Unreadable, 0, 0, 0},
        {"", Outcome::Unreadable, 0, 0, 0},
    };
    for (const auto& c : cases) {
        UpWeaponReply reply;
        EXPECT_EQ(Judge(c.text, reply), c.outcome) << c.text;
        if (c.outcome != Outcome::Success) continue;
        EXPECT_EQ(reply.exp, c.exp) << c.text;
        EXPECT_EQ(reply.level, c.level) << c.text;
        EXPECT_EQ(reply.LingHun, c.linghun) << c.text;
    }
}
