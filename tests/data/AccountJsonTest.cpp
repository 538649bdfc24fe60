/*
 * Checks how account records travel between JSON text and C++ structs. ReadJsonText fills a whole
 * record, or returns false with a message that leads with the path of the offending key; ReadKey
 * reads one key of an object already parsed and reports trouble by throwing JsonReadError.
 * Messages are compared in full, so a change of wording fails here. The last test goes the other
 * way, from record to JSON and back.
 */
#include <gtest/gtest.h>

#include "data/TableJson.h"

namespace {

TEST(AccountJson, LoginReplyIsReadByNameWithNestedRoleData) {
    LoginData login;
    std::string error;
    ASSERT_TRUE(ReadJsonText(R"({"uid":12,"session":"abc","time":1700000000123,"success":true,"extra":1,
        "role_data":{"Gold":300,"CurChapterLv":3,"BaseSpeed":4.5,"EnemyAttackSpeed":10}})",
                             login, error))
        << error;
    EXPECT_EQ(login.uid, 12);
    EXPECT_EQ(login.session, "abc");
    EXPECT_EQ(login.time, 1700000000123LL);
    EXPECT_TRUE(login.success);
    EXPECT_EQ(login.code, "");  // absent: default
    EXPECT_EQ(login.role_data.Gold, 300);
    EXPECT_EQ(login.role_data.CurChapterLv, 3);
    EXPECT_EQ(login.role_data.BaseSpeed, 4.5f);
    // LingShi is absent from the nested object, so defaults hold inside role_data as well as at
    // the top level.
    EXPECT_EQ(login.role_data.LingShi, 0);
}

TEST(AccountJson, WrongTypesFailWithThePathAndLeaveTheRecordAlone) {
    struct Case {
        const char* text;
        const char* error;
    };
    // 9223372036854775808 is one above the largest signed 64-bit value. The bare array gets no
    // path because the root itself is wrong. The unclosed text is 8 characters long, so its end is
    // reported at column 9.
    const Case cases[] = {
        {R"({"success":"true"})", "success: expected true or false, found the string \"true\""},
        {R"({"role_data":{"Gold":"12"}})", "role_data.Gold: expected an integer, found the string \"12\""},
        {R"({"role_data":[]})", "role_data: expected an object, found an array"},
        {R"({"time":9223372036854775808})", "time: the number 9223372036854775808 does not fit a 64-bit integer"},
        {R"([1])", "expected an object, found an array"},
        {R"({"uid":1)",
         "not valid JSON: at line 1, column 9: syntax error while parsing object - unexpected end of input; expected "
         "'}'"},
    };
    for (const Case& c : cases) {
        LoginData login;
        // A marker value: the last text carries uid 1, so storing fields while still parsing would
        // leave 1 here instead of 77.
        login.uid = 77;
        std::string error;
        EXPECT_FALSE(ReadJsonText(c.text, login, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(login.uid, 77) << c.text;
    }
}

TEST(AccountJson, ListsOfRecordsAndIntegers) {
    SkillItem skill;
    std::string error;
    ASSERT_TRUE(ReadJsonText(R"({"id":2,"prop":[1,0,3,30]})", skill, error)) << error;
    EXPECT_EQ(skill.prop, (std::vector<int32_t>{1, 0, 3, 30}));
    EXPECT_FALSE(ReadJsonText(R"({"id":2,"prop":[1,"2"]})", skill, error));
    EXPECT_EQ(error, "prop[1]: expected an integer, found the string \"2\"");

    // A reply record of another part composes its reading from ReadKey.
    struct Reply {
        std::string success;
        std::vector<FragmentsItem> fragments;
    };
    nlohmann::json j = nlohmann::json::parse(R"({"success":"success","fragments":[{"id":3,"num":9},{"id":"x"}]})");
    Reply reply;
    try {
        ReadKey(j, "success", reply.success);
        ReadKey(j, "fragments", reply.fragments);
        // Reached only if neither ReadKey call throws.
        FAIL() << "the second fragment is malformed";
    } catch (const JsonReadError& e) {
        EXPECT_STREQ(e.what(), "fragments[1].id: expected an integer, found the string \"x\"");
    }
    // The first fragment is well formed, yet it is not kept: a list is handed over whole or not at
    // all.
    EXPECT_TRUE(reply.fragments.empty());
}

TEST(AccountJson, WritesTheSameFieldsItReads) {
    LoginData login;
    login.uid = 5;
    // Needs more than 32 bits, so the round trip would expose any narrowing.
    login.time = 1234567890123LL;
    login.success = true;
    login.role_data.Gold = 40;
    login.role_data.BaseCD = 0.5f;
    nlohmann::json j = login;
    EXPECT_EQ(j["role_data"]["Gold"], 40);
    LoginData back;
    std::string error;
    ASSERT_TRUE(ReadJsonText(j.dump(), back, error)) << error;
    EXPECT_EQ(back.time, login.time);
    EXPECT_TRUE(back.success);
    EXPECT_EQ(back.role_data.BaseCD, 0.5f);

    std::vector<WeaponInfo> weapons(2);
    weapons[1].used = true;
    weapons[1].lvl = 4;
    nlohmann::json list = weapons;
    EXPECT_EQ(list[1]["lvl"], 4);
    EXPECT_EQ(list[1]["used"], true);
}

}  // namespace
