#pragma once
// The language the game is shown in: simplified Chinese (the texts as the
// game writes them) or English (assets/lang/en.json). The player's choice
// is kept in a small settings file on the device; until there is one the
// system's language decides (LC_ALL, LC_MESSAGES or LANG on the desktop;
// a web build hands in the browser's language through `SetSystemLanguage`).
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {
class ResourceStore;
}

namespace Language {

inline constexpr const char* kChinese = "zh";
inline constexpr const char* kEnglish = "en";

// "zh" or "en" for a locale or language tag: "zh_CN.UTF-8", "zh-TW" and the
// unset or neutral locales ("", "C", "POSIX") give Chinese, the first
// language; any other language gives English, the one a player who reads
// neither is likelier to read.
std::string FromLocale(std::string_view tag);

// The system's language tag: the one handed in by SetSystemLanguage, else
// the first set of LC_ALL, LC_MESSAGES, LANG.
std::string SystemLanguage();
// For a platform that knows its language otherwise (the browser's
// navigator.language); an empty tag goes back to the environment.
void SetSystemLanguage(std::string tag);

// Where the choice is kept: $BW_SETTINGS_FILE, else
// $XDG_CONFIG_HOME/bladewave/settings.json, else ~/.config/bladewave/settings.json.
std::filesystem::path SettingsFile();
// The language kept in the settings file; empty when there is none (or it is unreadable).
std::string Saved(const std::filesystem::path& file);
// Keeps the language in the settings file, leaving its other keys; false when it cannot be written.
bool Save(const std::filesystem::path& file, const std::string& code);

// Shows the game in a language ("zh" or "en"; anything else is Chinese),
// reading its table from the resources. False (and Chinese) when the table
// is missing or broken.
bool Use(const std::string& code, const engine::ResourceStore& resources);
// The language shown now.
const std::string& Current();

// At start: the saved choice, else the system's language.
void Start(const engine::ResourceStore& resources);
// The player's choice from the settings: shown at once and kept.
void Choose(const std::string& code, const engine::ResourceStore& resources);

}  // namespace Language
