/*
 * Turns named parameters into what goes over the wire, and makes the routines that carry them.
 * Query strings and urlencoded bodies share Escape and TextOf, so a value reads the same in both.
 * One byte field switches a whole POST body to multipart, where values travel raw between boundary
 * lines. Redact works the other way round, on finished text that is about to be logged.
 */
#include "net/HttpNetMgr.h"

#include <random>
#include <type_traits>

std::unique_ptr<HttpRequestRoutine> HttpNetMgr::HTTPRequest(std::string url, HttpParams param, MethodType methodType,
                                                            HttpCallback callback, std::string dateType) {
    return std::make_unique<HttpRequestRoutine>(std::move(url), std::move(param), methodType, std::move(callback),
                                                std::move(dateType));
}

std::string HttpNetMgr::Escape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The bytes are taken as unsigned so that those from 0x80 up give a valid index into `hex`. A
    // space (0x20) becomes %20, and the two UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char c : text) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string HttpNetMgr::TextOf(const HttpValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, std::vector<uint8_t>>) {
                return std::string(v.begin(), v.end());
            } else {
                // Only the integer kinds get here. A new kind in HttpValue would land here too and
                // needs its own branch unless std::to_string accepts it.
                return std::to_string(v);
            }
        },
        value);
}

std::string HttpNetMgr::CreateGetData(const std::string& url, const HttpParams& form) {
    std::string query;
    // The entries a=1 and b="x y" give "a=1&b=x%20y". The "=" is written even for an empty value.
    for (const auto& [key, value] : form.Entries()) {
        if (!query.empty()) query += '&';
        query += Escape(key);
        query += '=';
        query += Escape(TextOf(value));
    }
    const char* separator = url.find('?') != std::string::npos ? "&" : "?";
    return url + separator + query;
}

HttpFormBody HttpNetMgr::CreatePostData(const HttpParams& formData) {
    HttpFormBody form;
    bool hasBytes = false;
    for (const auto& entry : formData.Entries())
        if (std::holds_alternative<std::vector<uint8_t>>(entry.second)) hasBytes = true;

    if (!hasBytes) {
        form.contentType = "application/x-www-form-urlencoded";
        for (const auto& [key, value] : formData.Entries()) {
            if (!form.data.empty()) form.data += '&';
            form.data += Escape(key) + "=" + Escape(TextOf(value));
        }
        return form;
    }

    // A boundary that cannot occur in the parts: random, and checked.
    std::string boundary;
    std::random_device device;
    for (;;) {
        boundary = "----BladewaveForm";
        // Four random numbers are appended as decimal digits. A clash with a key or value draws a
        // new set, because a boundary inside a part would cut that part short.
        for (int i = 0; i < 4; ++i) boundary += std::to_string(device());
        bool clash = false;
        for (const auto& [key, value] : formData.Entries())
            if (key.find(boundary) != std::string::npos || TextOf(value).find(boundary) != std::string::npos)
                clash = true;
        if (!clash) break;
    }
    form.multipart = true;
    form.contentType = "multipart/form-data; boundary=" + boundary;
    for (const auto& [key, value] : formData.Entries()) {
        // Quotes and line breaks in a field name would end the header early.
        std::string name;
        for (char c : key) name += (c == '"' || c == '\r' || c == '\n') ? '_' : c;
        // Each part opens with "--" and the boundary. The line break written after a value belongs
        // to the next boundary line, so binary content arrives without extra bytes.
        form.data += "--" + boundary + "\r\n";
        if (std::holds_alternative<std::vector<uint8_t>>(value)) {
            form.data += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"file.dat\"\r\n";
            form.data += "Content-Type: application/octet-stream\r\n\r\n";
        } else {
            form.data += "Content-Disposition: form-data; name=\"" + name + "\"\r\n";
            form.data += "Content-Type: text/plain; charset=utf-8\r\n\r\n";
        }
        form.data += TextOf(value) + "\r\n";
    }
    // The "--" after the boundary marks the end of the whole body.
    form.data += "--" + boundary + "--\r\n";
    return form;
}

// Works on a whole log line as well as on a bare URL. "a?session=abc&x=1" becomes
// "a?session=<redacted>&x=1": the key is found at 2, its value spans 10 to 12, and the "&" at 13
// stays.
std::string HttpNetMgr::Redact(std::string_view text) {
    static const std::string_view secrets[] = {"session"};
    std::string out(text);
    for (std::string_view key : secrets) {
        size_t from = 0;
        for (;;) {
            size_t at = out.find(key, from);
            if (at == std::string::npos) break;
            size_t valueStart = at + key.size();
            // The key counts only right after "?" or "&" and right before "=", so "mysession=1" or
            // the plain word in a message is left alone.
            bool isParam = (at > 0 && (out[at - 1] == '?' || out[at - 1] == '&')) && valueStart < out.size() &&
                           out[valueStart] == '=';
            if (!isParam) {
                from = at + 1;
                continue;
            }
            ++valueStart;
            size_t valueEnd = valueStart;
            // Escape encodes all four of these end marks, so an encoded value cannot be cut off
            // early. The ")" is there because log lines put the URL in parentheses.
            while (valueEnd < out.size() && out[valueEnd] != '&' && out[valueEnd] != '#' && out[valueEnd] != ' ' &&
                   out[valueEnd] != ')')
                ++valueEnd;
            static const std::string mark = "<redacted>";
            out.replace(valueStart, valueEnd - valueStart, mark);
            // The search goes on behind the mark, so inserted text is not scanned again.
            from = valueStart + mark.size();
        }
    }
    return out;
}
