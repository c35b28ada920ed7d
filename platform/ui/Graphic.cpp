/*
 * Defined here because the header only forward-declares UiRect.
 */
#include "platform/ui/Graphic.h"

#include "platform/ui/UiRect.h"

namespace egress::ui {

UiRect* Graphic::rect() const {
  return GetComponent<UiRect>();
}

}  // namespace egress::ui
