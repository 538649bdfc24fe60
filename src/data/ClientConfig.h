#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// The client's settings, config/client.json:
//   {"server": "http://127.0.0.1:8640/", "http_timeout_seconds": 10,
//    "font": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
//    "adverts": {"FreshSkill": "...", "AllSkillIn": "...", "Rebirth": "...",
//                "QiuYuan": "...", "AddLingShi": "..."}}
// Every key may be left out and keeps the value below; other keys are ignored.
struct ClientConfig {
    // The game server's base URL, always ending in "/".
    std::string server = "http://127.0.0.1:8640/";
    double http_timeout_seconds = 10;
    std::string font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    // Rewarded-advert placement ids.
    std::string FreshSkill = "bw_rv_fresh_skill";
    std::string AllSkillIn = "bw_rv_all_skill_in";
    std::string Rebirth = "bw_rv_rebirth";
    std::string QiuYuan = "bw_rv_qiu_yuan";
    std::string AddLingShi = "bw_rv_add_ling_shi";

    // Reads the settings from JSON text; on an error `out` is left as it was
    // and `error` names the key.
    static bool Parse(std::string_view text, ClientConfig& out, std::string& error);
    // Reads the file; a file that does not exist gives the values above.
    static bool Load(const std::filesystem::path& file, ClientConfig& out, std::string& error);

    // Writes the advert placements into GameData.
    void Apply() const;
};
