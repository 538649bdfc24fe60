/*
 * Appends JSON text straight to one string. Keys, scalar values and opening brackets first pass
 * through a shared step that decides on a comma from a stack of open containers and a flag left by
 * a pending key. Begin calls push an entry on that stack and End calls pop it, so the two must
 * pair up. The record writers are built from these same calls and can be nested like any other
 * value.
 */
#include "server/JsonWriter.h"

#include <charconv>
#include <cmath>

#include "server/RoleFields.h"

namespace server {

// A value right after its key takes no comma: Key("id").Int(5).Key("num").Int(2) gives
// "id":5,"num":2, because Int clears the flag that Key set.
void JsonWriter::Separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.back()) out_ += ',';
    first_.back() = false;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    Separate();
    Quote(key);
    out_ += ':';
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t v) {
    Separate();
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out_.append(buf, end);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool v) {
    Separate();
    out_ += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Real(float v) {
    Separate();
    if (!std::isfinite(v)) {
        out_ += "null";  // JSON has no infinity; never produced by the rules
        return *this;
    }
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    std::string_view text(buf, static_cast<size_t>(end - buf));
    out_ += text;
    // Keep it a JSON float, as a reader that tells integers from floats expects.
    if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view v) {
    Separate();
    Quote(v);
    return *this;
}

void JsonWriter::Quote(std::string_view v) {
    static const char* kHex = "0123456789abcdef";
    out_ += '"';
    for (char c : v) {
        // Compared as unsigned: where char is signed, a UTF-8 byte of 0x80 or more would be
        // negative and end up escaped as a control character.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += c;
        } else if (u < 0x20) {
            out_ += "\\u00";
            out_ += kHex[u >> 4];
            out_ += kHex[u & 15];
        } else {
            out_ += c;
        }
    }
    out_ += '"';
}

JsonWriter& JsonWriter::BeginObject() {
    Separate();
    out_ += '{';
    // Pushed after Separate, which has to settle the comma in the enclosing container.
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    out_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Separate();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    out_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Record(const WeaponInfo& w) {
    BeginObject();
    Key("unlock").Bool(w.unlock);
    Key("used").Bool(w.used);
    Key("lvl").Int(w.lvl);
    Key("id").Int(w.id);
    Key("exp").Int(w.exp);
    return EndObject();
}

JsonWriter& JsonWriter::Record(const SkillItem& s) {
    BeginObject();
    Key("id").Int(s.id);
    Key("prop").BeginArray();
    for (int32_t v : s.prop) Int(v);
    EndArray();
    return EndObject();
}

JsonWriter& JsonWriter::Record(const FragmentsItem& f) {
    BeginObject();
    Key("id").Int(f.id);
    Key("num").Int(f.num);
    return EndObject();
}

JsonWriter& JsonWriter::Record(const RoleBaseData& r) {
    BeginObject();
    for (const auto& f : RoleFields()) {
        Key(f.name);
        // A null integer member pointer marks a float field, read through f.real instead.
        if (f.integer) Int(r.*(f.integer));
        else Real(r.*(f.real));
    }
    return EndObject();
}

}  // namespace server
