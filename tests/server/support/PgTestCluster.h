#pragma once
#include <optional>
#include <string>

// The PostgreSQL server of the tests. Under CTest a fixture starts one
// cluster for the whole run (BW_TEST_PG_DIR names its state folder); a test
// binary run by hand starts its own with the same script and stops it at exit.
class PgTestCluster {
public:
    // The URL of a new, empty database of its own; nothing when PostgreSQL
    // is not installed, with the reason in `why`.
    static std::optional<std::string> NewDatabase(std::string& why);
};
