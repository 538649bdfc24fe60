/*
 * Reads network interfaces and the machine id from small system files and turns them into stable
 * identifier text. List collects the raw entries, and PhysicalAddressText reduces one of them to
 * plain digits or rejects it. DeviceId hashes a machine id together with an address that its
 * caller supplies.
 */
#include "net/NetworkInterfaces.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <openssl/evp.h>
#endif

namespace {
// A file that cannot be opened gives an empty string, which callers treat as a missing value.
std::string ReadLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}
}  // namespace

std::vector<NetworkInterface> NetworkInterfaces::List(const std::filesystem::path& root) {
    std::vector<NetworkInterface> list;
    std::error_code ec;
    // With the error code overload, a root that cannot be opened yields an empty list instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        NetworkInterface nic;
        nic.name = entry.path().filename().string();
        nic.description = nic.name;
        nic.address = ReadLine(entry.path() / "address");
        // ARPHRD_LOOPBACK is 772; the flags carry IFF_LOOPBACK (0x8) as well.
        std::string type = ReadLine(entry.path() / "type");
        std::string flags = ReadLine(entry.path() / "flags");
        unsigned long flagBits = 0;
        try {
            // Base 16 accepts the 0x prefix: "0x9" gives 9, and 9 & 0x8 marks loopback, while
            // "0x1003" does not.
            flagBits = flags.empty() ? 0 : std::stoul(flags, nullptr, 16);
        } catch (...) {
            flagBits = 0;
        }
        nic.loopback = type == "772" || (flagBits & 0x8) != 0;
        nic.physical = std::filesystem::exists(entry.path() / "device", ec);
        list.push_back(std::move(nic));
    }
    std::sort(list.begin(), list.end(), [](const NetworkInterface& a, const NetworkInterface& b) {
        if (a.physical != b.physical) return a.physical;
        return a.name < b.name;
    });
    return list;
}

std::string NetworkInterfaces::PhysicalAddressText(const NetworkInterface& nic) {
    if (nic.loopback) return "";
    std::string text;
    bool allZero = true;
    for (char c : nic.address) {
        if (c == ':' || c == '-') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
        if (c != '0') allZero = false;
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // An empty address also ends here, since allZero starts true. "0a:1b" passes as "0A1B", but
    // "a:1b" leaves three digits and is rejected.
    if (allZero || text.size() % 2 != 0) return "";
    return text;
}

std::string NetworkInterfaces::MachineId(const std::filesystem::path& file, const std::filesystem::path& fallback) {
    std::string id = ReadLine(file);
    if (id.empty()) id = ReadLine(fallback);
    return id;
}

#ifndef __EMSCRIPTEN__
// The browser names its player by a kept random id (BrowserDevice) and has no
// OpenSSL: this hash is the desktop's alone.
std::string NetworkInterfaces::DeviceId(const std::string& machine_id, const std::string& hardware_address) {
    if (machine_id.empty() && hardware_address.empty()) return "";
    // A fixed prefix, so that this hash is the game's own and not the bare
    // machine id's (which other programs may hash too).
    const std::string text = "bladewave device\n" + machine_id + "\n" + hardware_address;
    // The newline between the two parts keeps pairs such as "ab", "c" and "a", "bc" from hashing
    // alike. Changing this text in any way changes every identifier.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // High four bits first, so byte 0x2f becomes "2f".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}
#endif
