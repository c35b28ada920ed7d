#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/room/Wire.h"

namespace egress::room::fuzzing {

// The server fuzzer's input: records of [op][length, 2 bytes big-endian][bytes].
// op & 3 picks one of four links; op >> 2 is the action.
enum class ScriptAction : uint8_t { Connect, Disconnect, Reliable, Sequenced, Wait };

inline void AddRecord(std::vector<uint8_t>& script, ScriptAction action, int link,
                      const std::vector<uint8_t>& bytes) {
  script.push_back(static_cast<uint8_t>((static_cast<uint8_t>(action) << 2) | (link & 3)));
  script.push_back(static_cast<uint8_t>(bytes.size() >> 8));
  script.push_back(static_cast<uint8_t>(bytes.size() & 0xff));
  script.insert(script.end(), bytes.begin(), bytes.end());
}

template <class M>
void AddMessage(std::vector<uint8_t>& script, int link, const M& message) {
  AddRecord(script, ScriptAction::Reliable, link, Encode(message));
}

}  // namespace egress::room::fuzzing
