#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace egress {

// Starts a program with these arguments (argv[0] is the program, looked up on PATH) and
// does not wait for it: the program runs detached, with its input and output on
// /dev/null. No shell is involved, so no argument is ever read as a command. False (and
// `error` set) when the program could not be started.
bool LaunchDetached(const std::vector<std::string>& argv, std::string* error = nullptr);

// An http or https address made only of the characters an address may hold, with a host
// and at most 2048 characters: the only kind of address handed to the desktop's opener.
bool IsWebUrl(std::string_view url);

}  // namespace egress
