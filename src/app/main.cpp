// The game's command line.
#include <iostream>
#include <string_view>

#include "data/TableCheck.h"

namespace {
int Usage() {
    std::cerr << "usage: bladewave --check-tables DIR\n";
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--check-tables") {
            if (i + 1 >= argc) return Usage();
            return TableCheck::Run(argv[i + 1], std::cout, std::cerr);
        }
    }
    return Usage();
}
