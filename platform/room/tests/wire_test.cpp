/*
 * Exercises the message codec from both sides: what Encode writes must come back from Decode with
 * the same types and contents, and damaged or out-of-range bytes must be refused with an error
 * that names the field. Round trips go through one helper template. The refusal cases sit in a
 * table whose bytes come either from Encode, given bad contents, or from a raw MessagePack packer
 * where Encode could not produce the shape.
 */
#include "platform/room/Wire.h"

#include <gtest/gtest.h>

namespace egress::room {
namespace {

// Encodes and decodes one message and checks that the same message type came back. The checks are
// non-fatal because a function that returns a value cannot use ASSERT; on a mismatch the caller
// gets a default M, so its own checks run on a valid object instead of a null pointer.
template <class M>
M RoundTrip(const M& m) {
  Decoded d = Decode(Encode(m));
  EXPECT_TRUE(d.ok()) << d.error;
  const M* out = std::get_if<M>(&d.message);
  EXPECT_NE(out, nullptr);
  return out ? *out : M{};
}

// The value kinds stay apart across the wire: int32 is not int64 or byte, float is not
// double, Vector3 and int arrays are not plain arrays.
TEST(Wire, ValueKindsSurviveTheWire) {
  // The pairs matter more than the single values: 3 as int64 and 3.0f would both fit a smaller or
  // simpler encoding, and 0.1f and 0.1 differ only in precision. The 32-bit limits and negative
  // numbers cover sign and width, and the nested array ends in an empty one.
  const Value::Array values = {Value(),
                               Value(false),
                               Value(uint8_t(200)),
                               Value(int32_t(-7)),
                               Value(int32_t(INT32_MAX)),
                               Value(int64_t(-1) << 50),
                               Value(int64_t(3)),
                               Value(0.1f),
                               Value(0.1),
                               Value(3.0f),
                               Value(2.0),
                               Value("Level!"),
                               Value(Vector3(1.5f, -2, 3)),
                               Value(Quaternion(0.1f, 0.2f, 0.3f, 0.9f)),
                               Value(Value::Array{Value(1), Value("a"), Value(Value::Array{})}),
                               Value(Value::IntArray{1, -2, INT32_MIN})};
  EventReceived m;
  m.code = 11;
  m.payload = Value(values);
  m.sender = 3;
  EventReceived out = RoundTrip(m);
  // Fatal, because the loop below indexes the decoded array by the sent array's size.
  ASSERT_EQ(out.payload.AsArray().size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(Describe(values[i]));
    EXPECT_EQ(out.payload.AsArray()[i].Type(), values[i].Type());
    EXPECT_EQ(out.payload.AsArray()[i], values[i]);
  }
}

// Fills a message with records inside lists inside the message. One actor has properties and is
// active while the other has none and is inactive, so a field shifted between neighbouring records
// would show up.
TEST(Wire, NestedRecordsRoundTrip) {
  RoomJoined m;
  m.name = "room";
  m.options.maxPlayers = 4;
  m.options.playerTtlMs = 120000;
  m.options.customProperties = {{"Scene", Value(5)}};
  m.options.lobbyProperties = {"Scene"};
  m.actors.push_back({1, "ann", "u1", {{"Skin", Value(2)}}, false});
  m.actors.push_back({2, "bob", "u2", {}, true});
  m.localActor = 2;
  m.masterActor = 1;
  m.level = "Level0";
  m.objects.push_back(
      {1001, "Kitty", {1, 2, 3}, {}, {Value(7)}, 0, 1, true, OwnershipMode::Takeover});
  m.bufferedCalls.push_back({5, "StartGame", {}, 1, 12.5});
  m.destroyedSceneViews = {7, 8};
  RoomJoined out = RoundTrip(m);
  EXPECT_EQ(out.options.customProperties, m.options.customProperties);
  ASSERT_EQ(out.actors.size(), 2u);
  EXPECT_TRUE(out.actors[1].isInactive);
  EXPECT_EQ(out.actors[0].properties, m.actors[0].properties);
  ASSERT_EQ(out.objects.size(), 1u);
  EXPECT_EQ(out.objects[0].templateName, "Kitty");
  EXPECT_EQ(out.objects[0].ownership, OwnershipMode::Takeover);
  ASSERT_EQ(out.bufferedCalls.size(), 1u);
  EXPECT_EQ(out.bufferedCalls[0].method, "StartGame");
  EXPECT_EQ(out.destroyedSceneViews, m.destroyedSceneViews);
}

// Builds raw MessagePack bytes by hand, for shapes that Encode does not write, such as a wrong
// field count or a wrong kind in a field. The caller is responsible for packing as many elements
// as each array header announces.
Bytes Pack(const std::function<void(msgpack::packer<msgpack::sbuffer>&)>& write) {
  msgpack::sbuffer b;
  msgpack::packer<msgpack::sbuffer> pk(b);
  write(pk);
  return Bytes(b.data(), b.data() + b.size());
}

// Malformed input is refused with a text naming what is wrong.
TEST(Wire, MalformedInputNamesTheFault) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* expected;
  };
  // One well-formed message serves as the base for two faults: one byte less leaves the last
  // element incomplete, one byte more leaves data behind a complete message.
  Bytes valid = Encode(SendRpc{5, "RPC_OpenDoor", RpcTarget::ToAll, 0, {}});
  Bytes truncated(valid.begin(), valid.end() - 1);
  Bytes trailing = valid;
  trailing.push_back(0);
  // The byte 0xC0 never occurs in valid UTF-8, so this string is refused although its first three
  // letters are plain ASCII.
  const std::string bad = "Bob\xc0\xaf";  // strings must be UTF-8, wherever they stand
  RoomOptions listed;
  listed.lobbyProperties = {bad};
  // `expected` is a part of the error text, not the whole of it. The cases built with Encode rely
  // on it writing bad contents unchecked, so that the refusal comes from Decode.
  std::vector<Case> cases = {
      {"empty", {}, "empty"},
      {"truncated", truncated, "not MessagePack"},
      {"trailing", trailing, "after the message"},
      {"not an array", Pack([](auto& p) { p.pack(5); }), "not an array"},
      {"unknown id", Pack([](auto& p) { p.pack_array(1), p.pack(200); }), "unknown message id"},
      {"missing field", Pack([](auto& p) { p.pack_array(2), p.pack(13), p.pack(5); }),
       "'SendRpc.method' is missing"},
      {"view id out of range", Pack([](auto& p) {
         // The array holds the message id 13 and then the five fields of SendRpc in order: view
         // id, method, target, an integer and the argument list. Just the view id is wrong here;
         // the next two cases reuse the layout and spoil the target and the method.
         p.pack_array(6), p.pack(13), p.pack(0), p.pack("m"), p.pack(0), p.pack(0), p.pack_array(0);
       }),
       "'SendRpc.viewId' = 0 is outside"},
      {"bad enum", Pack([](auto& p) {
         p.pack_array(6), p.pack(13), p.pack(5), p.pack("m"), p.pack(9), p.pack(0), p.pack_array(0);
       }),
       "'SendRpc.target' = 9"},
      {"wrong kind", Pack([](auto& p) {
         p.pack_array(6), p.pack(13), p.pack(5), p.pack(3), p.pack(0), p.pack(0), p.pack_array(0);
       }),
       "'SendRpc.method' is not a string"},
      {"extra field", Pack([](auto& p) { p.pack_array(3), p.pack(16), p.pack(1), p.pack(2); }),
       "extra fields"},
      {"bad extension length", Pack([](auto& p) {
         // The extension header and body agree on 3 bytes, so this is valid MessagePack; the
         // refusal comes from the length expected for extension type 3.
         p.pack_array(4), p.pack(75), p.pack(1);
         p.pack_ext(3, 3), p.pack_ext_body("abc", 3);
         p.pack(1);
       }),
       "wrong length"},
      {"64-bit plain integer value", Pack([](auto& p) {
         // A plain integer stands for an int32, so 1 << 40 is refused instead of being cut down or
         // turned into an int64.
         p.pack_array(4), p.pack(75), p.pack(1), p.pack(int64_t(1) << 40), p.pack(1);
       }),
       "32-bit range"},
      {"deep nesting", Pack([](auto& p) {
         // Forty one-element arrays, each inside the one before, with the nil at the core. The
         // bytes are well formed, and the depth alone gets them refused.
         p.pack_array(4), p.pack(75), p.pack(1);
         for (int i = 0; i < 40; ++i)
           p.pack_array(1);
         p.pack_nil();
         p.pack(1);
       }),
       "MessagePack"},
      {"nick name", Encode(Hello{ProtocolVersion, "egress", "1", "eu", bad, ""}),
       "'Hello.nickName' is not valid UTF-8"},
      {"room name", Encode(JoinOrCreateRoom{bad, {}}), "'JoinOrCreateRoom.name' is not valid"},
      {"property key", Encode(SetProperties{0, {{bad, Value(1)}}, {}}),
       "'SetProperties.properties' has a key that is not valid UTF-8"},
      {"property value", Encode(SetProperties{0, {{"Skin", Value(bad)}}, {}}),
       "key 'Skin' is a string that is not valid UTF-8"},
      {"nested argument",
       Encode(SendRpc{5, "SendMessage", RpcTarget::ToAll, 0, {Value(Value::Array{Value(bad)})}}),
       "'SendRpc.args' is a string that is not valid UTF-8"},
      {"lobby list", Encode(CreateRoom{"r", listed}), "not valid UTF-8"},
      {"relayed to a client", Encode(PropertiesChanged{1, {{"VoiceID", Value(bad)}}, 1}),
       "not valid UTF-8"},
      {"redirect for a server's message", Encode(Redirect{"10.0.0.1:5055", 64, "r"}),
       "'Redirect.requested' = 64 is outside 1..63"},
      {"redirect address", Encode(Redirect{bad, 8, "r"}), "'Redirect.address' is not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Decoded d = Decode(c.bytes);
    EXPECT_FALSE(d.ok());
    EXPECT_NE(d.error.find(c.expected), std::string::npos) << d.error;
    // After a refusal the message must not look like a real one, so its id reads 0.
    EXPECT_EQ(IdOf(d.message), 0);
  }
  // The counterpart to the bad strings: a two-byte UTF-8 letter must pass, so the check cannot
  // simply refuse everything outside ASCII.
  EXPECT_TRUE(Decode(Encode(Hello{ProtocolVersion, "egress", "1", "eu", "Zo\xc3\xab", ""})).ok());
}

}  // namespace
}  // namespace egress::room
