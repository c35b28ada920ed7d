// The level picture of a small test level: its size follows the level and the scale, and
// walls, areas and way points land where the level has them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "apps/egress/LevelMap.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::levelmap {
namespace {

const std::filesystem::path Levels = std::filesystem::path(EGRESS_SOURCE_DIR) / "bots/tests/levels";

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // The pixel of a world point (x, z) on a plan whose north-west corner is (minX, maxZ).
  std::array<int, 3> At(float x, float z, float ppm, float minX, float maxZ) const {
    int px = MapLayout::Margin + static_cast<int>(std::lround((x - minX) * ppm));
    int py = MapLayout::HeaderHeight + MapLayout::Margin +
             static_cast<int>(std::lround((maxZ - z) * ppm));
    const unsigned char* p = &rgb[(static_cast<size_t>(py) * width + px) * 3];
    return {p[0], p[1], p[2]};
  }
};

Picture Read(const std::filesystem::path& file) {
  Picture pic;
  int channels = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &pic.width, &pic.height, &channels, 3);
  if (data) {
    pic.rgb.assign(data, data + static_cast<size_t>(pic.width) * pic.height * 3);
    stbi_image_free(data);
  }
  return pic;
}

TEST(LevelMap, ThePictureFollowsTheLevelAndTheScale) {
  for (float ppm : {10.0f, 4.0f}) {
    egress::testing::TempDir dir;
    AppOptions options = egress::testing::TestOptions(dir, "map");
    options.levelsDirectory = Levels;
    App app(options);
    std::filesystem::path out = dir.path() / "Level0.png";
    MapOptions mapOptions;
    mapOptions.pixelsPerMetre = ppm;
    MapResult r = DrawLevelMap(app, "Level0", out, mapOptions);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // The test level: 60 m along x, 60.2 m along z with the outer walls' thickness.
    EXPECT_NEAR(r.extentX, 60.0f, 0.01f);
    EXPECT_NEAR(r.extentZ, 60.2f, 0.01f);
    Picture pic = Read(out);
    ASSERT_EQ(pic.width, static_cast<int>(std::lround(60 * ppm)) + 2 * MapLayout::Margin +
                             MapLayout::LegendWidth);
    ASSERT_EQ(pic.height, static_cast<int>(std::lround(60.2f * ppm)) + 2 * MapLayout::Margin +
                              MapLayout::HeaderHeight);
    const float minX = -30, maxZ = 30.1f;
    auto wall = pic.At(-10, 0, ppm, minX, maxZ);  // the middle wall
    EXPECT_GT(wall[0], 200) << "walls are light";
    auto way = pic.At(20, 10, ppm, minX, maxZ);  // way point W1
    EXPECT_GT(way[0], 200);
    EXPECT_LT(way[1], 120) << "way points are magenta";
    auto waiting = pic.At(0, 22, ppm, minX, maxZ);  // the waiting area's middle
    EXPECT_GT(waiting[0], waiting[2] + 40) << "the waiting area is yellow";
    auto open = pic.At(-5, -10, ppm, minX, maxZ);  // walkable floor
    EXPECT_GT(open[1], open[0]) << "the nav mesh is green";
  }
}

// The level table says how a level is left: each of the 22 exit entries of "Level!", shut
// until a room opens one, and the keypad of "AbandonedOffice" are drawn as a way out.
TEST(LevelMap, TheWayOutIsDrawnAsTheLevelTableHasIt) {
  const std::array<int, 3> wayOut{40, 255, 110};
  struct Case {
    const char* scene;
    size_t ways;
  } cases[] = {{"Level!", 22}, {"AbandonedOffice", 1}};
  for (const Case& c : cases) {
    egress::testing::TempDir dir;
    AppOptions options = egress::testing::TestOptions(dir, "map");
    options.levelsDirectory = std::filesystem::path(EGRESS_SOURCE_DIR) / "levels";
    App app(options);
    MapOptions mapOptions;
    MapResult r = DrawLevelMap(app, c.scene, dir.path() / "map.png", mapOptions);
    ASSERT_TRUE(r.error.empty()) << r.error;
    std::vector<Vector3> ways;
    for (GameObject* root : app.RootObjects(app.scenes().GetActiveScene().handle))
      if (root->name() == "Exits")
        for (GameObject* entry : root->children())
          ways.push_back(entry->transform().position());
    if (GameObject* keypad = app.Find("Marks/Keypad"))
      ways.push_back(keypad->transform().position());
    ASSERT_EQ(ways.size(), c.ways) << c.scene;
    Picture pic = Read(dir.path() / "map.png");
    for (Vector3 at : ways)
      EXPECT_EQ(pic.At(at.x, at.z, mapOptions.pixelsPerMetre, r.minX, r.maxZ), wayOut)
          << c.scene << " at " << at.x << ", " << at.z;
  }
}

TEST(LevelMap, AMissingSceneIsNamed) {
  egress::testing::TempDir dir;
  AppOptions options = egress::testing::TestOptions(dir, "map");
  options.levelsDirectory = Levels;
  App app(options);
  MapResult r = DrawLevelMap(app, "Nowhere", dir.path() / "x.png");
  EXPECT_NE(r.error.find("\"Nowhere\""), std::string::npos) << r.error;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
}

}  // namespace
}  // namespace egress::levelmap
