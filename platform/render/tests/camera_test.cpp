/*
 * Checks the camera's ray and projection maths against values worked out by hand, and the choice
 * of the main camera. Each test starts from a fresh app with one tagged camera at (1, 2, 3) facing
 * +x, an 800 x 400 screen and a 60 degree field of view, so expected directions are easy to
 * derive.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/tests/TestSupport.h"
#include "platform/render/Camera.h"

namespace egress::testing {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  CameraTest() : app(TestOptions(dir)) {
    GameObject* o = app.CreateObject("Main Camera");
    o->set_tag(Camera::MainCameraTag);
    o->transform().set_position({1, 2, 3});
    o->transform().set_rotation(Quaternion::Euler(0, 90, 0));  // looking along +x
    camera = o->AddComponent<Camera>();
    camera->screenSize = {800, 400};
    camera->fieldOfView = 60;
  }
  // Declared before `app`, whose options are built from it, and so also destroyed after it.
  TempDir dir;
  App app;
  Camera* camera;
};

TEST_F(CameraTest, TheMainCameraIsTheFirstEnabledOneTaggedSo) {
  GameObject* other = app.CreateObject("Other");
  other->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(app), camera);
  camera->set_enabled(false);
  EXPECT_EQ(Camera::Main(app), nullptr) << "an untagged camera is never the main one";
  camera->set_enabled(true);
  // The component is enabled again by now, so the inactive object alone rules it out.
  camera->gameObject().SetActive(false);
  EXPECT_EQ(Camera::Main(app), nullptr);
}

TEST_F(CameraTest, ATapRayComesFromTheMainCameraThroughTheScreenPoint) {
  Ray ray;
  ASSERT_TRUE(Camera::MainScreenPointToRay(app, {400, 200}, ray));
  EXPECT_LT(Vector3::Distance(ray.direction, {1, 0, 0}), 1e-5f) << "the centre of its 800 x 400";
  // Pixel (800, 200) divided by 800 x 400 is viewport (1, 0.5), the middle of the right edge.
  ASSERT_TRUE(Camera::MainScreenPointToRay(app, {800, 200}, ray));
  EXPECT_LT(Vector3::Distance(ray.direction, camera->ViewportPointToRay({1, 0.5f}).direction),
            1e-6f);
  camera->set_enabled(false);
  Ray untouched{{9, 9, 9}, {0, 1, 0}};
  EXPECT_FALSE(Camera::MainScreenPointToRay(app, {400, 200}, untouched));
  // A failed call must leave the caller's ray as it was.
  EXPECT_EQ(untouched.origin, (Vector3{9, 9, 9}));
}

TEST_F(CameraTest, TheCentreRayLooksForwardFromTheNearPlane) {
  Ray r = camera->ViewportPointToRay({0.5f, 0.5f});
  EXPECT_LT(Vector3::Distance(r.direction, {1, 0, 0}), 1e-5f);
  // x is 1 + 0.3: rays start on the near plane, not at the camera's position.
  EXPECT_LT(Vector3::Distance(r.origin, {1.3f, 2, 3}), 1e-5f);
}

TEST_F(CameraTest, EdgeRaysSpanTheFieldOfViewAndTheAspect) {
  // Top edge: half the vertical field of view above forward.
  Ray top = camera->ViewportPointToRay({0.5f, 1});
  EXPECT_NEAR(Vector3::Angle(top.direction, {1, 0, 0}), 30.0f, 1e-3f);
  EXPECT_GT(top.direction.y, 0);
  // Right edge: tan(half horizontal) = aspect x tan(half vertical).
  Ray right = camera->ViewportPointToRay({1, 0.5f});
  // With aspect 800 / 400 = 2 this is atan(2 x 0.577), about 49.1 degrees, not twice 30.
  float expected = std::atan(2 * std::tan(30.0f * 3.14159265f / 180)) * 180 / 3.14159265f;
  EXPECT_NEAR(Vector3::Angle(right.direction, {1, 0, 0}), expected, 1e-3f);
  EXPECT_LT(right.direction.z, 0) << "the camera's right is the world's -z when facing +x";
}

TEST_F(CameraTest, ScreenPixelsMapToTheViewportOfTheGivenSize) {
  // 200 / 800 = 0.25 and 300 / 400 = 0.75, with y counted up from the bottom.
  Ray fromPixels = camera->ScreenPointToRay({200, 300});
  Ray fromViewport = camera->ViewportPointToRay({0.25f, 0.75f});
  EXPECT_LT(Vector3::Distance(fromPixels.direction, fromViewport.direction), 1e-6f);
  Ray other = camera->ScreenPointToRay({200, 300}, {400, 600});
  Ray expected = camera->ViewportPointToRay({0.5f, 0.5f});
  EXPECT_LT(Vector3::Distance(other.direction, expected.direction), 1e-2f)
      << "the same pixel is the centre of a 400 x 600 screen";
}

TEST_F(CameraTest, APointOnARayMapsBackToItsViewportPoint) {
  for (Vector2 v : {Vector2(0.1f, 0.9f), Vector2(0.5f, 0.5f), Vector2(0.8f, 0.3f)}) {
    Ray r = camera->ViewportPointToRay(v);
    Vector3 back = camera->WorldToViewportPoint(r.GetPoint(7.5f));
    EXPECT_NEAR(back.x, v.x, 1e-4f);
    EXPECT_NEAR(back.y, v.y, 1e-4f);
    // Depth in front of the camera, not the distance along the ray.
    float depth = camera->nearClipPlane + 7.5f * Vector3::Dot(r.direction, Vector3::Right());
    EXPECT_NEAR(back.z, depth, 1e-4f);
  }
  EXPECT_LT(camera->WorldToViewportPoint({-5, 2, 3}).z, 0) << "behind the camera";
}

}  // namespace
}  // namespace egress::testing
