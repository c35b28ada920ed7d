#pragma once

namespace egress::server {

// The room server's program: parses the command line (argv[0] names the program in
// messages), then serves rooms over UDP until SIGINT or SIGTERM; SIGUSR1 prints a status
// line. Returns the exit status: 0 after a clean stop or --help, 2 for a bad command
// line, 1 when it cannot listen.
int ServerMain(int argc, char** argv);

}  // namespace egress::server
