#pragma once

namespace egress {

// The scene checker's program: FILE... are scene or template files, each checked the way
// loading it would; every problem is printed (file, object, component, field). Returns 0
// when every file is sound, 1 when any is not, and CLI11's status for a bad command line.
int ValidateMain(int argc, char** argv);

}  // namespace egress
