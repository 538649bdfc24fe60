#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/FragmentsItem.h"
#include "data/RoleBaseData.h"
#include "data/SkillItem.h"
#include "data/WeaponInfo.h"

namespace server {

// Writes the members of one JSON object straight into text: the replies are
// small and many, so they skip building a tree first. Floats are written in
// their shortest form that reads back as the same float (1.2, not
// 1.2000000476837158). The account records use their field names.
class JsonWriter {
public:
    JsonWriter& Key(std::string_view key);
    JsonWriter& Int(int64_t v);
    JsonWriter& Bool(bool v);
    JsonWriter& Real(float v);
    JsonWriter& String(std::string_view v);
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();

    JsonWriter& Record(const WeaponInfo& w);
    JsonWriter& Record(const SkillItem& s);
    JsonWriter& Record(const FragmentsItem& f);
    JsonWriter& Record(const RoleBaseData& r);
    template <class T>
    JsonWriter& List(const std::vector<T>& items) {
        BeginArray();
        for (const auto& item : items) Record(item);
        return EndArray();
    }

    // The members written so far, without the braces of the object.
    const std::string& Members() const { return out_; }

private:
    void Separate();  // a comma before every value or key but the first of its container
    void Quote(std::string_view v);

    std::string out_;
    std::vector<bool> first_{true};  // per open container: nothing written in it yet
    bool after_key_ = false;
};

}  // namespace server
