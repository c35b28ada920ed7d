// egress-server: serves rooms over UDP until SIGINT or SIGTERM. SIGUSR1 prints a status
// line (rooms, players, traffic) as JSON on standard output.
#include "apps/egress-server/ServerMain.h"

int main(int argc, char** argv) {
  return egress::server::ServerMain(argc, argv);
}
