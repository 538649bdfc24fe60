#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "net/DownloadHanlderType.h"
#include "net/HttpBody.h"
#include "net/HttpFormBody.h"
#include "net/HttpParams.h"
#include "net/HttpRequestRoutine.h"
#include "net/MethodType.h"

// The game's only door to the network: turns a URL and named parameters into
// one request routine, and builds query strings and form bodies.
class HttpNetMgr {
public:
    // A new routine holding its arguments; nothing is sent until a runner starts it.
    static std::unique_ptr<HttpRequestRoutine> HTTPRequest(std::string url, HttpParams param, MethodType methodType,
                                                           HttpCallback callback, std::string dateType);

    // `url` with the query of `form` appended: "?" (or "&" when `url` already
    // has a "?") and then key=value pairs in entry order, joined by "&".
    // Keys and values are percent-encoded, so "&", "=", "#", "?", "%" or a
    // space inside a value stays inside that value. An empty dictionary
    // gives the bare separator ("…/path?").
    static std::string CreateGetData(const std::string& url, const HttpParams& form);

    // A form body with the entries in order: text fields as an urlencoded
    // body; with any byte field, a multipart body where bytes are file fields.
    static HttpFormBody CreatePostData(const HttpParams& formData);

    // RFC 3986 percent-encoding: A-Z a-z 0-9 - . _ ~ stay, every other byte is %XX.
    static std::string Escape(std::string_view text);
    // The text form of a value: decimal digits for integers, the string itself,
    // the raw bytes for a byte array.
    static std::string TextOf(const HttpValue& value);
    // `text` with the value of every secret query parameter ("session=…")
    // replaced, so a logged URL or error never shows the session token.
    static std::string Redact(std::string_view text);
};
