#pragma once

namespace egress::validate {

// The scene checker's program: FILE... are scene or template files, each checked the way
// loading it would, the build list (build_list.json: every scene once, each with its file)
// or the material table (materials.json: every material's fields); with --deep each level
// is also loaded with its nav mesh and checked for play. Every problem is printed (file,
// object, component, field). Returns 0 when every file is sound, 1 when any is not, 2 for
// a bad command line.
int ValidateMain(int argc, char** argv);

}  // namespace egress::validate
