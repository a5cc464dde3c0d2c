#pragma once
// Argument parsing shared by the commands: options ("--name VALUE", "--name=VALUE", flags)
// may stand anywhere; what remains are the positional arguments in order.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Exit status of a wrong command line (sysexits EX_USAGE).
inline constexpr int kExitUsage = 64;

// A wrong command line; the message is printed on stderr and the program exits with 64.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> args) : args_(std::move(args)) {}

    // Takes "--name VALUE" or "--name=VALUE" out of the arguments; the last one wins.
    // UsageError when the value is missing.
    std::optional<std::string> takeOption(std::string_view name);
    // Takes every "--name" out; true when there was one. UsageError for "--name=...".
    bool takeFlag(std::string_view name);

    // The arguments left. UsageError when one of them still looks like an option ("--x"),
    // or when there are fewer than `min` or more than `max`.
    std::vector<std::string> positionals(std::size_t min, std::size_t max) const;
    // The arguments left, unchecked (for commands with their own syntax).
    const std::vector<std::string>& rest() const { return args_; }

private:
    std::vector<std::string> args_;
};

} // namespace cli
