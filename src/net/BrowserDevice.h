#pragma once
#include <string>

// The device identity of the browser build. A browser shows no hardware
// address, so the first start makes a random id and keeps it in the site's
// storage (localStorage): a reload or a later visit logs in to the same
// account; clearing the site's data makes a new one.
class BrowserDevice {
public:
    // The kept id, made and stored on the first call of the first visit:
    // 32 uppercase hexadecimal digits from the browser's cryptographic random
    // source. When the storage refuses (a private window may), the id lives
    // only as long as the page.
    static std::string Id();

    static constexpr const char* kStorageKey = "bladewave.device";
};
