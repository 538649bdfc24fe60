#pragma once
#include <string>

// A POST body ready to send, with the content type that describes it.
struct HttpFormBody {
    std::string contentType;  // "application/x-www-form-urlencoded" or "multipart/form-data; boundary=..."
    std::string data;
    bool multipart = false;  // true when the body carries a binary field
};
