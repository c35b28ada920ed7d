/*
 * Turns the outcome of a CLI11 parse into a value: help and version requests arrive as exceptions
 * too, but with a success code.
 */
#include "apps/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace egress::cli {

std::optional<int> Parse(CLI::App& cli, int argc, char** argv) {
  try {
    cli.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    int status = cli.exit(e, std::cout, std::cerr);
    return status == static_cast<int>(CLI::ExitCodes::Success) ? 0 : UsageError;
  }
}

}  // namespace egress::cli
