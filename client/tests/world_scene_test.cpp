/*
 * Checks how WorldScene::Gather turns an App's objects and a camera into sorted lists of opaque
 * boxes, see-through boxes, outlines and lamps, and how it picks the lamp for the shadow map. Each
 * test places its objects through the fixture's helpers, gathers, then reads the lists by
 * position, since the instances carry no names. A test that changes an object gathers again before
 * it looks at the result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/WorldScene.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Outline.h"
#include "platform/render/Renderer.h"

namespace egress::client {
namespace {

// A camera at the origin looking along +z, and boxes and lamps placed around it.
class WorldGather : public ::testing::Test {
 protected:
  WorldGather() {
    app->log().StartCapture();
    GameObject* eye = app->CreateObject("MainCamera");
    eye->set_tag(Camera::MainCameraTag);
    camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 60;
    camera->screenSize = {1000, 500};
  }
  Renderer* Box(const std::string& name, Vector3 at, Color color = Color::White()) {
    GameObject* o = app->CreateObject(name);
    o->transform().set_position(at);
    auto* r = o->AddComponent<Renderer>();
    Material m;
    m.set_color(color);
    r->set_material(m);
    return r;
  }
  Light* Lamp(Vector3 at, float range, LightType type = LightType::Point) {
    GameObject* o = app->CreateObject("Lamp");
    o->transform().set_position(at);
    auto* l = o->AddComponent<Light>();
    l->range = range;
    l->type = type;
    return l;
  }
  void Gather() { scene.Gather(*app, camera, 2, 0); }
  // The boxes' centres (the translation column of their rows).
  static std::vector<Vector3> Centres(const std::vector<BoxInstance>& boxes) {
    std::vector<Vector3> out;
    for (const BoxInstance& b : boxes)
      out.push_back({b.row0[3], b.row1[3], b.row2[3]});
    return out;
  }
  // Members are built in this order and destroyed in reverse: the App takes its options from dir,
  // so dir has to exist before it and outlive it.
  egress::testing::TempDir dir;
  std::unique_ptr<App> app = std::make_unique<App>(egress::testing::TestOptions(dir));
  Camera* camera = nullptr;
  WorldScene scene;
};

TEST_F(WorldGather, DrawsWhatTheCameraSeesNearestFirst) {
  Box("far", {0, 0, 20});
  Box("near", {0, 0, 5});
  Box("behind", {0, 0, -5});
  Box("left of the view", {-30, 0, 5});
  Box("beyond the fog", {0, 0, 150});
  Box("hidden", {1, 0, 8})->set_enabled(false);
  Gather();
  // Six boxes less the disabled one. The count still includes the three that the view and the fog
  // then drop, which leaves two to draw.
  EXPECT_EQ(scene.stats().renderers, 5);
  // "far" was created first, so this order can only come from the distance.
  EXPECT_EQ(Centres(scene.opaque()), (std::vector<Vector3>{{0, 0, 5}, {0, 0, 20}}));
}

TEST_F(WorldGather, TurnsWithTheCameraAndBlendsSeeThroughBoxesLast) {
  camera->transform().set_rotation(Quaternion::Euler(0, 90, 0));  // looking along +x
  Box("ahead", {6, 0, 0});
  Box("was ahead", {0, 0, 6});
  Renderer* glass = Box("glass", {4, 0, 0});
  glass->material().SetFloat("_Transparency", 0.6f);
  Renderer* far = Box("far glass", {9, 0, 0});
  far->material().SetFloat("_Transparency", 0.6f);
  Gather();
  EXPECT_EQ(Centres(scene.opaque()), (std::vector<Vector3>{{6, 0, 0}}));
  // Blending needs the farther surface drawn first, so this list runs from 9 to 4, the reverse of
  // the opaque order.
  EXPECT_EQ(Centres(scene.transparent()), (std::vector<Vector3>{{9, 0, 0}, {4, 0, 0}}));
  // Opacity is one minus the transparency: 1 - 0.6 = 0.4.
  EXPECT_NEAR(scene.transparent()[0].color[3], 0.4f, 1e-6);
}

TEST_F(WorldGather, EachBoxGetsTheLampsThatReachIt) {
  Renderer* lit = Box("lit", {0, 0, 5});
  Box("dark", {0, 0, 30});
  Light* strong = Lamp({0, 1, 5}, 4);
  strong->intensity = 3;
  Lamp({0, 1, 7}, 4);
  // From z = -3 to the lit box at z = 5 is 8, within the range of 10.
  Lamp({0, 0, -3}, 10);  // behind, but its light reaches what is in view
  Lamp({0, 0, -40}, 5)->set_enabled(false);
  Lamp({50, 0, 5}, 5);  // out of view and out of reach
  Gather();
  // Five lamps less the disabled one; the lamp at x = 50 is counted here but missing from the
  // three gathered below.
  EXPECT_EQ(scene.stats().lights, 4);
  ASSERT_EQ(scene.lights().size(), 3u);
  EXPECT_EQ(scene.lights()[0].position, (Vector3{0, 0, -3})) << "nearest the eye first";
  const BoxInstance& near = scene.opaque()[0];
  const BoxInstance& far = scene.opaque()[1];
  // Proves that the first opaque box is the lit one before its lamp slots are read.
  ASSERT_EQ(near.row2[3], 5);
  auto index = [&](Vector3 at) {
    for (size_t i = 0; i < scene.lights().size(); ++i)
      if (scene.lights()[i].position == at) return static_cast<float>(i);
    // -2 is neither an index nor the -1 of an empty slot, so a lamp that was not gathered cannot
    // pass for either.
    return -2.0f;
  };
  EXPECT_EQ(near.lights[0], index({0, 1, 5})) << "the strongest first";
  EXPECT_EQ(near.lights[1], index({0, 1, 7}));
  EXPECT_EQ(near.lights[2], index({0, 0, -3}));
  EXPECT_EQ(near.lights[3], -1);
  EXPECT_EQ(far.lights[0], -1) << "no lamp reaches 30 m out";
  (void)lit;
}

TEST_F(WorldGather, SpotLightsKeepTheirConeAndOutlinesGrowTheBox) {
  Light* spot = Lamp({0, 0, 0}, 18, LightType::Spot);
  spot->spotAngle = 60;
  Renderer* item = Box("item", {0, 0, 3});
  auto* outline = item->gameObject().AddComponent<Outline>();
  outline->outlineColor = {1, 0.84f, 0, 1};
  Gather();
  ASSERT_EQ(scene.lights().size(), 1u);
  // spotAngle is the full angle of the cone, so 60 gives a half angle of 30 and a cosine of about
  // 0.866.
  EXPECT_NEAR(scene.lights()[0].cosOuter, std::cos(30 * 3.14159265f / 180), 1e-5);
  // A larger cosine means a smaller angle: the inner cone lies inside the outer one.
  EXPECT_GT(scene.lights()[0].cosInner, scene.lights()[0].cosOuter);
  EXPECT_NEAR(scene.lights()[0].direction.z, 1, 1e-6);
  EXPECT_TRUE(scene.outlines().empty()) << "only while highlighted";
  outline->SetHighlighted(true);
  Gather();
  ASSERT_EQ(scene.outlines().size(), 1u);
  // row0[0] is the box's scale along x, 1 for the plain box; the outline adds less than a tenth.
  EXPECT_GT(scene.outlines()[0].row0[0], 1.0f);
  EXPECT_LT(scene.outlines()[0].row0[0], 1.1f);
  EXPECT_EQ(scene.outlines()[0].color[1], 0.84f);
}

TEST_F(WorldGather, TheNearestSpotLightThatCastsShadowsGetsTheShadowMap) {
  Box("wall", {0, 0, 8});
  Lamp({0, 0, 1}, 10);  // a point light: no shadow map
  Light* plain = Lamp({0, 0, 0.5f}, 10, LightType::Spot);
  Gather();
  EXPECT_EQ(scene.shadowLight(), -1) << "no lamp casts shadows";
  plain->shadows = true;
  Light* far = Lamp({1, 0, 3}, 10, LightType::Spot);
  far->shadows = true;
  Gather();
  // Has to stop the test on -1, which the cast below would turn into a huge index.
  ASSERT_GE(scene.shadowLight(), 0);
  const LightInstance& chosen = scene.lights()[static_cast<size_t>(scene.shadowLight())];
  EXPECT_EQ(chosen.position, Vector3(0, 0, 0.5f)) << "the nearest of the two";
  // The lamp's view: its axis in the middle, nearer things at smaller depths, the edge of
  // its 30 degree cone inside, a point 40 degrees off the axis outside.
  const Mat4& m = scene.shadowViewProjection();
  // The lamp sits at z = 0.5, so these points are 4 and 8 along its axis, both inside its range of
  // 10.
  const Vector3 ahead = Project(m, {0, 0, 4.5f}), further = Project(m, {0, 0, 8.5f});
  EXPECT_NEAR(ahead.x, 0, 1e-5f);
  EXPECT_NEAR(ahead.y, 0, 1e-5f);
  EXPECT_LT(ahead.z, further.z);
  EXPECT_LT(further.z, 1.0f) << "within the lamp's range";
  // Sideways offsets at distance 4 from the lamp: about 1.07 for 15 degrees, half the cone, and
  // about 3.36 for 40 degrees.
  const float edge = std::tan(15 * 3.14159265f / 180) * 4,
              off = std::tan(40 * 3.14159265f / 180) * 4;
  for (Vector3 p : {Vector3{edge, 0, 4.5f}, Vector3{-edge, 0, 4.5f}, Vector3{0, edge, 4.5f}}) {
    const Vector3 q = Project(m, p);
    EXPECT_LT(std::max(std::abs(q.x), std::abs(q.y)), 1.0f) << p.x << " " << p.y;
  }
  const Vector3 outside = Project(m, {off, 0, 4.5f});
  EXPECT_GT(std::abs(outside.x), 1.0f);
  // z = 11 is 10.5 from the lamp, just past its range of 10.
  EXPECT_GT(Project(m, {0, 0, 11}).z, 1.0f) << "beyond its range";
}

TEST_F(WorldGather, NoCameraDrawsNothing) {
  Box("box", {0, 0, 5});
  scene.Gather(*app, nullptr, 2, 0);
  EXPECT_FALSE(scene.hasCamera());
  EXPECT_TRUE(scene.opaque().empty());
}

}  // namespace
}  // namespace egress::client
