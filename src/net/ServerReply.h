#pragma once
#include <exception>
#include <string>
#include <string_view>

#include "data/LoginData.h"
#include "data/TableJson.h"
#include "net/UpWeaponReply.h"

// Reading a reply and telling success from failure, the same way for every
// handler: a reply counts only when it parses and its `success` holds
// exactly the text "success" (the login: the boolean true).
struct ServerReply {
    // Parses `text` into `out` by field name; false (and `out` untouched)
    // when it is no JSON object or a field has the wrong type.
    template <class T>
    static bool Parse(std::string_view text, T& out) {
        std::string error;
        return Parse(text, out, error);
    }
    template <class T>
    static bool Parse(std::string_view text, T& out, std::string& error) {
        // The JSON reader can still throw on a number beyond every range
        // ("1e400"); a reply like that is just unreadable.
        try {
            return ReadJsonText(text, out, error);
        } catch (const std::exception& e) {
            error = std::string("not valid JSON: ") + e.what();
            return false;
        }
    }
    static bool Parse(std::string_view text, UpWeaponReply& out, std::string& error) {
        return UpWeaponReply::Read(text, out, error);
    }

    template <class T>
    static bool IsSuccess(const T& reply) {
        return reply.success == "success";
    }
    static bool IsSuccess(const LoginData& reply) { return reply.success; }

    // Parse and IsSuccess together: the one test every handler starts with.
    template <class T>
    static bool ReadSuccess(std::string_view text, T& out) {
        T reply;
        if (!Parse(text, reply) || !IsSuccess(reply)) return false;
        out = std::move(reply);
        return true;
    }
};
