#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace server {

// The operator's commands on the account database, as bladewave-admin runs
// them (see its usage). Writes what it did or found to `out` and why it
// failed to `err`; returns the exit code (0 done, 1 failed, 2 bad command).
int RunAdmin(const std::string& db_url, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const kAdminUsage;

}  // namespace server
