/*
 * Turns a saved code, a system tag or the player's pick into the language shown. Start and Choose
 * both go through Use, which changes the engine's translation pointer, `table` and `current`
 * together; only Choose writes the settings file.
 */
#include "data/Language.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/ResourceStore.h"
#include "engine/core/Translation.h"

namespace Language {

namespace {
// The running language and its table (none for Chinese).
std::string current = kChinese;
// The engine is handed a raw pointer to this object, so it is freed only after SetTranslation has
// been given another table or null.
std::unique_ptr<engine::Translation> table;
std::string systemTag;  // handed in by the platform; empty: the environment's
}  // namespace

std::string FromLocale(std::string_view tag) {
    std::string lang;
    for (char c : tag) {
        // Only the part before the first separator counts: "zh_CN.UTF-8" becomes "zh" and
        // "C.UTF-8" becomes "c", both Chinese, while "fr-CA" becomes "fr" and gives English.
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        lang += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (lang.empty() || lang == "c" || lang == "posix" || lang == "zh") return kChinese;
    return kEnglish;
}

std::string SystemLanguage() {
    if (!systemTag.empty()) return systemTag;
    // A variable that is set but empty is passed over like an unset one.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "";
}

void SetSystemLanguage(std::string tag) { systemTag = std::move(tag); }

std::filesystem::path SettingsFile() {
    if (const char* file = std::getenv("BW_SETTINGS_FILE"); file && *file) return file;
    if (const char* dir = std::getenv("XDG_CONFIG_HOME"); dir && *dir)
        return std::filesystem::path(dir) / "bladewave" / "settings.json";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "bladewave" / "settings.json";
    return "bladewave-settings.json";
}

namespace {
nlohmann::json ReadSettings(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::json::object();
    // The false turns parse exceptions off: broken text yields a discarded value, which is no
    // object, so it reads as empty settings.
    auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}
}  // namespace

std::string Saved(const std::filesystem::path& file) {
    const nlohmann::json j = ReadSettings(file);
    auto it = j.find("language");
    if (it == j.end() || !it->is_string()) return "";
    const std::string code = it->get<std::string>();
    // An unknown code counts as no choice, so Start falls back to the system's language.
    return code == kChinese || code == kEnglish ? code : "";
}

bool Save(const std::filesystem::path& file, const std::string& code) {
    nlohmann::json j = ReadSettings(file);
    j["language"] = code;
    std::error_code ec;
    // An error here is not examined; without the directory, opening the temporary file fails and
    // Save returns false.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Written beside and renamed over, so a crash never leaves half a file.
    const std::filesystem::path temp = file.string() + ".new";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << j.dump(2) << "\n";
        if (!out) return false;
    }
    std::filesystem::rename(temp, file, ec);
    return !ec;
}

bool Use(const std::string& code, const engine::ResourceStore& resources) {
    if (code != kEnglish) {
        // The engine lets go of the table before it is freed.
        engine::SetTranslation(nullptr);
        table.reset();
        current = kChinese;
        return true;
    }
    auto text = resources.ReadText("lang/" + code);
    auto next = std::make_unique<engine::Translation>();
    std::string error;
    if (!text || !engine::Translation::Parse(*text, *next, error)) {
        engine::Log("language " + code + ": " + (text ? error : "no table lang/" + code) + "; shown in Chinese");
        engine::SetTranslation(nullptr);
        table.reset();
        current = kChinese;
        return false;
    }
    engine::SetTranslation(next.get());
    table = std::move(next);  // the old table goes only after the new one is in place
    current = code;
    return true;
}

const std::string& Current() { return current; }

void Start(const engine::ResourceStore& resources) {
    std::string code = Saved(SettingsFile());
    if (code.empty()) code = FromLocale(SystemLanguage());
    // The result is not saved, so a missing English table at start leaves a stored "en" as it was.
    Use(code, resources);
}

void Choose(const std::string& code, const engine::ResourceStore& resources) {
    Use(code, resources);
    // Current() is kept, not `code`: if "en" was picked but its table failed to load, "zh" is
    // stored, matching what is shown.
    if (!Save(SettingsFile(), Current()))
        engine::Log("the language choice cannot be kept in " + SettingsFile().string());
}

}  // namespace Language
