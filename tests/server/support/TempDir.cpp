/*
 * Creates a uniquely named folder and deletes it on destruction, ignoring removal errors because a
 * destructor must not throw.
 */
#include "TempDir.h"

#include <cstdlib>
#include <stdexcept>

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "bw-server-test.XXXXXX").string();
    // mkdtemp replaces the X's in place, so templ then holds the real path.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}
