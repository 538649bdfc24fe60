// Fuzz target for the reply parsers: any bytes a server (or something
// pretending to be one) might send. Nothing may crash, a record that reads
// must write back to a text that reads to the same record, and the success
// test must agree with the record's field.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "data/LoginData.h"
#include "net/LianTiC2S.h"
#include "net/LianTiS2C.h"
#include "net/PassLvRet.h"
#include "net/ServerReply.h"
#include "net/SkillFragmentS2C.h"
#include "net/UpSkillFragmentS2C.h"
#include "net/UpWeaponReply.h"
#include "net/WeaponInfoDataS2C.h"

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "reply fuzz: %s\n", what);
    std::abort();
}

template <class T>
void Check(std::string_view text) {
    T record;
    if (!ServerReply::Parse(text, record)) {
        T untouched;
        if (ServerReply::ReadSuccess(text, untouched)) Broken("an unreadable reply counted as a success");
        return;
    }
    nlohmann::json written = record;
    T again;
    if (!ServerReply::Parse(written.dump(), again)) Broken("a record's own text does not read back");
    nlohmann::json rewritten = again;
    if (written != rewritten) Broken("a record changed on its way through its text");
    T viaSuccess;
    if (ServerReply::ReadSuccess(text, viaSuccess) != ServerReply::IsSuccess(record))
        Broken("the success test disagrees with the record");
}

void CheckWeapon(std::string_view text) {
    UpWeaponReply reply;
    std::string error;
    if (!UpWeaponReply::Read(text, reply, error)) {
        if (error.empty()) Broken("an unreadable weapon reply gave no reason");
        return;
    }
    if (ServerReply::IsSuccess(reply) != (reply.success == "success")) Broken("weapon success test");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Check<LoginData>(text);
    Check<LianTiC2S>(text);
    Check<LianTiS2C>(text);
    Check<WeaponInfoDataS2C>(text);
    Check<SkillFragmentS2C>(text);
    Check<UpSkillFragmentS2C>(text);
    Check<PassLvRet>(text);
    CheckWeapon(text);
    return 0;
}
