/*
 * Gates periodic work on the current device's frame counter, and answers false outside any device.
 */
#include "core/Utils.h"

#include "platform/engine/App.h"

namespace egress::core {

bool Utils::RateLimiter(int frequency) {
  App* app = App::Current();
  if (app == nullptr || frequency <= 0) return false;
  return app->Time().frameCount % frequency == 0;
}

}  // namespace egress::core
