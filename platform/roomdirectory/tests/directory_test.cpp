// The directory over a store in memory: records, their checks, time-to-lives, claims.
#include <gtest/gtest.h>

#include "platform/roomdirectory/Directory.h"
#include "platform/roomdirectory/MemoryStore.h"

namespace egress::roomdirectory {
namespace {

// Time is set by hand: the store asks the lambda for `now`, in seconds, so a test ends a
// time-to-live by assigning to it. The member order matters, as the directory is built on the
// store.
class DirectoryTest : public ::testing::Test {
 protected:
  double now = 0;
  MemoryStore store{[this] { return now; }};
  Directory directory{store};

  static NodeRecord Node(const std::string& id) {
    return NodeRecord{id, "10.0.0.1:5055", {"eu"}, 3, 4, 1, 100};
  }
  // Only Scene is lobby-listed, so `secret` must not reach a listing. Three players on three
  // places make players = 4 enough to break that rule in the faults test.
  static NodeRooms Rooms() {
    room::RoomOptions options;
    options.maxPlayers = 4;
    options.customProperties = {{"Scene", room::Value(int32_t{2})}, {"secret", room::Value("x")}};
    options.lobbyProperties = {"Scene"};
    return NodeRooms{{ListingOf("eu", "r1", options, 3, 3)}};
  }
  DirectoryView Read() {
    DirectoryView view;
    std::string error;
    EXPECT_TRUE(directory.Read(view, error)) << error;
    return view;
  }
  void Publish(const NodeRecord& node, const NodeRooms& rooms, int32_t ttlMs = 1000) {
    std::string error;
    EXPECT_TRUE(directory.Publish(node, rooms, ttlMs, error)) << error;
  }
};

TEST_F(DirectoryTest, APublishedNodeListsItsRoomsWithTheLobbyPropertiesOnly) {
  Publish(Node("node-a"), Rooms());
  DirectoryView view = Read();
  ASSERT_EQ(view.nodes.size(), 1u);
  EXPECT_EQ(view.nodes[0].node.address, "10.0.0.1:5055");
  ASSERT_EQ(view.nodes[0].rooms.size(), 1u);
  const RoomListing& r = view.nodes[0].rooms[0];
  EXPECT_EQ(r.name, "r1");
  EXPECT_EQ(r.places, 3);
  EXPECT_EQ(room::GetInt(r.options.customProperties, "Scene"), 2);
  EXPECT_FALSE(r.options.customProperties.count("secret"));
}

TEST_F(DirectoryTest, ANodeIsGoneWhenItsTimeToLiveEndsAndAtOnceWhenItWithdraws) {
  Publish(Node("node-a"), Rooms(), 1000);
  Publish(Node("node-b"), Rooms(), 1000);
  // Both records were published at 0 for 1000 ms and so end at 1.0. Publishing node-b again at 0.9
  // moves its end to 1.9, so at 1.1 node-a alone has run out.
  now = 0.9;
  EXPECT_EQ(Read().nodes.size(), 2u);
  Publish(Node("node-b"), Rooms(), 1000);  // node-b's heartbeat; node-a has stopped
  now = 1.1;
  DirectoryView view = Read();
  ASSERT_EQ(view.nodes.size(), 1u);
  EXPECT_EQ(view.nodes[0].node.id, "node-b");
  std::vector<std::string> members;
  std::string error;
  // The node count cannot tell whether the expired id is still in the set, so the set is read from
  // the store itself.
  ASSERT_TRUE(store.Members("egress:nodes", members, error));
  EXPECT_EQ(members, std::vector<std::string>{"node-b"});  // the dead one left the set

  // At 1.1 node-b's record still has 0.8 s to run, so only the withdrawal can empty the view.
  ASSERT_TRUE(directory.Withdraw("node-b", error));
  EXPECT_TRUE(Read().nodes.empty());
}

// What is read from the store is checked like a peer's message: a record that does not
// decode, or does not hold together, is left out and named; the others stay.
TEST_F(DirectoryTest, FaultyRecordsAreLeftOutAndNamed) {
  NodeRooms tooMany = Rooms();
  tooMany.rooms[0].players = 4;  // more players than places
  NodeRooms elsewhere = Rooms();
  elsewhere.rooms[0].region = "us";
  NodeRecord spaced = Node("node-c");
  spaced.address = "10.0.0.1:5055\nPING";
  NodeRecord misnamed = Node("node-x");
  // `id` is what the bytes are stored under, which may differ from the id inside the record, as
  // for node-d. `fault` is a part of the expected message.
  struct Case {
    std::string id;
    room::Bytes node, rooms;
    std::string fault;
  } cases[] = {
      {"node-a", {0xc1}, EncodeRooms(Rooms()), "node node-a: not MessagePack"},
      {"node-b", EncodeNode(Node("node-b")), EncodeRooms(tooMany),
       "rooms of node node-b: room r1 holds more players than places"},
      {"node-c", EncodeNode(spaced), EncodeRooms(Rooms()), "node node-c: its address is malformed"},
      {"node-d", EncodeNode(misnamed), EncodeRooms(Rooms()),
       "node node-d: the record names node 'node-x'"},
      {"node-e", EncodeNode(Node("node-e")), EncodeRooms(elsewhere),
       "rooms of node node-e: room r1 is in region 'us', which the node does not serve"},
      {"node f", EncodeNode(Node("node f")), EncodeRooms(Rooms()), "node 'node f': not a node id"},
      {"node-g", {0x93, 0x01, 0x02, 0x03}, EncodeRooms(Rooms()), "node.id"},
  };
  std::string error;
  for (const auto& c : cases) {
    // The bytes go straight into the store, since Directory::Publish takes whole records and could
    // not write a lone 0xc1 byte. The store.Publish call carries no records and just enters the id
    // in the set.
    store.Put("egress:node:" + c.id, c.node, 1000);
    store.Put("egress:rooms:" + c.id, c.rooms, 1000);
    ASSERT_TRUE(store.Publish({}, 1000, "egress:nodes", c.id, error));
  }
  Publish(Node("node-ok"), Rooms());
  DirectoryView view = Read();
  ASSERT_EQ(view.nodes.size(), 1u);
  EXPECT_EQ(view.nodes[0].node.id, "node-ok");
  for (const auto& c : cases) {
    bool named = std::any_of(view.faults.begin(), view.faults.end(), [&](const std::string& f) {
      return f.find(c.fault) != std::string::npos;
    });
    EXPECT_TRUE(named) << "no fault names: " << c.fault;
  }
  // One fault for each of the seven cases: no bad record is reported twice, and node-ok adds none.
  EXPECT_EQ(view.faults.size(), std::size(cases));
}

TEST_F(DirectoryTest, TheFirstClaimOnARoomNameHoldsUntilItExpires) {
  std::string holder, error;
  // True means that the store answered, not that the caller won: node-b's claim below succeeds too
  // and yields node-a, so a caller must compare `holder` with its own id.
  ASSERT_TRUE(directory.Claim("eu", "vault", "node-a", 1000, holder, error));
  EXPECT_EQ(holder, "node-a");
  ASSERT_TRUE(directory.Claim("eu", "vault", "node-b", 1000, holder, error));
  EXPECT_EQ(holder, "node-a");
  ASSERT_TRUE(directory.Claim("us", "vault", "node-b", 1000, holder, error));
  EXPECT_EQ(holder, "node-b");  // another region, another room
  now = 1.5;
  ASSERT_TRUE(directory.Claim("eu", "vault", "node-b", 1000, holder, error));
  EXPECT_EQ(holder, "node-b");
}

TEST_F(DirectoryTest, AStoreThatIsDownFailsEveryCallWithAReason) {
  store.SetDown(true);
  DirectoryView view;
  std::string error;
  // An outage is a failed call, so a caller can tell it from a directory with no nodes.
  EXPECT_FALSE(directory.Read(view, error));
  EXPECT_EQ(error, "the store is down");
  EXPECT_FALSE(directory.Publish(Node("node-a"), Rooms(), 1000, error));
}

}  // namespace
}  // namespace egress::roomdirectory
