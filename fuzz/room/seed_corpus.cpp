// Writes the seed corpora of the room fuzzers into the folder given: every message of
// the table once (wire), and scripts of peers that join, play and leave (server).
#include <fstream>
#include <iostream>

#include "fuzz/room/ServerScript.h"

using namespace egress::room;
using namespace egress::room::fuzzing;

namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends. An
// existing file of that name is replaced, but the folder has to be there already, since ofstream
// creates no folders.
void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Wire seeds and server scripts share these options, so the JoinRandomRoom messages that ask for
// Scene 5 name the value the rooms are created with. Scene is also listed in lobbyProperties,
// while PlayerSpeed is a room property only.
RoomOptions Options() {
  RoomOptions o;
  o.maxPlayers = 4;
  o.playerTtlMs = 2000;
  o.customProperties = {{"Scene", Value(5)}, {"PlayerSpeed", Value(1.5f)}};
  o.lobbyProperties = {"Scene"};
  return o;
}

ObjectInfo Object(int32_t viewId, bool room) {
  return {viewId, "Kitty", {1, 2, 3}, {}, {Value(1)}, 0, 0, room, OwnershipMode::Takeover};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: room-fuzz-seeds WIRE_DIR SERVER_DIR\n";
    return 2;
  }
  std::string wire = argv[1], server = argv[2];
  int n = 0;
  // Files are numbered in call order, m0, m1 and so on, so a seed added in the middle renames all
  // that follow it. The lambda is generic because each message is a type of its own.
  auto seed = [&](const auto& m) { Write(wire + "/m" + std::to_string(n++), Encode(m)); };
  seed(Hello{ProtocolVersion, "egress", "1", "eu", "ann", ""});
  seed(Ping{1.5});
  seed(CreateRoom{"r", Options()});
  seed(JoinRandomRoom{{{"Scene", Value(5)}}, 4});
  seed(SetProperties{
      0, {{"st", Value(3.5)}, {"k", Value(Value::IntArray{1, 2})}}, {{"st", Value()}}});
  seed(RaiseEvent{11,
                  Value(Value::Array{Value(1), Value("x"), Value(egress::Vector3(1, 2, 3))}),
                  EventReceivers::Actors,
                  {2, 3}});
  // 1 << 40 does not fit in 32 bits, so this argument exercises the 64-bit integer form.
  seed(SendRpc{5,
               "RPC_OpenDoor",
               RpcTarget::ToAllBuffered,
               0,
               {Value(int64_t(1) << 40), Value(uint8_t(3))}});
  seed(Instantiate{Object(1001, true), ""});
  seed(ViewSync{1001, {Value(egress::Quaternion(0, 0, 0, 1)), Value(2.0)}});
  RoomJoined joined;
  joined.name = "r";
  joined.options = Options();
  joined.actors.push_back({1, "ann", "u1", {{"Skin", Value(2)}}, false});
  joined.localActor = 1;
  joined.objects.push_back(Object(1001, true));
  joined.bufferedCalls.push_back({5, "StartGame", {}, 1, 2.0});
  seed(joined);
  seed(Disconnect{DisconnectCause::ServerTimeout, "silent"});
  seed(Redirect{"127.0.0.1:5061", static_cast<uint8_t>(MessageId::JoinRandomRoom), "r"});

  auto script = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    Write(server + "/" + name, bytes);
  };
  std::vector<uint8_t> s;
  // Links 0 to 2 connect, greet and then ask for room "r". The first request creates the room and
  // the later two find it there.
  for (int link = 0; link < 3; ++link) {
    AddRecord(s, ScriptAction::Connect, link, {});
    AddMessage(s, link, Hello{ProtocolVersion, "egress", "1", "eu", "p", ""});
    AddMessage(s, link, JoinOrCreateRoom{"r", Options()});
  }
  AddMessage(s, 0, SetProperties{0, {{"st", Value(3.5)}}, {}});
  AddMessage(s, 1, SetProperties{2, {{"Hiding", Value(true)}}, {}});
  AddMessage(s, 0, Instantiate{Object(1001, true), ""});
  AddMessage(s, 1, Instantiate{Object(2001, false), ""});
  AddMessage(s, 0, SendRpc{5, "StartGame", RpcTarget::ToAllBuffered, 0, {}});
  AddMessage(s, 1, SendRpc{2001, "RPC_Sync", RpcTarget::ToOthersBuffered, 0, {Value(1)}});
  AddMessage(s, 2, RequestOwnership{1001});
  AddMessage(s, 1, SetMasterClient{2, 1});
  AddMessage(s, 2, SetMasterClient{3, 1});
  AddMessage(s, 1, SetLevel{"Level0"});
  // AddMessage sends on the reliable channel, so a sequenced message has to be built with
  // AddRecord and Encode.
  AddRecord(s, ScriptAction::Sequenced, 2, Encode(ViewSync{1001, {Value(1)}}));
  AddMessage(s, 1, LeaveRoom{true});
  AddRecord(s, ScriptAction::Disconnect, 2, {});
  // The payload byte 30 moves the fuzzer's clock on by 30 * 0.1 = 3.0, after link 2 has dropped
  // and before link 3 connects.
  AddRecord(s, ScriptAction::Wait, 0, {30});
  AddRecord(s, ScriptAction::Connect, 3, {});
  AddMessage(s, 3, Hello{ProtocolVersion, "egress", "1", "eu", "late", ""});
  AddMessage(s, 3, JoinRandomRoom{{{"Scene", Value(5)}}, 0});
  AddMessage(s, 3, DestroyAll{});
  AddMessage(s, 0, Destroy{1001});
  AddMessage(s, 0, RemoveBufferedRpcs{5, ""});
  script("play", s);

  std::vector<uint8_t> t;
  AddRecord(t, ScriptAction::Connect, 0, {});
  AddMessage(t, 0, Hello{ProtocolVersion, "", "", "eu", "x", ""});
  AddMessage(t, 0, CreateRoom{"", Options()});
  // These bytes go in as they stand, without Encode, so the server's decoder meets a payload that
  // no message type produced.
  AddRecord(t, ScriptAction::Reliable, 0, {0x93, 0x0d, 0x05});
  AddMessage(t, 0, RejoinRoom{"r"});
  script("damaged", t);
  std::cout << "wrote " << n << " wire seeds and 2 server scripts\n";
  return 0;
}
