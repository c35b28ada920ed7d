#pragma once

#include <optional>

namespace CLI {
class App;
}

namespace egress::cli {

// Exit status of a command line that is not understood.
inline constexpr int UsageError = 2;

// Parses a command line. Nothing when the program should go on; otherwise the status to
// exit with: 0 after --help or --version (printed on standard output), UsageError for a
// line that is not understood, its message (which names the flag or argument) on
// standard error.
std::optional<int> Parse(CLI::App& cli, int argc, char** argv);

}  // namespace egress::cli
