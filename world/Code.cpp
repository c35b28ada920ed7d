/*
 * Waits for a connected room and a short delay, then reveals one character of the level's pass
 * code on its display.
 */
#include "world/Code.h"

#include "platform/engine/App.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Text.h"
#include "world/PassCodeHandler.h"

namespace egress::world {

std::string Code::GetCode() const {
  return PassCodeHandler::LevelCode(app());
}

void Code::Start() {
  StartRoutine(ShowDigit());
}

Routine Code::ShowDigit() {
  auto& service = room::RoomService::Of(app());
  co_await WaitUntil([&service] { return service.InRoom() && service.IsConnected(); });
  co_await WaitSeconds(ShowAfterSeconds);
  // None has the value 3, which would be a valid position in a four-digit code, so it is ruled out
  // before the cast.
  if (index == CodeIndex::None) co_return;
  std::string code = GetCode();
  auto position = static_cast<size_t>(index);
  // Index Two needs at least three characters: "482" shows 2, "48" leaves the canvas as it was.
  if (position >= code.size()) co_return;
  if (_canvas) _canvas->SetActive(true);
  if (_textGUI) _textGUI->text = std::string(1, code[position]);
}

EGRESS_REGISTER_COMPONENT(Code) {
  fields.Field("_textGUI", &Code::_textGUI)
      .Field("_canvas", &Code::_canvas)
      .Field("index", &Code::index);
}

}  // namespace egress::world
