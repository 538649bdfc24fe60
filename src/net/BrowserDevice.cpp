#include "net/BrowserDevice.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

#include "engine/core/Log.h"

// clang-format off
EM_JS(char*, bw_browser_device_id, (const char* keyText), {
    var key = UTF8ToString(keyText);
    var id = null;
    var kept = true;
    try { id = window.localStorage.getItem(key); } catch (e) { kept = false; }
    if (!id || !/^[0-9A-F]{32}$/.test(id)) {
        var bytes = new Uint8Array(16);
        crypto.getRandomValues(bytes);
        id = Array.from(bytes, function(b) { return ("0" + b.toString(16)).slice(-2); }).join("").toUpperCase();
        try { window.localStorage.setItem(key, id); } catch (e) { kept = false; }
    }
    if (!kept) id = "!" + id;  // tells the caller that the id will not outlive the page
    var size = lengthBytesUTF8(id) + 1;
    var out = _malloc(size);
    stringToUTF8(id, out, size);
    return out;
});
// clang-format on

std::string BrowserDevice::Id() {
    static std::string id;  // one id per page, even when the storage refuses
    if (!id.empty()) return id;
    char* text = bw_browser_device_id(kStorageKey);
    id = text;
    std::free(text);
    if (id.starts_with("!")) {
        id.erase(0, 1);
        engine::Log("the browser's storage is closed: this visit plays a new account");
    }
    return id;
}
