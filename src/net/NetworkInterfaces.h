#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "net/NetworkInterface.h"

// The machine's network interfaces, read from /sys/class/net.
class NetworkInterfaces {
public:
    // Every interface under `root`, in a fixed order: devices first, then
    // virtual interfaces, each group by name. The order does not depend on
    // the order the system happened to create them in, so the same machine
    // gives the same account on every start.
    static std::vector<NetworkInterface> List(const std::filesystem::path& root = "/sys/class/net");

    // The address as uppercase hexadecimal digits without separators
    // ("0A1B2C3D4E5F"); empty for a loopback interface, an all-zero address
    // or one that is not hexadecimal bytes.
    static std::string PhysicalAddressText(const NetworkInterface& nic);

    // The machine's own id (systemd's /etc/machine-id, else D-Bus's), trimmed;
    // empty when there is none.
    static std::string MachineId(const std::filesystem::path& file = "/etc/machine-id",
                                 const std::filesystem::path& fallback = "/var/lib/dbus/machine-id");

    // The desktop's device identifier: 64 lowercase hexadecimal digits, a
    // SHA-256 of the machine id and the hardware address that the old
    // identifier was. The same machine gives the same value on every start,
    // and nothing on the network shows it. Empty when both are empty.
    static std::string DeviceId(const std::string& machine_id, const std::string& hardware_address);
};
