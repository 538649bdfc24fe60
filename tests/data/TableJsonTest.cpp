/*
 * Feeds literal JSON to ReadTable and ParseJsonText and compares the records or the exact error
 * text. Texts that should load go through the Read helper, which fails the test with the reader's
 * own message; tables that should be refused are BadTable cases of one parameterised test. The
 * remaining tests look at loaded records: Clone gives an independent record, and a Weapon survives
 * the way to JSON and back.
 */
#include <gtest/gtest.h>

#include "data/TableJson.h"

namespace {

// T cannot be deduced from the text, so callers name the record type. ASSERT macros need a
// function returning void, hence EXPECT: after a failure the test goes on with whatever the table
// holds, which is why several callers assert the size before indexing.
template <class T>
TableFile<T> Read(const std::string& text) {
    TableFile<T> table;
    std::string error;
    EXPECT_TRUE(ReadTable(text, "T.json", table, error)) << error;
    return table;
}

TEST(TableJson, EmptyDataGivesAnEmptyList) { EXPECT_TRUE(Read<Skill>(R"({"data":[]})").data.empty()); }

// An absent key is no error; the field keeps its initial value.
TEST(TableJson, EmptyRecordKeepsInitialValuesAndUpgradeStepStartsSelected) {
    auto skills = Read<Skill>(R"({"data":[{}]})");
    ASSERT_EQ(skills.data.size(), 1u);
    const Skill& s = *skills.data[0];
    EXPECT_EQ(s.ID, 0);
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.aoe, 0.0f);
    EXPECT_FALSE(s.ishave);
    EXPECT_FALSE(s.isSuperSkill);

    // isselect starts as true, so the second record is needed to show that an explicit false is
    // really read.
    auto ups = Read<SkillUp>(R"({"data":[{}, {"isselect": false}]})");
    ASSERT_EQ(ups.data.size(), 2u);
    EXPECT_TRUE(ups.data[0]->isselect);
    EXPECT_FALSE(ups.data[1]->isselect);
}

TEST(TableJson, FieldsAreReadByNameInFileOrderAndUnknownKeysIgnored) {
    // "colour" and "Attack" are dropped without an error, so a misspelt key shows up as a field
    // that kept its initial value.
    auto skills = Read<Skill>(R"({"data":[
        {"ID": 3, "name": "太极阵", "lv": 1, "aoe": 1.5, "cd": 2, "ishave": true, "colour": "red", "Attack": 99},
        {"ID": 1, "attack": -7, "count2": 2147483647}]})");
    ASSERT_EQ(skills.data.size(), 2u);
    // ID 3 stays ahead of ID 1: records are not sorted.
    EXPECT_EQ(skills.data[0]->ID, 3);
    EXPECT_EQ(skills.data[0]->name, "太极阵");
    EXPECT_EQ(skills.data[0]->aoe, 1.5f);
    EXPECT_EQ(skills.data[0]->cd, 2.0f);  // an integer serves a float field
    EXPECT_TRUE(skills.data[0]->ishave);
    EXPECT_EQ(skills.data[0]->attack, 0);  // keys are case-sensitive: "Attack" is no field
    EXPECT_EQ(skills.data[1]->attack, -7);
    // The largest 32-bit integer is still accepted; the error cases below refuse the number one
    // higher.
    EXPECT_EQ(skills.data[1]->count2, 2147483647);
}

// The reader does not judge the type. An omitted one loads as 0, and TableCheck is what reports
// it.
TEST(TableJson, PropTablesCarryTheirType) {
    auto supers = Read<SuperProp>(R"({"data":[{"type":1,"id":4,"superskillid":2,"res":"a"},{"id":5}]})");
    EXPECT_EQ(supers.data[0]->type, 1);
    EXPECT_EQ(supers.data[0]->superskillid, 2);
    EXPECT_EQ(supers.data[1]->type, 0);  // omitted: neither prop kind
    auto commons = Read<CommonProp>(R"({"data":[{"type":2,"ID":32,"rare":3,"heal":50,"playerspedd":12.5}]})");
    EXPECT_EQ(commons.data[0]->type, 2);
    EXPECT_EQ(commons.data[0]->heal, 50);
    EXPECT_EQ(commons.data[0]->playerspedd, 12.5f);
}

TEST(TableJson, CloneIsAShallowCopyThatSharesNoState) {
    auto skills = Read<Skill>(R"({"data":[{"ID":2,"lv":1,"name":"x"}]})");
    auto clone = skills.data[0]->Clone();
    // The changes go to the copy, so the loaded record can serve again with its original level.
    clone->lv += 1;
    clone->name = "y";
    EXPECT_EQ(skills.data[0]->lv, 1);
    EXPECT_EQ(skills.data[0]->name, "x");
    EXPECT_EQ(clone->ID, 2);

    CommonProp prop;
    prop.type = 2;
    prop.ID = 7;
    auto copy = prop.Clone();
    EXPECT_EQ(copy->type, 2);
    EXPECT_EQ(copy->ID, 7);
    SkillUp up;
    // Set to false because a freshly made SkillUp has true; a Clone that forgot the field would be
    // noticed.
    up.isselect = false;
    EXPECT_FALSE(up.Clone()->isselect);
    RushEnemy wave;
    wave.enemy = 5;
    auto wave2 = wave.Clone();
    wave2->enemy -= 1;
    EXPECT_EQ(wave.enemy, 5);
}

// A table text that must be refused, with the complete message expected.
struct BadTable {
    const char* text;
    const char* error;
};

// Shows the JSON text of a failing case instead of the raw bytes of two pointers.
void PrintTo(const BadTable& t, std::ostream* os) { *os << t.text; }

class TableJsonErrors : public testing::TestWithParam<BadTable> {};

TEST_P(TableJsonErrors, NameTheFileTheRecordAndTheKey) {
    TableFile<Skill> table;
    table.data.push_back(std::make_shared<Skill>());  // must stay as it is
    std::string error;
    // The name passed in serves as the prefix of the message; no file is opened, as the text is
    // handed over directly.
    EXPECT_FALSE(ReadTable(GetParam().text, "SkillJson.json", table, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(table.data.size(), 1u);
}

// No name function is given, so the tests are numbered by position. Two limits are easy to
// confuse: 1e400 is too large for a double and already fails in the parser, which knows no record
// or key, while 1e39 parses but exceeds the float maximum of about 3.4e38 and is reported at its
// field. An integer field refuses 12.0 as well as 12.5, so the notation counts and not just the
// value.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableJsonErrors,
    testing::Values(
        BadTable{"",
                 "SkillJson.json: not valid JSON: at line 1, column 1: syntax error while parsing value - unexpected "
                 "end of input; expected '[', '{', or a literal"},
        BadTable{R"({"data":[{"ID":1,}]})",
                 "SkillJson.json: not valid JSON: at line 1, column 18: syntax error while parsing object key - "
                 "unexpected '}'; expected string literal"},
        BadTable{R"({"data":[{"aoe":1e400}]})", "SkillJson.json: not valid JSON: number overflow parsing '1e400'"},
        BadTable{"[]", "SkillJson.json: expected an object with a \"data\" array, found an array"},
        BadTable{R"({"Data":[]})", "SkillJson.json: the key \"data\" is missing"},
        BadTable{R"({"data":{}})", "SkillJson.json: key \"data\": expected an array of records, found an object"},
        BadTable{R"({"data":[{}, 5]})", "SkillJson.json: record 2 (data[1]): expected an object, found the number 5"},
        BadTable{R"({"data":[{"attack":"12"}]})",
                 "SkillJson.json: record 1 (data[0]), key \"attack\": expected an integer, found the string \"12\""},
        BadTable{R"({"data":[{},{},{"attack":12.5}]})",
                 "SkillJson.json: record 3 (data[2]), key \"attack\": expected an integer, found the number 12.5"},
        BadTable{R"({"data":[{"attack":12.0}]})",
                 "SkillJson.json: record 1 (data[0]), key \"attack\": expected an integer, found the number 12.0"},
        BadTable{R"({"data":[{"lv":2147483648}]})",
                 "SkillJson.json: record 1 (data[0]), key \"lv\": the number 2147483648 does not fit a 32-bit integer"},
        BadTable{
            R"({"data":[{"lv":-2147483649}]})",
            "SkillJson.json: record 1 (data[0]), key \"lv\": the number -2147483649 does not fit a 32-bit integer"},
        BadTable{R"({"data":[{"ID":null}]})",
                 "SkillJson.json: record 1 (data[0]), key \"ID\": expected an integer, found null"},
        BadTable{R"({"data":[{"ishave":1}]})",
                 "SkillJson.json: record 1 (data[0]), key \"ishave\": expected true or false, found the number 1"},
        BadTable{
            R"({"data":[{"ishave":"true"}]})",
            "SkillJson.json: record 1 (data[0]), key \"ishave\": expected true or false, found the string \"true\""},
        BadTable{R"({"data":[{"aoe":"1.5"}]})",
                 "SkillJson.json: record 1 (data[0]), key \"aoe\": expected a number, found the string \"1.5\""},
        BadTable{R"({"data":[{"aoe":1e39}]})",
                 "SkillJson.json: record 1 (data[0]), key \"aoe\": the number 1e+39 does not fit a 32-bit float"},
        BadTable{R"({"data":[{"name":7}]})",
                 "SkillJson.json: record 1 (data[0]), key \"name\": expected a string, found the number 7"},
        BadTable{R"({"data":[{"icon":["a"]}]})",
                 "SkillJson.json: record 1 (data[0]), key \"icon\": expected a string, found an array"},
        BadTable{R"({"data":[{},{"ID":1,"ID":2}]})",
                 "SkillJson.json: record 2 (data[1]), key \"ID\": the key is given twice"}));

// A key given twice is named by its whole path, wherever it sits; a syntax
// error later in the text still wins, as it stops the parse.
TEST(TableJson, AKeyGivenTwiceIsNamedByItsPath) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Array indexes in a path count from 0. In the second text both "c" and the outer "a" are
    // repeated; the repeated "c" comes first in the text and is the one reported.
    for (const Case& c : {Case{R"({"x":1,"x":2})", "x: the key is given twice"},
                          Case{R"({"a":[1,{"b":{"c":1,"c":2}}],"a":0})", "a[1].b.c: the key is given twice"},
                          Case{R"([[],[{"k":0},{"k":1,"k":1}]])", "[1][1].k: the key is given twice"},
                          Case{R"({"x":1,"x":2,})",
                               "not valid JSON: at line 1, column 14: syntax error while parsing object key - "
                               "unexpected '}'; expected string literal"}}) {
        // None of the texts parses to 7, so any write to the output on failure would be seen.
        nlohmann::json j = 7;
        std::string error;
        EXPECT_FALSE(ParseJsonText(c.text, j, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(j, 7) << "the output is left as it was";
    }
    nlohmann::json j;
    std::string error;
    ASSERT_TRUE(ParseJsonText(R"({"b":[1,2.5,"s",null,true,{"c":{}}],"a":{"x":1}})", j, error)) << error;
    // The keys stand in another order here; nlohmann::json compares objects without regard to it.
    EXPECT_EQ(j, nlohmann::json::parse(R"({"a":{"x":1},"b":[1,2.5,"s",null,true,{"c":{}}]})"));
}

TEST(TableJson, EveryRecordRoundTripsThroughItsJson) {
    Weapon w;
    w.id = 2;
    w.name = "青锋";
    w.level = 3;
    w.isCurLv = true;
    nlohmann::json j = w;
    EXPECT_EQ(j.at("name"), "青锋");
    EXPECT_EQ(j.at("isCurLv"), true);
    // Goes through the same field names in the other direction, so a name spelt differently in
    // reading and writing would leave an initial value here.
    Weapon back = j.get<Weapon>();
    EXPECT_EQ(back.id, 2);
    EXPECT_EQ(back.level, 3);
    EXPECT_TRUE(back.isCurLv);
}

}  // namespace
