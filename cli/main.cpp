// tralvine-plugin: the headless front end. The commands live in cli/commands/.
#include "cli/commands/Dispatch.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::RunTralvinePlugin(args, std::cout, std::cerr);
}
