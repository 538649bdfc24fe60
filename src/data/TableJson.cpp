/*
 * Turns JSON text into typed records and back. ParseJsonText feeds the text to TreeBuilder, which
 * builds the tree and spots repeated keys; ReadTable then takes the tree's data array and calls
 * from_json for each element. A record's Fields list drives both directions: Reader sends each
 * field through ReadKey and ReadValue, Writer stores it in an object. A failed read throws
 * JsonReadError with an empty path, and each level on the way out puts its own key or index in
 * front, until ReadTable makes a message of it. Results are built aside and moved out only on
 * success, so a failed read leaves the caller's output as it was.
 */
#include "data/TableJson.h"

#include <cfloat>
#include <cmath>
#include <limits>

using nlohmann::json;

// The base class is initialised before the members, so the full text is built from path and
// problem while both still hold their values; the moves come after.
JsonReadError::JsonReadError(std::string path, std::string problem)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem),
      path_(std::move(path)),
      problem_(std::move(problem)) {}

// Paths grow from the inside out. A bad value starts with an empty path, Under("attack") makes it
// "attack", and Under("data[2]") makes that "data[2].attack". The problem text is carried along
// unchanged, and the exception itself is not modified.
JsonReadError JsonReadError::Under(std::string_view segment) const {
    std::string path(segment);
    if (!path_.empty()) {
        // An index joins its key without a dot, so "[1]" under "list" gives "list[1]".
        if (path_.front() != '[') path += '.';
        path += path_;
    }
    return JsonReadError(path, problem_);
}

std::string DescribeJson(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case json::value_t::string: {
            std::string s = value.get<std::string>();
            if (s.size() > 40) s = s.substr(0, 40) + "...";
            return "the string " + json(s).dump();
        }
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "the number " + value.dump();
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        // Reached for binary and discarded values, which a tree parsed from JSON text does not
        // hold but one built in code can.
        default: return "a value of no JSON kind";
    }
}

namespace {

// Accepts only numbers written as integers: 3.0 is a float to the JSON library and is refused, not
// rounded. The range check comes before the cast, so 2147483648 for a 32-bit field is reported and
// does not wrap to a negative number.
template <class Int>
Int ReadInteger(const json& value, const char* kind) {
    if (value.is_number_integer()) {
        bool fits;
        // The library keeps non-negative parsed integers as unsigned. They are compared as
        // uint64_t because going through int64_t first would turn 18446744073709551615 into -1,
        // which would pass as in range.
        if (value.is_number_unsigned())
            fits = value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<Int>::max());
        else {
            int64_t v = value.get<int64_t>();
            fits = v >= std::numeric_limits<Int>::min() && v <= std::numeric_limits<Int>::max();
        }
        if (!fits) throw JsonReadError("", std::string("the number ") + value.dump() + " does not fit a " + kind);
        // The value is known to fit Int here, so neither cast changes it.
        return static_cast<Int>(value.is_number_unsigned() ? static_cast<int64_t>(value.get<uint64_t>())
                                                           : value.get<int64_t>());
    }
    throw JsonReadError("", std::string("expected an integer, found ") + DescribeJson(value));
}

// Runs read on the value at key and adds the key to the path of any JsonReadError it throws. The
// ReadKey overloads below all go through here, so they share one rule for absent keys and one form
// of error path.
template <class F>
void AtKey(const json& object, std::string_view key, F&& read) {
    auto it = object.find(key);
    // An absent key is no error and leaves the field untouched. A key present with null is
    // different: it reaches read, and the ReadValue overloads refuse it.
    if (it == object.end()) return;
    try {
        read(*it);
    } catch (const JsonReadError& e) {
        throw e.Under(key);
    }
}

// Reads every field of a record by its name.
struct Reader {
    // Held by reference, so a Reader must not outlive the JSON object it was made from.
    const json& object;
    template <class T>
    void operator()(std::string_view key, T& field) const {
        // The field's C++ type picks the overload, so changing a member's type also changes which
        // JSON values are accepted for it. Keys of the object that no Fields list names are never
        // looked at and pass without an error.
        ReadKey(object, key, field);
    }
};

// Writes every field of a record under its name.
struct Writer {
    json& object;
    template <class T>
    void operator()(std::string_view key, const T& field) const {
        // Indexing creates the key when it is absent, so a written record carries every listed
        // field, including those still at their defaults.
        object[std::string(key)] = field;
    }
};

// The field lists, in declaration order. Reading and writing share them, so
// a name spelled here is spelled the same both ways.
template <class V>
void Fields(Skill& r, V&& f) {
    f("ID", r.ID);
    f("name", r.name);
    f("descript", r.descript);
    f("lv", r.lv);
    f("attack", r.attack);
    f("aoe", r.aoe);
    f("critical", r.critical);
    f("criticalval", r.criticalval);
    f("perfab", r.perfab);
    f("icon", r.icon);
    f("bind", r.bind);
    f("count", r.count);
    f("cd", r.cd);
    f("ejection", r.ejection);
    f("staytime", r.staytime);
    f("decelerateval", r.decelerateval);
    f("deceleratetime", r.deceleratetime);
    f("rotatespeed", r.rotatespeed);
    f("poisontime", r.poisontime);
    f("repel", r.repel);
    f("frozen", r.frozen);
    f("hurtinterval", r.hurtinterval);
    f("count2", r.count2);
    f("attack2", r.attack2);
    f("defdown", r.defdown);
    f("ishave", r.ishave);
    f("isSuperSkill", r.isSuperSkill);
}
template <class V>
void Fields(SkillUp& r, V&& f) {
    f("ID", r.ID);
    f("skillid", r.skillid);
    // The key is desript here but descript in Skill. Keys are matched letter for letter, so a
    // table using the other spelling would leave the field at its default without any error.
    f("desript", r.desript);
    f("count", r.count);
    f("attackbuf", r.attackbuf);
    f("cd", r.cd);
    f("ejection", r.ejection);
    f("aoe", r.aoe);
    f("staytime", r.staytime);
    f("decelerateval", r.decelerateval);
    f("deceleratetime", r.deceleratetime);
    f("rotatespeed", r.rotatespeed);
    f("poisontime", r.poisontime);
    f("repel", r.repel);
    f("frozen", r.frozen);
    f("hurtinterval", r.hurtinterval);
    f("isselect", r.isselect);
}
template <class V>
void Fields(SuperSkill& r, V&& f) {
    f("ID", r.ID);
    f("skillid", r.skillid);
    f("desript", r.desript);
    f("count", r.count);
    f("attackbuf", r.attackbuf);
    f("cd", r.cd);
    f("ejection", r.ejection);
    f("aoe", r.aoe);
    f("staytime", r.staytime);
    f("decelerateval", r.decelerateval);
    f("deceleratetime", r.deceleratetime);
    f("rotatespeed", r.rotatespeed);
    f("poisontime", r.poisontime);
    f("repel", r.repel);
    f("frozen", r.frozen);
    f("hurtinterval", r.hurtinterval);
    f("count2", r.count2);
    f("attack2", r.attack2);
    f("defdown", r.defdown);
}
template <class V>
void Fields(FightExp& r, V&& f) {
    f("Lv", r.Lv);
    f("TotleLv", r.TotleLv);
}
template <class V>
void Fields(RushEnemy& r, V&& f) {
    f("wave", r.wave);
    f("enemy", r.enemy);
    f("rushspeed", r.rushspeed);
}
template <class V>
void Fields(RushBoss& r, V&& f) {
    f("Value", r.Value);
    f("Res", r.Res);
    f("Boss", r.Boss);
}
template <class V>
void Fields(Enemy& r, V&& f) {
    // Case counts too: the key is id in this record but ID in Skill, SkillUp and SuperSkill.
    f("id", r.id);
    f("name", r.name);
    f("hp", r.hp);
    f("attack", r.attack);
    f("attackspeed", r.attackspeed);
    f("move", r.move);
    f("defense", r.defense);
    f("perfab", r.perfab);
}
template <class V>
void Fields(Chapter& r, V&& f) {
    f("chapter", r.chapter);
    f("wave", r.wave);
    f("hp", r.hp);
    f("attack", r.attack);
    f("move", r.move);
    f("tips1", r.tips1);
    f("tips2", r.tips2);
    f("tips3", r.tips3);
    f("tips4", r.tips4);
}
template <class V>
void Fields(SuperProp& r, V&& f) {
    f("type", r.type);
    f("id", r.id);
    f("name", r.name);
    f("desript", r.desript);
    f("superskillid", r.superskillid);
    f("res", r.res);
}
template <class V>
void Fields(CommonProp& r, V&& f) {
    f("type", r.type);
    f("ID", r.ID);
    f("name", r.name);
    f("desript", r.desript);
    f("rare", r.rare);
    f("res", r.res);
    f("attackbuf", r.attackbuf);
    f("enemyspeed", r.enemyspeed);
    f("playerspedd", r.playerspedd);
    f("def", r.def);
    f("crt", r.crt);
    f("enemyattackspeed", r.enemyattackspeed);
    f("heal", r.heal);
    f("miss", r.miss);
}
template <class V>
void Fields(SkillRank& r, V&& f) {
    f("attackbuf", r.attackbuf);
    f("crtbuf", r.crtbuf);
    f("crtdagbuf", r.crtdagbuf);
    f("cdbuf", r.cdbuf);
    f("cost", r.cost);
    f("level", r.level);
}
template <class V>
void Fields(SkillAttribute& r, V&& f) {
    f("skillid", r.skillid);
    f("suipianid", r.suipianid);
    f("lv", r.lv);
}
template <class V>
void Fields(CharUpgrade& r, V&& f) {
    f("id", r.id);
    f("level", r.level);
    f("exp", r.exp);
    f("def", r.def);
    f("crt", r.crt);
    f("miss", r.miss);
    f("cd", r.cd);
    f("heal", r.heal);
    f("heallv", r.heallv);
    f("enemyhp", r.enemyhp);
    f("enemyspd", r.enemyspd);
    f("expup", r.expup);
    f("cost", r.cost);
    f("res", r.res);
    f("name", r.name);
    f("title", r.title);
}
template <class V>
void Fields(ChengJiu& r, V&& f) {
    f("ID", r.ID);
    f("title", r.title);
    f("leixing", r.leixing);
    f("cishu", r.cishu);
    f("rank", r.rank);
    f("chapter", r.chapter);
    f("skill", r.skill);
    f("skilllv", r.skilllv);
}
template <class V>
void Fields(Weapon& r, V&& f) {
    f("id", r.id);
    f("name", r.name);
    f("level", r.level);
    f("linghun", r.linghun);
    f("attackbuf", r.attackbuf);
    f("bufname", r.bufname);
    f("descript", r.descript);
    f("res", r.res);
    f("isCurLv", r.isCurLv);
}
template <class V>
void Fields(Item& r, V&& f) {
    f("ID", r.ID);
    f("res", r.res);
    f("rare", r.rare);
    f("skill", r.skill);
}
template <class V>
void Fields(RoleBaseData& r, V&& f) {
    f("LingHun", r.LingHun);
    f("TianCiQiYuanCount", r.TianCiQiYuanCount);
    f("Gold", r.Gold);
    f("EeachExp", r.EeachExp);
    f("LingShi", r.LingShi);
    f("BaseExp", r.BaseExp);
    f("EnemyAttackSpeed", r.EnemyAttackSpeed);
    f("CurChapterLv", r.CurChapterLv);
    f("BaseCrt", r.BaseCrt);
    f("BaseExpBuf", r.BaseExpBuf);
    f("BaseAttack", r.BaseAttack);
    f("BaseCD", r.BaseCD);
    f("EnemyMoveSpeed", r.EnemyMoveSpeed);
    f("BaseDefened", r.BaseDefened);
    f("BaseMiss", r.BaseMiss);
    f("BaseHp", r.BaseHp);
    f("BaseHealthy", r.BaseHealthy);
    f("GetDimondCount", r.GetDimondCount);
    f("BaseHealLv", r.BaseHealLv);
    f("BaseSpeed", r.BaseSpeed);
}
template <class V>
void Fields(LoginData& r, V&& f) {
    f("uid", r.uid);
    f("code", r.code);
    f("time", r.time);
    f("session", r.session);
    f("success", r.success);
    f("role_data", r.role_data);
}
template <class V>
void Fields(WeaponInfo& r, V&& f) {
    f("unlock", r.unlock);
    f("used", r.used);
    f("lvl", r.lvl);
    f("id", r.id);
    f("exp", r.exp);
}
template <class V>
void Fields(SkillItem& r, V&& f) {
    f("id", r.id);
    f("prop", r.prop);
}
template <class V>
void Fields(FragmentsItem& r, V&& f) {
    f("id", r.id);
    f("num", r.num);
}

}  // namespace

// The second argument only words the error message; the range comes from the template type.
void ReadValue(const json& value, int32_t& out) { out = ReadInteger<int32_t>(value, "32-bit integer"); }
void ReadValue(const json& value, int64_t& out) { out = ReadInteger<int64_t>(value, "64-bit integer"); }

void ReadValue(const json& value, float& out) {
    if (!value.is_number()) throw JsonReadError("", "expected a number, found " + DescribeJson(value));
    double v = value.get<double>();
    // Checked on the double, since converting a value beyond the float range has no defined
    // result. 1e39, for one, is refused because FLT_MAX is about 3.4e38.
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX)
        throw JsonReadError("", "the number " + value.dump() + " does not fit a 32-bit float");
    out = static_cast<float>(v);
}

void ReadValue(const json& value, bool& out) {
    // There is no conversion from other kinds: 0, 1 and "true" are all refused.
    if (!value.is_boolean()) throw JsonReadError("", "expected true or false, found " + DescribeJson(value));
    out = value.get<bool>();
}

void ReadValue(const json& value, std::string& out) {
    if (!value.is_string()) throw JsonReadError("", "expected a string, found " + DescribeJson(value));
    out = value.get<std::string>();
}

// Must come before the ReadKey calls on a value. Looking up a key in a non-object finds nothing,
// so without this check an array or a number would read as a record made entirely of defaults.
void RequireObject(const json& value) {
    if (!value.is_object()) throw JsonReadError("", "expected an object, found " + DescribeJson(value));
}

void ReadKey(const json& object, std::string_view key, int32_t& field) {
    AtKey(object, key, [&](const json& v) { ReadValue(v, field); });
}
void ReadKey(const json& object, std::string_view key, int64_t& field) {
    AtKey(object, key, [&](const json& v) { ReadValue(v, field); });
}
void ReadKey(const json& object, std::string_view key, float& field) {
    AtKey(object, key, [&](const json& v) { ReadValue(v, field); });
}
void ReadKey(const json& object, std::string_view key, bool& field) {
    AtKey(object, key, [&](const json& v) { ReadValue(v, field); });
}
void ReadKey(const json& object, std::string_view key, std::string& field) {
    AtKey(object, key, [&](const json& v) { ReadValue(v, field); });
}
void ReadKey(const json& object, std::string_view key, std::vector<int32_t>& field) {
    AtKey(object, key, [&](const json& v) {
        if (!v.is_array()) throw JsonReadError("", "expected an array of integers, found " + DescribeJson(v));
        // Filled aside so that one bad element leaves the field's old list whole. An empty array
        // gives an empty list, which replaces the old one.
        std::vector<int32_t> list(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            try {
                ReadValue(v[i], list[i]);
            } catch (const JsonReadError& e) {
                // Only the index is added here; AtKey then puts the key in front, so a bad third
                // element ends up as "key[2]".
                throw e.Under("[" + std::to_string(i) + "]");
            }
        }
        field = std::move(list);
    });
}

// Defines both conversions for one record type. Reading fills a fresh T, so absent keys take T's
// own defaults and not what record held before, and a throw midway leaves record unchanged. The
// const_cast is there because Fields takes a non-const reference to serve both directions; Writer
// takes each field as const and changes nothing.
#define BW_JSON_RECORD(T)                          \
    void from_json(const json& j, T& record) {     \
        RequireObject(j);                          \
        T value;                                   \
        Fields(value, Reader{j});                  \
        record = std::move(value);                 \
    }                                              \
    void to_json(json& j, const T& record) {       \
        j = json::object();                        \
        Fields(const_cast<T&>(record), Writer{j}); \
    }
// The generated functions are not templates, so the Fields overload of each listed type has to be
// declared above this point. A new record type needs its field list there first.
BW_JSON_RECORDS(BW_JSON_RECORD)
#undef BW_JSON_RECORD

namespace {

// Builds the tree as nlohmann's own parser does, and notes the first key
// given twice in one object (nlohmann would keep the last one silently).
// The object's own map says whether a key is new, so the check costs no
// copy and no set of its own (bw_bench_data's ParseAllTables).
class TreeBuilder {
public:
    // Only a reference is kept: the root must outlive the builder, and it is filled in step by
    // step as the parse runs.
    explicit TreeBuilder(json& root) : root_(root) {}

    // The parser calls these handlers in document order and goes on as long as they return true.
    // Scalars need no frame on the stack, as nothing can be nested in them.
    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(json::number_integer_t v) { return Put(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(v); }
    bool number_float(json::number_float_t v, const std::string&) { return Put(v); }
    bool string(std::string& v) { return Put(std::move(v)); }
    bool binary(json::binary_t& v) { return Put(std::move(v)); }
    bool start_object(std::size_t) {
        // Place runs before the push, so the new object is put in its parent, which is still on
        // top of the stack. Only then does the object become the place for what follows.
        stack_.push_back({Place(json::value_t::object), nullptr});
        return true;
    }
    bool key(std::string& k) {
        Frame& top = stack_.back();
        // emplace leaves an existing entry alone and reports fresh as false. From here on the key
        // is read from the map entry, because k may have been moved from.
        auto [at, fresh] = top.value->get_ref<json::object_t&>().emplace(std::move(k), nullptr);
        // Only the first repeat is kept, and parsing goes on. A syntax error further on therefore
        // takes precedence, since ParseJsonText looks at the parse result first.
        if (!fresh && duplicate.empty()) duplicate = PathTo(at->first);
        top.key = &at->first;
        // The value that comes next goes into this slot. Map entries do not move when others are
        // added, so the pointers to the key and the slot stay valid.
        slot_ = &at->second;
        return true;
    }
    bool end_object() { return Pop(); }
    bool start_array(std::size_t) {
        stack_.push_back({Place(json::value_t::array), nullptr});
        return true;
    }
    bool end_array() { return Pop(); }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        // ids 1xx are syntax errors; 406 is a number too large for any type.
        syntax = e.id < 200;
        problem = e.what();
        return false;
    }

    std::string duplicate;  // "data[2].attack" for the first key given twice
    std::string problem;    // nlohmann's text of the error that stopped the parse
    bool syntax = false;

private:
    struct Frame {
        // Points into the tree and owns nothing. An array can move its elements when it grows, but
        // it grows only while it is on top of the stack, when no frame points to one of its
        // elements.
        json* value;
        // Stays null for an array, and for an object until its first key arrives.
        const std::string* key;  // an object's current key
    };

    // Where a new value goes: the root, the end of an array, or the slot of
    // the object's current key.
    json* Place(json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        json& top = *stack_.back().value;
        // An array takes the value at its end; for an object the slot set by key() is used. That
        // slot is still right after a nested value closes, because the parser reports a new key
        // before the object's next value.
        if (top.is_array()) {
            auto& list = top.get_ref<json::array_t&>();
            list.push_back(std::move(v));
            return &list.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    template <class V>
    bool Put(V&& v) {
        Place(json(std::forward<V>(v)));
        return true;
    }
    bool Pop() {
        stack_.pop_back();
        return true;
    }
    // "a.b[3].key": each open array by the index of its last element, each
    // open object by its current key.
    std::string PathTo(const std::string& key) const {
        std::string path;
        // Stops before the top frame, which is the object holding the repeated key; that key is
        // passed in because the frame's own key has not been updated yet. With a root at key data,
        // an array of three and an object open, the steps give "data", then "data[2]", then
        // "data[2].attack".
        for (size_t i = 0; i + 1 < stack_.size(); ++i) {
            const json& v = *stack_[i].value;
            // The element being read was added to the array when it opened, so its index is the
            // size less one.
            if (v.is_array()) path += "[" + std::to_string(v.size() - 1) + "]";
            else path += (path.empty() ? "" : ".") + *stack_[i].key;
        }
        return path + (path.empty() ? "" : ".") + key;
    }

    json& root_;
    std::vector<Frame> stack_;
    json* slot_ = nullptr;
};

}  // namespace

// On failure error is set and out keeps its old value; on success error is not touched. Both
// broken syntax and a repeated key count as failure.
bool ParseJsonText(std::string_view text, json& out, std::string& error) {
    json parsed;
    TreeBuilder builder(parsed);
    if (!json::sax_parse(text.begin(), text.end(), &builder)) {
        std::string what = builder.problem;
        if (builder.syntax) {
            // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." -> "at line 1, column 2: ..."
            auto at = what.find("parse error ");
            // 12 is the length of "parse error " with its closing space, so the text kept starts
            // at the position.
            if (at != std::string::npos) what = what.substr(at + 12);
        } else {
            // A number too large for any type (1e400) is out_of_range, not a parse_error.
            auto close = what.find("] ");
            if (close != std::string::npos) what = what.substr(close + 2);
        }
        error = "not valid JSON: " + what;
        return false;
    }
    // The parse itself succeeded here, with the later value in the tree, but the text is refused
    // so that neither value wins unnoticed.
    if (!builder.duplicate.empty()) {
        error = builder.duplicate + ": the key is given twice";
        return false;
    }
    out = std::move(parsed);
    return true;
}

namespace {
// "data[2].attack: problem" -> "record 3 (data[2]), key \"attack\": problem"
std::string DescribeTablePlace(const std::string& path) {
    // A path outside the records is shown as a plain key, and an empty path gives an empty string.
    if (!path.starts_with("data[")) return path.empty() ? std::string() : "key \"" + path + "\"";
    size_t close = path.find(']');
    // Skips the five characters of "data[" and stops before the bracket.
    std::string index = path.substr(5, close - 5);
    // The record number counts from 1 for people, while the index in brackets counts from 0 as in
    // the path.
    std::string place = "record " + std::to_string(std::stoull(index) + 1) + " (data[" + index + "])";
    // Adding 2 steps over the bracket and the dot: in "data[2].attack" the bracket is at 6 and the
    // key starts at 8. When the record as a whole is wrong the path ends at the bracket, and no
    // key is named.
    if (close + 1 < path.size()) place += ", key \"" + path.substr(close + 2) + "\"";
    return place;
}
}  // namespace

// Returns false with one message for the first problem found, so later bad records show up only
// once the earlier ones are mended. The file argument is just the name put in front of that
// message; nothing is opened here.
template <class T>
bool ReadTable(std::string_view text, std::string_view file, TableFile<T>& out, std::string& error) {
    const std::string name(file);
    json j;
    std::string parse_error;
    if (!ParseJsonText(text, j, parse_error)) {
        // A key given twice reports its place like any other record error.
        if (parse_error.starts_with("data[")) {
            // Splits the place from the problem. The second part keeps its leading ": ", which is
            // why none is added between the two.
            size_t colon = parse_error.find(": ");
            error = name + ": " + DescribeTablePlace(parse_error.substr(0, colon)) + parse_error.substr(colon);
        } else {
            error = name + ": " + parse_error;
        }
        return false;
    }
    if (!j.is_object()) {
        error = name + ": expected an object with a \"data\" array, found " + DescribeJson(j);
        return false;
    }
    auto data = j.find("data");
    // Unlike a record's fields, data is required: a missing key is an error and not an empty
    // table.
    if (data == j.end()) {
        error = name + ": the key \"data\" is missing";
        return false;
    }
    if (!data->is_array()) {
        error = name + ": key \"data\": expected an array of records, found " + DescribeJson(*data);
        return false;
    }
    TableFile<T> table;
    // An empty array runs no round and gives an empty table with result true. Whether a table may
    // be empty is not decided here.
    for (size_t i = 0; i < data->size(); ++i) {
        // Each element gets its own new record, so changing one through its pointer does not
        // affect another record of the table.
        auto record = std::make_shared<T>();
        try {
            from_json((*data)[i], *record);
        } catch (const JsonReadError& e) {
            // Adds the outermost segment. A bad attack in the third record becomes
            // "data[2].attack", which is then shown as record 3 (data[2]), key "attack".
            JsonReadError placed = e.Under("data[" + std::to_string(i) + "]");
            error = name + ": " + DescribeTablePlace(placed.Path()) + ": " + placed.Problem();
            return false;
        }
        table.data.push_back(std::move(record));
    }
    // Replaces the whole list in out; records from an earlier read are not merged with the new
    // ones.
    out = std::move(table);
    return true;
}

// The body of ReadTable is in this source file, so other files can link only to the types
// instantiated here. A new table type needs its own line as well as a Fields list; records such as
// LoginData have a field list but no line, as they are not read as tables.
template bool ReadTable(std::string_view, std::string_view, TableFile<Skill>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<SkillUp>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<SuperSkill>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<FightExp>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<RushEnemy>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<RushBoss>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<Enemy>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<Chapter>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<SuperProp>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<CommonProp>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<SkillRank>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<SkillAttribute>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<CharUpgrade>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<ChengJiu>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<Weapon>&, std::string&);
template bool ReadTable(std::string_view, std::string_view, TableFile<Item>&, std::string&);
