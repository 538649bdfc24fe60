/*
 * Turns JSON text into client settings and hands the advert placements to GameData. Load reads the
 * file and passes its text to Parse, which works on a copy and replaces the caller's settings only
 * on success. Apply is a separate step, so placements from the file reach GameData only if it runs
 * after Load.
 */
#include "data/ClientConfig.h"

#include <fstream>
#include <sstream>

#include "data/GameData.h"
#include "data/TableJson.h"

bool ClientConfig::Parse(std::string_view text, ClientConfig& out, std::string& error) {
    nlohmann::json j;
    if (!ParseJsonText(text, j, error)) return false;
    // Starts from the caller's values, so a key left out keeps what `out` already held, not
    // necessarily the built-in default.
    ClientConfig config = out;
    try {
        RequireObject(j);
        ReadKey(j, "server", config.server);
        if (auto it = j.find("http_timeout_seconds"); it != j.end()) {
            // Zero is refused along with negatives, while a fraction such as 0.5 passes.
            if (!it->is_number() || it->get<double>() <= 0)
                throw JsonReadError("http_timeout_seconds",
                                    "expected a number of seconds above 0, found " + DescribeJson(*it));
            config.http_timeout_seconds = it->get<double>();
        }
        ReadKey(j, "font", config.font);
        if (auto it = j.find("adverts"); it != j.end()) {
            try {
                RequireObject(*it);
                ReadKey(*it, "FreshSkill", config.FreshSkill);
                ReadKey(*it, "AllSkillIn", config.AllSkillIn);
                ReadKey(*it, "Rebirth", config.Rebirth);
                ReadKey(*it, "QiuYuan", config.QiuYuan);
                ReadKey(*it, "AddLingShi", config.AddLingShi);
            } catch (const JsonReadError& e) {
                // The inner reads know only their own key, so the outer one is added here.
                throw e.Under("adverts");
            }
        }
    } catch (const JsonReadError& e) {
        error = e.what();
        return false;
    }
    if (config.server.empty()) {
        error = "server: expected the server's base URL, found an empty string";
        return false;
    }
    // Must follow the empty check, since back() on an empty string is undefined; "a/b" becomes
    // "a/b/".
    if (config.server.back() != '/') config.server += '/';
    out = std::move(config);
    return true;
}

bool ClientConfig::Load(const std::filesystem::path& file, ClientConfig& out, std::string& error) {
    std::error_code ec;
    // A missing file counts as success and leaves `out` untouched.
    if (!std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), out, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

void ClientConfig::Apply() const {
    GameData::FreshSkill = FreshSkill;
    GameData::AllSkillIn = AllSkillIn;
    GameData::Rebirth = Rebirth;
    GameData::QiuYuan = QiuYuan;
    GameData::AddLingShi = AddLingShi;
}
