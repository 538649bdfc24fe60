// bladewave: the game.
#include <iostream>

#include "app/App.h"

// Arguments that do not parse end the run with code 2; otherwise RunApp's return is the exit code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    AppOptions options;
    std::string error;
    if (!ParseArgs(args, options, error)) {
        std::cerr << "bladewave: " << error << "\n" << Usage();
        return 2;
    }
    return RunApp(options);
}
