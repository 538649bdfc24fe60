// The desktop account: the machine's hardware address, chosen the same way
// on every start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "net/LoginServer.h"
#include "net/NetworkInterfaces.h"

namespace {

// Checks how the desktop account is made: an address is picked from a list of interfaces, then
// hashed together with the machine id. Nic makes list entries in memory, so the choice can be
// tested without real hardware. The listing test writes a small folder tree, reads it with List
// and passes the result on to GetMacAddress, which ties the order of the list to the address
// chosen. The id tests use fixed inputs and files of their own, so the results do not depend on
// the machine they run on.
NetworkInterface Nic(std::string name, std::string address, bool loopback = false) {
    NetworkInterface nic;
    nic.name = nic.description = std::move(name);
    nic.address = std::move(address);
    nic.loopback = loopback;
    return nic;
}

}  // namespace

TEST(GetMacAddress, FirstNonEmptyAddressOrEn0WhicheverComesFirst) {
    // The list is walked in order. The first non-empty address wins, and an entry named en0 ends
    // the walk even if its address is empty. The result drops the colons and is in upper case:
    // "0a:1b:2c:3d:4e:5f" gives "0A1B2C3D4E5F".
    struct Case {
        const char* name;
        std::vector<NetworkInterface> list;
        std::string expected;
    } cases[] = {
        {"no interfaces", {}, ""},
        {"one without an address, then A", {Nic("tun0", ""), Nic("eth0", "0a:1b:2c:3d:4e:5f")}, "0A1B2C3D4E5F"},
        {"en0 after a non-empty address is never reached",
         {Nic("eth0", "aa:bb:cc:dd:ee:ff"), Nic("en0", "11:22:33:44:55:66")},
         "AABBCCDDEEFF"},
        {"en0 stops the walk, even without an address", {Nic("en0", ""), Nic("eth0", "aa:bb:cc:dd:ee:ff")}, ""},
        {"en0 first", {Nic("tun0", ""), Nic("en0", "11:22:33:44:55:66")}, "112233445566"},
        {"loopback and all-zero addresses count as empty",
         {Nic("lo", "00:00:00:00:00:00", true), Nic("dummy0", "00:00:00:00:00:00"), Nic("eth0", "02:42:ac:11:00:02")},
         "0242AC110002"},
        {"only empty ones", {Nic("lo", "00:00:00:00:00:00", true), Nic("tun0", "")}, ""},
        {"an address that is not hex bytes is empty",
         {Nic("odd", "zz:11"), Nic("eth0", "01:02:03:04:05:06")},
         "010203040506"},
    };
    for (const auto& c : cases) EXPECT_EQ(LoginServer::GetMacAddress(c.list), c.expected) << c.name;
}

TEST(NetworkInterfaces, ListsDevicesFirstThenVirtualOnesEachByName) {
    // The process id keeps parallel runs apart; the removal clears what an aborted run with the
    // same id may have left.
    auto root = std::filesystem::path(testing::TempDir()) / ("sysnet_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    auto add = [&](const std::string& name, const std::string& address, const std::string& type, bool device) {
        auto dir = root / name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "address") << address << "\n";
        std::ofstream(dir / "type") << type << "\n";
        std::ofstream(dir / "flags") << (type == "772" ? "0x9" : "0x1003") << "\n";
        // The "device" folder is what sets eth0 and wlan0 apart from docker0, which is expected
        // below as not physical.
        if (device) std::filesystem::create_directories(dir / "device");
    };
    // Added in the reverse of the expected order. Sorting by name alone would put docker0 first,
    // so the rule of devices before virtual ones is really tested.
    add("lo", "00:00:00:00:00:00", "772", false);
    add("docker0", "02:42:1f:00:00:01", "1", false);
    add("wlan0", "a4:00:00:00:00:02", "1", true);
    add("eth0", "a4:00:00:00:00:01", "1", true);

    auto list = NetworkInterfaces::List(root);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "eth0");
    EXPECT_EQ(list[1].name, "wlan0");
    EXPECT_EQ(list[2].name, "docker0");
    EXPECT_EQ(list[3].name, "lo");
    EXPECT_TRUE(list[3].loopback);
    EXPECT_FALSE(list[2].physical);
    EXPECT_EQ(list[0].description, "eth0");
    // The device's address wins over the virtual bridge made later.
    EXPECT_EQ(LoginServer::GetMacAddress(list), "A40000000001");

    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(NetworkInterfaces::List(root / "missing").empty());
    std::filesystem::remove_all(root);
}

TEST(DeviceId, AStableHashThatShowsNeitherInput) {
    const std::string id = NetworkInterfaces::DeviceId("4c4c4544004d3510804bb7c04f4e3332", "0A1B2C3D4E5F");
    EXPECT_EQ(id, NetworkInterfaces::DeviceId("4c4c4544004d3510804bb7c04f4e3332", "0A1B2C3D4E5F"));
    // 64 lower-case hex digits, so the id can stand in the login query without escaping.
    ASSERT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(id.find("0A1B2C3D4E5F"), std::string::npos);
    EXPECT_NE(id, NetworkInterfaces::DeviceId("another machine", "0A1B2C3D4E5F"));
    // Only the last byte differs, 5F against 60, and the id must still change.
    EXPECT_NE(id, NetworkInterfaces::DeviceId("4c4c4544004d3510804bb7c04f4e3332", "0A1B2C3D4E60"));
    EXPECT_NE(NetworkInterfaces::DeviceId("", "0A1B2C3D4E5F"), "");  // a machine without an id still has one
    // With neither input there is nothing to tell machines apart, so the result is empty and not
    // the hash of nothing.
    EXPECT_EQ(NetworkInterfaces::DeviceId("", ""), "");
}

TEST(DeviceId, TheMachineIdIsReadTrimmedWithItsFallback) {
    auto dir = std::filesystem::temp_directory_path() / ("bw-machine-id-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "machine-id") << "abc123\n";
    std::ofstream(dir / "dbus-id") << "def456\n";
    // The first file wins although the second is readable too, and the newline at its end is cut
    // off.
    EXPECT_EQ(NetworkInterfaces::MachineId(dir / "machine-id", dir / "dbus-id"), "abc123");
    EXPECT_EQ(NetworkInterfaces::MachineId(dir / "missing", dir / "dbus-id"), "def456");
    // With both files missing the id is empty; DeviceId then works from the address alone.
    EXPECT_EQ(NetworkInterfaces::MachineId(dir / "missing", dir / "missing-too"), "");
    std::filesystem::remove_all(dir);
}
