#pragma once
#include <string>

// One network interface as the machine lists it.
struct NetworkInterface {
    std::string name;
    std::string description;  // on Linux the same as the name
    std::string address;      // the hardware address as the system writes it ("0a:1b:…"), may be empty
    bool loopback = false;
    bool physical = false;  // backed by a device (not a bridge, tunnel or virtual pair)
};
