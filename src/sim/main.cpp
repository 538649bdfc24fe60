// bladewave-sim: headless battles with the autoplay bot, for balance and benchmarks.
#include <iostream>
#include <string>
#include <vector>

#include "sim/SimOptions.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    SimOptions options;
    std::string error;
    if (!ParseSimArgs(args, options, error)) {
        std::cerr << "bladewave-sim: " << error << "\n" << SimUsage();
        return 2;
    }
    return RunSim(options);
}
