/*
 * Removes options from the stored argument list as it matches them. A command therefore takes each
 * option it knows first and calls positionals last, and any "--x" still left there is reported as
 * unknown. After an erase, the scan stays at the same index, so matches next to each other are all
 * removed.
 */
#include "cli/commands/CommandLine.h"

namespace cli {

std::optional<std::string> CommandLine::takeOption(std::string_view name) {
    std::optional<std::string> value;
    const std::string prefix = std::string(name) + "=";
    for (std::size_t i = 0; i < args_.size();) {
        const std::string& arg = args_[i];
        if (arg == name) {
            // A trailing "--name" with nothing after it is an error. In "--name --other",
            // "--other" is taken as the value.
            if (i + 1 >= args_.size())
                throw UsageError(std::string(name) + " needs a value");
            value = args_[i + 1];
            args_.erase(args_.begin() + i, args_.begin() + i + 2);
        } else if (arg.starts_with(prefix)) {
            value = arg.substr(prefix.size());
            args_.erase(args_.begin() + i);
        } else {
            ++i;
        }
    }
    return value;
}

bool CommandLine::takeFlag(std::string_view name) {
    bool found = false;
    for (std::size_t i = 0; i < args_.size();) {
        if (args_[i] == name) {
            found = true;
            args_.erase(args_.begin() + i);
        } else if (args_[i].starts_with(std::string(name) + "=")) {
            throw UsageError(std::string(name) + " takes no value");
        } else {
            ++i;
        }
    }
    return found;
}

std::vector<std::string> CommandLine::positionals(std::size_t min, std::size_t max) const {
    // A lone "--" is only two characters, so it passes here as a positional argument.
    for (const auto& arg : args_)
        if (arg.size() > 2 && arg.starts_with("--"))
            throw UsageError("unknown option " + arg);
    if (args_.size() < min)
        throw UsageError("missing argument");
    if (args_.size() > max)
        throw UsageError("unexpected argument " + args_[max]);
    return args_;
}

} // namespace cli
