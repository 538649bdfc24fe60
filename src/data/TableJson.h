#pragma once
// Reading and writing the configuration records and the account records as
// JSON, by field name. The rules, the same for table files and server replies:
// - a record is a JSON object; its keys are the field names (case-sensitive);
//   keys that are no field are ignored; a field whose key is absent keeps its
//   initial value;
// - an integer field takes a JSON integer within its range (32 bits, the login
//   time 64 bits); a float, a string or anything else there is an error;
// - a float field takes any JSON number within the 32-bit float range;
// - a text field takes a JSON string, a boolean field true or false, a list a
//   JSON array, a nested record a JSON object;
// - a key given twice in one object is an error (the reader would otherwise
//   keep one of them silently).
// Errors name the place: "data[2].attack: expected an integer, found the
// string \"12\"". Nothing is ever half read: the readers fill their output
// only when the whole text is sound.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/Chapter.h"
#include "data/CharUpgrade.h"
#include "data/ChengJiu.h"
#include "data/CommonProp.h"
#include "data/Enemy.h"
#include "data/FightExp.h"
#include "data/FragmentsItem.h"
#include "data/Item.h"
#include "data/LoginData.h"
#include "data/RoleBaseData.h"
#include "data/RushBoss.h"
#include "data/RushEnemy.h"
#include "data/Skill.h"
#include "data/SkillAttribute.h"
#include "data/SkillItem.h"
#include "data/SkillRank.h"
#include "data/SkillUp.h"
#include "data/SuperProp.h"
#include "data/SuperSkill.h"
#include "data/Weapon.h"
#include "data/WeaponInfo.h"

// A value that does not fit its field. what() is "path: problem" (or just the
// problem when the path is empty, i.e. the value itself is wrong).
class JsonReadError : public std::runtime_error {
public:
    JsonReadError(std::string path, std::string problem);
    const std::string& Path() const { return path_; }
    const std::string& Problem() const { return problem_; }
    // The same error one level further out: Under("role_data") turns
    // "BaseHp: ..." into "role_data.BaseHp: ...", Under("[3]") into "[3].BaseHp: ...".
    JsonReadError Under(std::string_view segment) const;

private:
    std::string path_;
    std::string problem_;
};

// A short description of a JSON value for error texts: the string "12",
// the number 2.5, true, null, an array, an object.
std::string DescribeJson(const nlohmann::json& value);

// Reading one field of an object by its key: absent keeps the field as it is,
// a wrong value throws JsonReadError with the key as path. For reply records
// of their own, other code composes its from_json out of these.
void ReadKey(const nlohmann::json& object, std::string_view key, int32_t& field);
void ReadKey(const nlohmann::json& object, std::string_view key, int64_t& field);
void ReadKey(const nlohmann::json& object, std::string_view key, float& field);
void ReadKey(const nlohmann::json& object, std::string_view key, bool& field);
void ReadKey(const nlohmann::json& object, std::string_view key, std::string& field);
void ReadKey(const nlohmann::json& object, std::string_view key, std::vector<int32_t>& field);

// Single values, as ReadKey reads them (throw JsonReadError with an empty path).
void ReadValue(const nlohmann::json& value, int32_t& out);
void ReadValue(const nlohmann::json& value, int64_t& out);
void ReadValue(const nlohmann::json& value, float& out);
void ReadValue(const nlohmann::json& value, bool& out);
void ReadValue(const nlohmann::json& value, std::string& out);

// Throws JsonReadError unless `value` is a JSON object.
void RequireObject(const nlohmann::json& value);

// nlohmann hooks: j.get<Skill>() reads strictly as above (throws JsonReadError),
// nlohmann::json j = skill writes every field.
// Every record read and written by field name, in one list that the
// declarations here and the definitions in TableJson.cpp both expand.
#define BW_JSON_RECORDS(X)                                                                                       \
    X(Skill)                                                                                                     \
    X(SkillUp) X(SuperSkill) X(FightExp) X(RushEnemy) X(RushBoss) X(Enemy) X(Chapter) X(SuperProp) X(CommonProp) \
        X(SkillRank) X(SkillAttribute) X(CharUpgrade) X(ChengJiu) X(Weapon) X(Item) X(LoginData) X(RoleBaseData) \
            X(WeaponInfo) X(SkillItem) X(FragmentsItem)
#define BW_JSON_RECORD(T)                               \
    void from_json(const nlohmann::json& j, T& record); \
    void to_json(nlohmann::json& j, const T& record);
BW_JSON_RECORDS(BW_JSON_RECORD)
#undef BW_JSON_RECORD

// A nested record or a list of records under a key (absent keeps the field).
template <class T>
void ReadKey(const nlohmann::json& object, std::string_view key, T& field) {
    auto it = object.find(key);
    if (it == object.end()) return;
    try {
        T value;
        from_json(*it, value);
        field = std::move(value);
    } catch (const JsonReadError& e) {
        throw e.Under(key);
    }
}
template <class T>
void ReadKey(const nlohmann::json& object, std::string_view key, std::vector<T>& field) {
    auto it = object.find(key);
    if (it == object.end()) return;
    try {
        if (!it->is_array()) throw JsonReadError("", "expected an array, found " + DescribeJson(*it));
        std::vector<T> list;
        for (size_t i = 0; i < it->size(); ++i) {
            try {
                T value;
                from_json((*it)[i], value);
                list.push_back(std::move(value));
            } catch (const JsonReadError& e) {
                throw e.Under("[" + std::to_string(i) + "]");
            }
        }
        field = std::move(list);
    } catch (const JsonReadError& e) {
        throw e.Under(key);
    }
}

// Parses JSON text, refusing a key given twice in one object. On failure
// returns false with the reason ("at line 3, column 5: ..." or
// "data[2].attack: the key is given twice").
bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& error);

// One table file's text into its wrapper. The error names the file, the
// record's position and the key:
//   SkillJson.json: record 3 (data[2]), key "attack": expected an integer, found the string "12"
// `out` is replaced only on success.
template <class T>
bool ReadTable(std::string_view text, std::string_view file, TableFile<T>& out, std::string& error);

// A whole text (a server reply) into one record by the rules above; `out` is
// replaced only on success. Works for any type with a from_json.
template <class T>
bool ReadJsonText(std::string_view text, T& out, std::string& error) {
    nlohmann::json j;
    if (!ParseJsonText(text, j, error)) return false;
    try {
        T value;
        from_json(j, value);
        out = std::move(value);
        return true;
    } catch (const JsonReadError& e) {
        error = e.what();
        return false;
    } catch (const std::exception& e) {  // a from_json of other code that uses nlohmann's own checks
        error = e.what();
        return false;
    }
}
