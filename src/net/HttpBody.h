#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// A reply body as its callback receives it: text for "TEXT", bytes for "BYTE".
using HttpBody = std::variant<std::string, std::vector<uint8_t>>;

// The callback of a request. It runs at most once, on the main thread, while
// the runner that carries the request is polled.
using HttpCallback = std::function<void(const HttpBody& body)>;
