/*
 * Covers materials from file to renderer: parsing the table, looking names up in the library,
 * sharing versus copying on a Renderer, and the reporting of bad input. The MaterialTest fixture
 * writes a table and a room template to a temporary folder, starts an app on it and instantiates
 * the room. The later tests need less: they read tables directly, change a lone Material, or pass
 * single bad fields to the component checker.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/TemplateLibrary.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/render/Renderer.h"

namespace egress::testing {

// A machine that turns its lamp green, holding a material field as game components do.
class Switch : public Component {
 public:
  MaterialRef greenMat;
  Ref<Renderer> lamp;
};

// Registered so that the JSON below can create it by name; the bad-field tests also use its
// greenMat to reach the material parser.
EGRESS_REGISTER_COMPONENT(Switch) {
  fields.Field("greenMat", &Switch::greenMat).Field("lamp", &Switch::lamp);
}

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;

// Metal gives no colour, so tests can read the default; GreenMat's emission exceeds 1; Broken
// misspells its key, which must cost that entry alone.
constexpr const char* Materials = R"({"materials": {
  "GreenMat": {"color": "#00FF00", "emissionColor": [0, 2, 0, 1]},
  "Metal": {"shader": "Lit", "floats": {"_TotalRowNumber": 10.7, "_Gloss": 0.5},
            "textures": {"_MainTex": "textures/metal.png"},
            "textureOffsets": {"_Noise": [0.25, 0.5]}, "vectors": {"_Wind": [1, 2, 3, 4]}},
  "Broken": {"colour": "#FF0000"}}})";

// Left and Right name the same material to test sharing, Lamp defines one in place, and Switch
// refers to Lamp by its name.
constexpr const char* Room = R"({"template": "Room", "object": {"name": "Room", "children": [
  {"name": "Left", "components": [{"type": "Renderer", "material": "Metal"}]},
  {"name": "Right", "components": [{"type": "Renderer", "material": "Metal"}]},
  {"name": "Lamp", "components": [{"type": "Renderer",
     "material": {"color": "#FF0000", "floats": {"_RowNumber": 2}}}]},
  {"name": "Switch", "components": [{"type": "Switch", "greenMat": "GreenMat",
                                     "lamp": "Lamp"}]}]}})";

class MaterialTest : public ::testing::Test {
 protected:
  // Options() runs before `app` exists, which works because `dir` is declared, and so constructed,
  // first. It writes both files, so they are on disk when the app starts.
  MaterialTest() : app(Options()) {
    app.log().StartCapture();
    room = app.Instantiate("Room", {}, {});
  }
  AppOptions Options() {
    dir.Write("levels/materials.json", Materials);
    dir.Write("levels/templates/Room.json", Room);
    return TestOptions(dir);
  }
  Renderer& Of(const char* child) {
    return *room->transform().Find(child)->gameObject().GetComponent<Renderer>();
  }
  TempDir dir;
  App app;
  GameObject* room = nullptr;
};

TEST_F(MaterialTest, NamedMaterialsAreSharedAndHoldTheirProperties) {
  ASSERT_NE(room, nullptr);
  auto metal = Of("Left").sharedMaterial();
  EXPECT_EQ(metal, Of("Right").sharedMaterial());
  EXPECT_EQ(metal->name, "Metal");
  EXPECT_EQ(metal->GetFloat("_Gloss"), 0.5f);
  // 10.7 is cut down to 10, not rounded to 11.
  EXPECT_EQ(metal->GetInt("_TotalRowNumber"), 10) << "whole rows";
  EXPECT_EQ(metal->GetTexture("_MainTex"), "textures/metal.png");
  EXPECT_EQ(metal->GetTextureOffset("_Noise"), Vector2(0.25f, 0.5f));
  EXPECT_EQ(metal->GetVector("_Wind"), Vector4(1, 2, 3, 4));
  EXPECT_EQ(metal->GetFloat("_Missing", 3), 3.0f);
  EXPECT_EQ(metal->color(), Color::White()) << "no colour given";

  metal->SetColor("_EmissionColor", {1, 0, 0, 1});
  EXPECT_EQ(Of("Right").sharedMaterial()->emissionColor(), Color(1, 0, 0, 1))
      << "a change to a shared material shows on every renderer using it";
}

TEST_F(MaterialTest, TheOwnMaterialIsACopyMadeOnceAndChangesOneRendererAlone) {
  Renderer& left = Of("Left");
  // Held here so that the shared material can still be compared once the renderer has moved to its
  // own.
  auto shared = left.sharedMaterial();
  Material& own = left.material();
  EXPECT_TRUE(left.hasOwnMaterial());
  EXPECT_EQ(&own, &left.material()) << "copied the first time only";
  EXPECT_EQ(own.GetFloat("_Gloss"), 0.5f) << "a copy of the shared one";
  own.SetFloat("_RowNumber", 3);
  own.set_emissionColor({0, 0, 1, 1});
  EXPECT_FALSE(shared->HasProperty("_RowNumber"));
  // Black is what a material reads when no emission was given, so the blue stayed in the copy.
  EXPECT_EQ(shared->emissionColor(), Color::Black());
  EXPECT_EQ(Of("Right").sharedMaterial(), shared);
  EXPECT_EQ(left.sharedMaterial().get(), &own) << "the renderer draws with its own now";

  // This drops the last reference to the copy, so `own` must not be used below.
  left.set_sharedMaterial(shared);
  EXPECT_FALSE(left.hasOwnMaterial());
  EXPECT_EQ(left.sharedMaterial(), shared);
}

TEST_F(MaterialTest, AMaterialFieldNamesASharedOneOrDefinesOneInPlace) {
  auto* machine = room->transform().Find("Switch")->gameObject().GetComponent<Switch>();
  ASSERT_NE(machine, nullptr);
  Renderer& lamp = *machine->lamp;
  EXPECT_EQ(lamp.sharedMaterial()->color(), Color(1, 0, 0, 1));
  EXPECT_EQ(lamp.sharedMaterial()->GetFloat("_RowNumber"), 2.0f);

  lamp.set_sharedMaterial(machine->greenMat);
  EXPECT_EQ(lamp.sharedMaterial(), app.Service<MaterialLibrary>().Get("GreenMat"));
  EXPECT_EQ(lamp.sharedMaterial()->emissionColor(), Color(0, 2, 0, 1)) << "bright, above 1";
}

TEST_F(MaterialTest, BrokenAndUnknownMaterialsAreReported) {
  EXPECT_FALSE(app.Service<MaterialLibrary>().Contains("Broken"));
  EXPECT_TRUE(
      app.log().Contains("materials.json: material 'Broken': unknown material key 'colour'"));
  auto plain = app.Service<MaterialLibrary>().Get("Typo");
  // A repeated lookup of an unknown name returns the same pointer, not a new one per call.
  EXPECT_EQ(plain, app.Service<MaterialLibrary>().Get("Typo"));
  EXPECT_TRUE(app.log().Contains("Unknown material 'Typo'"));
}

TEST(MaterialFormat, ATableOfANewerFormatIsNotReadAndSaysSo) {
  TempDir dir;
  dir.Write("levels/materials.json",
            R"({"format": 2, "materials": {"Metal": {"color": [1, 0, 0, 1]}}})");
  App app(TestOptions(dir));
  app.log().StartCapture();
  auto& library = app.Service<MaterialLibrary>();
  EXPECT_FALSE(library.Contains("Metal")) << "nothing of a newer table is guessed at";
  EXPECT_TRUE(app.log().Contains("materials.json: format 2 is newer than this build reads"));
}

// The table as a checker reads it: every fault of the file named, the sound entries kept.
TEST(MaterialTable, ReadingNamesEveryFaultOfTheFile) {
  TempDir dir;
  struct Case {
    const char* text;
    size_t materials;
    const char* problem;  // "" for none
  } cases[] = {
      {R"({"materials": {"A": {"color": "#FF0000"}, "B": {"shader": "Lit"}}})", 2, ""},
      {R"({"materials": {"A": {"color": "#FF0000"}, "B": {"colour": "#00FF00"}}})", 1,
       "material 'B': unknown material key 'colour'"},
      {R"({"materials": {"A": {"color": "red"}}})", 0, "material 'A': "},
      {R"({"format": 1, "materials": {}, "extra": 1})", 0, "unknown key \"extra\" at the top"},
      {R"({"format": 2, "materials": {"A": {}}})", 0, "format 2 is newer than this build reads"},
      {R"({"materials": []})", 0, "expected {\"materials\": {name: material, ...}}"},
      {R"({"materials": {)", 0, "malformed JSON"},
  };
  // Each case overwrites the same file. The counts show which entries survive: one bad key among
  // two entries leaves 1, a newer format leaves 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MaterialTable table = ReadMaterialTable(dir.Write("materials.json", c.text));
    // Even malformed JSON counts as readable, with its fault listed in `problems`; the missing
    // file at the end does not.
    EXPECT_TRUE(table.readable);
    EXPECT_EQ(table.materials.size(), c.materials);
    if (*c.problem == '\0') {
      EXPECT_TRUE(table.problems.empty()) << table.problems.front();
    } else {
      // Each faulty text gives exactly one problem; ASSERT stops here before [0] could index an
      // empty list.
      ASSERT_EQ(table.problems.size(), 1u);
      EXPECT_THAT(table.problems[0], ::testing::HasSubstr(c.problem));
    }
  }
  EXPECT_FALSE(ReadMaterialTable(dir.path() / "none.json").readable);
}

TEST(MaterialRevision, EveryChangeRaisesIt) {
  Material m("m");
  uint64_t before = m.revision();
  m.SetFloat("_A", 1);
  m.set_color(Color::Black());
  m.SetTextureOffset("_Noise", {1, 1});
  // Three setters, each on a different kind of property, must add exactly 3.
  EXPECT_EQ(m.revision(), before + 3);
}

// `material` is raw JSON put in as the field's value; `problem` is text the report must contain.
struct BadField {
  const char* material;
  const char* problem;
};

// GoogleTest finds this by argument-dependent lookup and prints the JSON for a case, in place of
// the struct's raw bytes.
void PrintTo(const BadField& b, std::ostream* out) {
  *out << b.material;
}

class MaterialBadField : public ::testing::TestWithParam<BadField> {};

TEST_P(MaterialBadField, IsRefusedWithAProblemThatNamesTheField) {
  // For the parameter 7 this gives {"type": "Switch", "greenMat": 7}.
  auto problems = egress::testing::ComponentProblems(
      std::string(R"({"type": "Switch", "greenMat": )") + GetParam().material + "}");
  // Both substrings must occur in the same problem, so a message about another field does not
  // pass.
  EXPECT_THAT(problems,
              Contains(AllOf(HasSubstr("field 'greenMat'"), HasSubstr(GetParam().problem))));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MaterialBadField,
    ::testing::Values(BadField{"7", "a material must be a name or an object"},
                      BadField{R"({"color": "#GG0000"})", "got \"#GG0000\""},
                      BadField{R"({"floats": {"_A": "x"}})", "property '_A' is wrong"},
                      BadField{R"({"floats": [1]})", "\"floats\" must be an object"},
                      BadField{R"({"vectors": {"_W": [1, 2]}})", "expected 4 numbers"},
                      BadField{R"({"textureOffsets": {"_N": [1, 2, 3]}})", "expected 2 numbers"},
                      BadField{R"({"shader": 3})", "string"}));

}  // namespace
}  // namespace egress::testing
