#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/JsonWriter.h"

namespace server {

class Api;
class Query;

// The reply of one endpoint, before it is written.
struct Answer {
    Answer() = default;
    Answer(int s, std::string c) : status(s), code(std::move(c)) {}
    int status = 200;
    std::string code;  // empty: success
    JsonWriter fields;
    int retry_after = 0;
};

// One parameter of a route and what it must be. A parameter that fails its
// check is refused with 400 "bad_<name>" (a session: 401 "bad_session").
struct Param {
    enum class Kind {
        Integer,  // decimal, in [lo, hi]
        Session,  // a well-formed session token
        Text,     // checked by the route's handler
    };
    std::string_view name;
    Kind kind = Kind::Text;
    int64_t lo = 0;
    int64_t hi = 0;
    // When set: the refusal for a request without this parameter, before
    // any other check.
    const char* missing = nullptr;
};

// What a route does with the account database.
enum class Storage {
    None,   // answered on the event loop
    Read,   // reads only
    Write,  // may write (one account's writes take turns)
};

// One endpoint of the server. Requests carry exactly the route's parameters;
// they are checked, in the table's order, before the handler runs.
struct Route {
    std::string_view name;  // the metrics label and the ledger's endpoint
    std::string_view path;
    bool post = false;  // the one POST, with a body; every other route is GET (and HEAD)
    Storage storage = Storage::None;
    std::vector<Param> params;
    // True when the parameters depend on a setting, so the handler reads
    // them itself (the advert callback's two forms).
    bool own_params = false;
    // The endpoint's work once its parameters are good. None: the request
    // is served in its own way (health, metrics, the record's report).
    Answer (Api::*handler)(const Query&) = nullptr;
};

// The game's routes, read by the Api (to serve them) and by the Metrics (to
// count them). Requests that match none count as one more, "other".
const std::vector<Route>& Routes();

}  // namespace server
