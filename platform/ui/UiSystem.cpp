/*
 * Finds the graphic under a pointer and carries each press from down to up to the control that
 * took it. PointerDown climbs from the hit graphic to a handler and records a Press; moves and the
 * release look that record up by pointer id, so a drag stays with its control wherever the pointer
 * goes. Typed text takes a separate path to the focused field. Targets and focus are held as Refs
 * and tested for null before use.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/engine/App.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiRect.h"

namespace egress::ui {

namespace {

// Parents come before their children, which gives drawing order. An inactive object cuts off its
// whole subtree.
void CollectTargets(const GameObject& object, std::vector<Graphic*>& out) {
  if (!object.activeInHierarchy()) return;
  for (Graphic* g : object.GetComponents<Graphic>())
    if (g->raycastTarget && g->isActiveAndEnabled()) out.push_back(g);
  for (const GameObject* child : object.children())
    CollectTargets(*child, out);
}

}  // namespace

UiSystem::UiSystem(App& app) : app_(app) {}

void UiSystem::SetScreenSize(Vector2 pixels) {
  // A size such as (1280,0) is ignored as a whole and the previous one stays.
  if (pixels.x > 0 && pixels.y > 0) screenSize_ = pixels;
}

std::vector<Canvas*> UiSystem::ScreenCanvases() const {
  std::vector<Canvas*> canvases;
  for (Canvas* c : app_.FindObjectsOfType<Canvas>())
    if (c->isActiveAndEnabled() && c->IsScreenSpace() && c->IsRoot()) canvases.push_back(c);
  // Must be stable: canvases with equal sortingOrder keep the order in which they were found.
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  return canvases;
}

std::vector<Graphic*> UiSystem::RaycastTargets(const Canvas& canvas) {
  std::vector<Graphic*> out;
  CollectTargets(canvas.gameObject(), out);
  return out;
}

Graphic* UiSystem::Raycast(Vector2 screenPoint) const {
  std::vector<Canvas*> canvases = ScreenCanvases();
  // Both lists are read backwards, so the first match is the one drawn last.
  for (auto canvas = canvases.rbegin(); canvas != canvases.rend(); ++canvas) {
    std::vector<Graphic*> targets = RaycastTargets(**canvas);
    for (auto g = targets.rbegin(); g != targets.rend(); ++g)
      if (ScreenRectOf((*g)->gameObject()).Contains(screenPoint)) return *g;
  }
  return nullptr;
}

PointerHandler* UiSystem::HandlerOf(Component* component) {
  return dynamic_cast<PointerHandler*>(component);
}

Component* UiSystem::HandlerAbove(Graphic& graphic) {
  // A label inside a button thus presses the button. Disabled handlers are passed over and the
  // climb goes on, so an outer control may take the press.
  for (GameObject* o = &graphic.gameObject(); o; o = o->parent())
    for (const auto& c : o->Components())
      if (HandlerOf(c.get()) && c->isActiveAndEnabled()) return c.get();
  return nullptr;
}

UiSystem::Press* UiSystem::FindPress(int pointerId) {
  auto it = std::find_if(presses_.begin(), presses_.end(),
                         [&](const Press& p) { return p.pointerId == pointerId; });
  return it == presses_.end() ? nullptr : &*it;
}

Component* UiSystem::PressedBy(int pointerId) const {
  for (const Press& p : presses_)
    if (p.pointerId == pointerId) return p.target.Get();
  return nullptr;
}

PointerResult UiSystem::PointerDown(int pointerId, Vector2 screenPoint) {
  // Ending the old press first keeps at most one record per pointer id.
  if (FindPress(pointerId)) PointerUp(pointerId, screenPoint);  // a lost release
  App::Scope scope(app_);
  PointerResult result;
  Graphic* hit = Raycast(screenPoint);
  result.overUi = hit != nullptr;
  Component* handler = hit ? HandlerAbove(*hit) : nullptr;
  // A press anywhere but on the focused field, empty space included, takes the focus away before
  // the new handler is told.
  if (InputField* field = focused(); field && field != handler) field->DeactivateInputField();
  if (handler == nullptr) return result;
  result.handled = true;
  // Recorded before the callback, so PressedBy already answers inside OnPointerDown.
  presses_.push_back({pointerId, handler, screenPoint, screenPoint});
  // The callback may remove its own control; this reference keeps the component alive until it
  // returns.
  auto keepAlive = handler->shared_from_this();
  HandlerOf(handler)->OnPointerDown({pointerId, screenPoint, screenPoint, {}});
  return result;
}

void UiSystem::PointerMove(int pointerId, Vector2 screenPoint) {
  Press* press = FindPress(pointerId);
  if (press == nullptr) return;
  Component* target = press->target.Get();
  PointerEventData event{pointerId, screenPoint, press->pressPosition,
                         screenPoint - press->lastPosition};
  // Updated even if the target is gone or disabled, so each delta covers one move: (10,10),
  // (15,10), (18,10) gives (5,0), then (3,0). It also comes before OnDrag, which could change
  // presses_ and leave this pointer dangling.
  press->lastPosition = screenPoint;
  if (target == nullptr || !target->isActiveAndEnabled()) return;
  App::Scope scope(app_);
  auto keepAlive = target->shared_from_this();
  HandlerOf(target)->OnDrag(event);
}

void UiSystem::PointerUp(int pointerId, Vector2 screenPoint) {
  Press* press = FindPress(pointerId);
  if (press == nullptr) return;
  // Copied because the erase below invalidates the pointer. Erasing before the callbacks means
  // that a press begun inside them is not removed.
  Press ended = *press;
  std::erase_if(presses_, [&](const Press& p) { return p.pointerId == pointerId; });
  Component* target = ended.target.Get();
  if (target == nullptr) return;
  App::Scope scope(app_);
  auto keepAlive = target->shared_from_this();
  PointerEventData event{pointerId, screenPoint, ended.pressPosition,
                         screenPoint - ended.lastPosition};
  HandlerOf(target)->OnPointerUp(event);  // also to a control switched off meanwhile
  // Cast after OnPointerUp, so it sees what that callback changed. A click needs the release to
  // lead to the same handler, though not to the same graphic; a disabled control gets the release
  // but no click.
  Graphic* hit = Raycast(screenPoint);
  if (hit && HandlerAbove(*hit) == target) HandlerOf(target)->OnPointerClick(event);
}

void UiSystem::SetFocused(InputField* field) {
  // Only records the field; the one that had the focus is not told from here.
  focused_ = field;
}

bool UiSystem::TypeText(std::string_view utf8) {
  App::Scope scope(app_);
  InputField* field = focused();
  // False without a focused field, otherwise the field's own answer. Backspace and Submit work the
  // same way.
  return field && field->TypeText(utf8);
}

bool UiSystem::Backspace() {
  App::Scope scope(app_);
  InputField* field = focused();
  return field && field->Backspace();
}

bool UiSystem::Submit() {
  App::Scope scope(app_);
  InputField* field = focused();
  return field && field->Submit();
}

}  // namespace egress::ui
