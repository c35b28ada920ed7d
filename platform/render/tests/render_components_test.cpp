/*
 * Checks the render components through the template route: JSON text is added as a template,
 * instantiated, and the resulting fields and behaviour are read back. One props object holds a
 * child for each component type tested this way. Renderer bounds use an object built in code, and
 * the colour space conversions are tested as plain functions without an app.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/TemplateLibrary.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/render/ColorSpace.h"
#include "platform/render/Light.h"
#include "platform/render/OcclusionPortal.h"
#include "platform/render/Outline.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"

namespace egress::testing {
namespace {

constexpr const char* Props = R"({"template": "Props", "object": {"name": "Props", "children": [
  {"name": "Lamp", "components": [{"type": "Light", "lightType": "Spot", "intensity": 1.5,
     "color": "#FF8000", "range": 12, "spotAngle": 45, "shadows": true}]},
  {"name": "Doorway", "components": [{"type": "OcclusionPortal", "open": false}]},
  {"name": "Dust", "components": [{"type": "ParticleSystem", "startColor": "#80808040",
     "duration": 2, "loop": false}]},
  {"name": "Key", "components": [{"type": "Outline", "outlineColor": "#FFD700",
     "outlineWidth": 4}]}]}})";

class RenderComponentsTest : public ::testing::Test {
 protected:
  RenderComponentsTest() : app(TestOptions(dir)) {
    app.log().StartCapture();
    // EXPECT, since GoogleTest's ASSERT macros cannot be used in a constructor.
    EXPECT_TRUE(app.templates().Add("Props", Props));
    props = app.Instantiate("Props", {}, {});
  }
  template <class T>
  T& Of(const char* child) {
    return *props->transform().Find(child)->gameObject().GetComponent<T>();
  }
  TempDir dir;
  App app;
  GameObject* props = nullptr;
};

TEST_F(RenderComponentsTest, FieldsComeFromTheFile) {
  ASSERT_NE(props, nullptr);
  Light& lamp = Of<Light>("Lamp");
  // The key is "lightType" because "type" already names the component.
  EXPECT_EQ(lamp.type, LightType::Spot);
  EXPECT_EQ(lamp.intensity, 1.5f);
  EXPECT_EQ(lamp.color, *Color::FromHex("FF8000"));
  EXPECT_EQ(lamp.range, 12.0f);
  EXPECT_EQ(lamp.spotAngle, 45.0f);
  EXPECT_TRUE(lamp.shadows);
  EXPECT_FALSE(Of<OcclusionPortal>("Doorway").open);
  // Hex 40 is 64, so alpha is 64 / 255, about 0.25.
  EXPECT_EQ(Of<ParticleSystem>("Dust").startColor.a, 0x40 / 255.0f);
  EXPECT_EQ(Of<Outline>("Key").outlineWidth, 4.0f);
}

TEST_F(RenderComponentsTest, AParticleSystemPlaysOnEnableUntilStoppedOrItsDurationEnds) {
  ParticleSystem& dust = Of<ParticleSystem>("Dust");
  EXPECT_TRUE(dust.isPlaying());
  // At 1.9 s it still plays; the next 0.1 s reaches the 2 s duration, where rounding in the summed
  // steps must not keep it going.
  app.RunFor(1.9, 0.1);
  EXPECT_TRUE(dust.isPlaying());
  app.RunFor(0.1, 0.1);
  EXPECT_FALSE(dust.isPlaying()) << "two seconds, no loop";
  dust.loop = true;
  // Play takes a new start time, and with `loop` set the duration no longer counts: 5 s is well
  // past 2.
  dust.Play();
  app.RunFor(5, 0.1);
  EXPECT_TRUE(dust.isPlaying());
  dust.Stop();
  EXPECT_FALSE(dust.isPlaying());
  dust.Play();
  // Deactivating the object disables the component, and its OnDisable stops the effect.
  dust.gameObject().SetActive(false);
  EXPECT_FALSE(dust.isPlaying());
}

TEST_F(RenderComponentsTest, TheOutlineIsSwitchedOnAndOff) {
  Outline& key = Of<Outline>("Key");
  EXPECT_FALSE(key.highlighted());
  key.SetHighlighted(true);
  EXPECT_TRUE(key.highlighted());
  key.SetHighlighted(false);
  EXPECT_FALSE(key.highlighted());
}

TEST_F(RenderComponentsTest, AnUnknownLightTypeIsAProblemOfItsField) {
  EXPECT_TRUE(
      app.templates().Add("Bad", R"({"template": "Bad", "object": {"name": "Bad", "components": [
        {"type": "Light", "lightType": "Laser"}]}})"));
  // One bad field makes the whole instantiation return null; the log names both the field and the
  // value.
  EXPECT_EQ(app.Instantiate("Bad", {}, {}), nullptr);
  EXPECT_TRUE(app.log().Contains("field 'lightType'"));
  EXPECT_TRUE(app.log().Contains("Laser"));
}

TEST_F(RenderComponentsTest, RendererBoundsEncloseTheTurnedAndScaledBox) {
  GameObject* crate = app.CreateObject("Crate");
  crate->transform().set_position({10, 0, 0});
  crate->transform().set_rotation(Quaternion::Euler(0, 45, 0));
  crate->transform().set_localScale({2, 1, 2});
  auto* r = crate->AddComponent<Renderer>();
  // The default size of 1 scaled by 2 gives a 2 x 2 footprint; its corners lie sqrt(2), about
  // 1.414, from the centre, and the 45 degree turn puts them on the axes.
  r->center = {0, 0.5f, 0};
  Bounds b = r->bounds();
  float half = std::sqrt(2.0f);  // a 2 x 2 square turned by 45 degrees
  EXPECT_LT(Vector3::Distance(b.center, {10, 0.5f, 0}), 1e-4f);
  EXPECT_LT(Vector3::Distance(b.extents, {half, 0.5f, half}), 1e-4f);
}

TEST(ColorSpaceTest, GammaAndLinearAreInversesWithTheKnownMidpoint) {
  EXPECT_EQ(LinearToGammaSpace(0), 0.0f);
  EXPECT_NEAR(LinearToGammaSpace(1), 1.0f, 1e-6f);
  EXPECT_NEAR(LinearToGammaSpace(0.5f), 0.7353569f, 1e-5f);
  EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.2140411f, 1e-5f);
  // 0.001 lies on the straight start of the sRGB curve, the others on its power part; the
  // tolerance scales with v, so it is relative.
  for (float v : {0.001f, 0.02f, 0.3f, 0.9f, 2.5f})
    EXPECT_NEAR(GammaToLinearSpace(LinearToGammaSpace(v)), v, v * 1e-4f);
  EXPECT_GT(LinearToGammaSpace(2), 1.0f) << "bright colours stay above 1";
}

}  // namespace
}  // namespace egress::testing
