// egress-validate FILE...: checks scene and template files; exits 1 on any problem.
#include "apps/egress-validate/ValidateMain.h"

int main(int argc, char** argv) {
  return egress::validate::ValidateMain(argc, argv);
}
