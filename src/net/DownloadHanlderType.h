#pragma once

// The form in which a reply body reaches its callback: as text or as raw bytes.
struct DownloadHanlderType {
    static constexpr const char* kHttpTEXT = "TEXT";
    static constexpr const char* kHttpBYTE = "BYTE";
};
