#pragma once

#include <memory>
#include <string>

#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace egress::ui::testing {

// A device with a screen of 1000 x 500 pixels and helpers that build UI objects in code.
class UiFixture : public ::testing::Test {
 protected:
  egress::testing::TempDir dir;
  std::unique_ptr<App> app = std::make_unique<App>(egress::testing::TestOptions(dir));
  UiSystem& ui = app->Service<UiSystem>();

  UiFixture() {
    app->log().StartCapture();
    ui.SetScreenSize({1000, 500});
  }

  GameObject* Object(const std::string& name, GameObject* parent = nullptr) {
    GameObject* o = app->CreateObject(name);
    if (parent) o->transform().SetParent(&parent->transform(), false);
    return o;
  }
  GameObject* CanvasObject(const std::string& name, int sortingOrder = 0) {
    GameObject* o = Object(name);
    o->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return o;
  }
  // An object with a rectangle at a fixed place: lower left corner and size in canvas
  // units of a parent that fills the canvas.
  UiRect* Placed(GameObject* o, Vector2 min, Vector2 size) {
    UiRect* r = o->AddComponent<UiRect>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->pivot = {0, 0};
    r->anchoredPosition = min;
    r->sizeDelta = size;
    return r;
  }
  template <class Control>
  Control* Widget(const std::string& name, GameObject* parent, Vector2 min, Vector2 size) {
    GameObject* o = Object(name, parent);
    Placed(o, min, size);
    o->AddComponent<Image>();
    return o->AddComponent<Control>();
  }
};

}  // namespace egress::ui::testing
