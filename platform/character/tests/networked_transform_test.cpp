/*
 * Puts two copies of one networked object in a single app and checks how the second follows the
 * first. A link component on the owner queues each sample and hands it to the mirror's copy once
 * the latency has passed, so sending, delay and playback share one clock. Some tests drive the
 * owner along a path with Run; others cut the link and feed samples straight to the mirror,
 * choosing their times and order.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <deque>

#include "platform/character/NetworkedTransform.h"
#include "platform/character/tests/KitTest.h"

namespace egress::character::testing {
namespace {

using ::testing::HasSubstr;

// Stands in for the network: the owner's samples reach the other copy latency seconds later.
class TestLink : public Component, public TransformLink {
 public:
  bool mine = false;
  double latency = 0.05;
  Ref<NetworkedTransform> peer;
  int sent = 0;

  bool IsMine() const override { return mine; }
  double SharedTime() const override { return app().Time().time; }
  void SendSample(const TransformSample& sample) override {
    ++sent;
    // Entries are keyed by arrival time. With a constant latency they arrive in sending order, so
    // Update needs to look only at the front.
    queue_.push_back({SharedTime() + latency, sample});
  }

 protected:
  void Update() override {
    while (!queue_.empty() && queue_.front().first <= SharedTime()) {
      // With no peer, as after Disconnect, a due sample is still popped and simply dropped.
      if (NetworkedTransform* copy = peer.Get()) copy->ReceiveSample(queue_.front().second);
      queue_.pop_front();
    }
  }

 private:
  std::deque<std::pair<double, TransformSample>> queue_;
};

class Networked : public KitTest {
 protected:
  GameObject* owner = nullptr;
  GameObject* mirror = nullptr;
  NetworkedTransform* follower = nullptr;
  TestLink* ownerLink = nullptr;

  void SetUp() override {
    KitTest::SetUp();
    const char* object = R"({"name": "Avatar", "components": [{"type": "NetworkedTransform",
        "sendRate": 10, "interpolationDelay": 0.2, "bufferSize": 20}]})";
    owner = Spawn(object, {}, "Owner");
    mirror = Spawn(object, {}, "Mirror");
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(mirror, nullptr);
    // The test of refused samples looks for 'Mirror' in the log text.
    mirror->set_name("Mirror");
    follower = mirror->GetComponent<NetworkedTransform>();
    ownerLink = owner->AddComponent<TestLink>();
    ownerLink->mine = true;
    ownerLink->peer = follower;
    mirror->AddComponent<TestLink>();
  }
  // The test hands samples to the copy itself.
  void Disconnect() { ownerLink->peer = nullptr; }
  float MirrorX() const { return mirror->transform().position().x; }
  // Frames of 1/60 s; the owner's x follows path(time) and the mirror's x is collected.
  std::vector<float> Run(double seconds, const std::function<float(double)>& path) {
    std::vector<float> seen;
    double end = app->Time().time + seconds;
    // The margin absorbs rounding in the summed time, so 0.5 s gives 30 frames and not 31.
    while (app->Time().time < end - 1e-9) {
      owner->transform().set_position({path(app->Time().time), 0, 0});
      app->Step(1.0 / 60);
      seen.push_back(MirrorX());
    }
    return seen;
  }
};

TEST_F(Networked, TheCopyFollowsSmoothlyAndReachesTheTarget) {
  double start = app->Time().time;
  auto path = [start](double t) { return static_cast<float>(std::min(10.0, (t - start) * 10)); };
  std::vector<float> seen = Run(0.5, path);
  // A delay of 0.2 s at 10 units per second is a lag of about 2 units, so 1 leaves room.
  EXPECT_LT(MirrorX(), owner->transform().position().x - 1) << "shown in the past";
  std::vector<float> rest = Run(1.5, path);
  seen.insert(seen.end(), rest.begin(), rest.end());
  for (size_t i = 1; i < seen.size(); ++i) {
    ASSERT_GE(seen[i], seen[i - 1]) << "never backwards, frame " << i;
    // The owner moves 10 / 60, about 0.167 units, a frame.
    ASSERT_LE(seen[i] - seen[i - 1], 0.2f) << "no jump, frame " << i;
    ASSERT_LE(seen[i], 10.0f);
  }
  EXPECT_FLOAT_EQ(MirrorX(), 10) << "ends where the owner stopped";
  EXPECT_NEAR(ownerLink->sent, 20, 2) << "10 samples a second";
}

TEST_F(Networked, TeleportSnapsTheCopyWithoutSmoothing) {
  Run(0.5, [](double) { return 0.0f; });
  owner->GetComponent<NetworkedTransform>()->Teleport({100, 0, 0});
  // Run sets the owner's position before every frame, so the path has to return the teleport
  // target or it would pull the owner back.
  std::vector<float> seen = Run(1, [](double) { return 100.0f; });
  for (float x : seen)
    EXPECT_TRUE(x == 0 || x == 100) << "between the two places: " << x;
  EXPECT_FLOAT_EQ(MirrorX(), 100);
  // seen[3] is read after four frames, about 0.067 s: enough for the 0.05 s latency, too little
  // for the 0.2 s delay on top.
  EXPECT_FLOAT_EQ(seen[3], 100) << "snaps as soon as the sample arrives, not after the delay";
}

TEST_F(Networked, ClearBufferForgetsTheSamplesReceived) {
  Disconnect();
  double now = app->Time().time;
  for (int i = 1; i <= 5; ++i)
    follower->ReceiveSample({now + 0.2 * i, {2.0f * i, 0, 0}, {}, false});
  EXPECT_EQ(follower->BufferedSamples(), 5u);
  follower->ClearBuffer();
  EXPECT_EQ(follower->BufferedSamples(), 0u);
  // Its time, now + 0.3, lies before the newest cleared sample at now + 1.0.
  follower->ReceiveSample({now + 0.3, {50, 0, 0}, {}, false});  // late, from before the clear
  EXPECT_EQ(follower->BufferedSamples(), 0u);
  // Two seconds run past the last cleared sample plus the delay, so one left behind would have
  // moved the mirror.
  app->RunFor(2, 1.0 / 60);
  EXPECT_FLOAT_EQ(MirrorX(), 0) << "stays where it was";

  now = app->Time().time;
  follower->ReceiveSample({now, {-3, 0, 0}, {}, false});
  app->RunFor(0.5, 1.0 / 60);
  EXPECT_FLOAT_EQ(MirrorX(), -3) << "newer samples are followed again";
}

TEST_F(Networked, SamplesOutOfOrderAreSortedAndBadOnesRefused) {
  Disconnect();
  double now = app->Time().time;
  // Each x is ten times the sample's time offset, so playback in time order can only rise from 0
  // to 2.
  follower->ReceiveSample({now + 0.2, {2, 0, 0}, {}, false});
  follower->ReceiveSample({now, {0, 0, 0}, {}, false});
  follower->ReceiveSample({now + 0.1, {1, 0, 0}, {}, false});
  follower->ReceiveSample({now + 0.15, {NAN, 0, 0}, {}, false});
  follower->ReceiveSample({now + 60, {500, 0, 0}, {}, false});
  EXPECT_EQ(follower->BufferedSamples(), 3u);
  EXPECT_THAT(LogText(),
              HasSubstr("networked transform of 'Mirror': refused a sample with a value"));
  EXPECT_THAT(LogText(), HasSubstr("s ahead of the shared clock"));
  std::vector<float> seen;
  for (int i = 0; i < 40; ++i) {
    app->Step(1.0 / 60);
    seen.push_back(MirrorX());
  }
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_GE(seen[i], seen[i - 1]) << "frame " << i;
  EXPECT_FLOAT_EQ(MirrorX(), 2);
}

TEST_F(Networked, ACopyThatBecomesTheOwnerLeadsInsteadOfFollowing) {
  Disconnect();
  double now = app->Time().time;
  // If it were still followed, this sample would be due after about 1.2 s, well inside the 2 s
  // run.
  follower->ReceiveSample({now + 1, {9, 0, 0}, {}, false});
  auto* mirrorLink = mirror->GetComponent<TestLink>();
  mirrorLink->mine = true;  // taken over, as a monster by a new master client
  app->RunFor(2, 1.0 / 60);
  EXPECT_FLOAT_EQ(MirrorX(), 0) << "the old owner's samples no longer move it";
  EXPECT_GT(mirrorLink->sent, 10);
}

}  // namespace
}  // namespace egress::character::testing
