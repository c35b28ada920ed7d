#include "apps/egress-validate/ValidateMain.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <set>

#include "apps/cli/CommandLine.h"
#include "apps/egress-levelcheck/LevelCheck.h"
#include "apps/egress-levelcheck/LevelTableCheck.h"
#include "core/LevelTable.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/SoundNames.h"
#include "platform/engine/App.h"
#include "platform/engine/SceneValidator.h"
#include "platform/render/MaterialLibrary.h"

namespace {

using egress::App;

// A scene's templates live in templates/ beside it; a template's folder is templates/.
std::filesystem::path LevelsFolderOf(const std::filesystem::path& file) {
  auto folder = std::filesystem::absolute(file).parent_path();
  return folder.filename() == "templates" ? folder.parent_path() : folder;
}

// What one file turned out to be, and what is wrong with it ("file: ..." lines).
struct Checked {
  std::vector<std::string> problems;
  std::string summary;  // for a sound file, after "ok"; may be empty
};

// The build list: scene names by build index, each once, each with its scene file in the
// levels folder.
Checked CheckBuildList(App& app, const std::filesystem::path& file,
                       const std::filesystem::path& levels) {
  Checked c;
  std::string error;
  if (!app.scenes().LoadBuildList(file, &error)) {
    c.problems.push_back(error);
    return c;
  }
  const std::vector<std::string>& scenes = app.scenes().BuildList();
  std::set<std::string> seen;
  for (size_t index = 0; index < scenes.size(); ++index) {
    const std::string& name = scenes[index];
    const std::string where =
        file.string() + ": scene " + std::to_string(index) + " \"" + name + "\"";
    if (!seen.insert(name).second) {
      c.problems.push_back(where + " is listed twice; build indices must name one scene each");
      continue;
    }
    if (!std::filesystem::is_regular_file(levels / (name + ".json")))
      c.problems.push_back(where + ": no scene file " + (levels / (name + ".json")).string());
  }
  if (scenes.empty()) {
    c.problems.push_back(file.string() + ": the build list names no scene");
    return c;
  }
  c.summary = std::to_string(scenes.size()) + " scenes, build indices 0.." +
              std::to_string(scenes.size() - 1);
  return c;
}

Checked CheckMaterials(const std::filesystem::path& file) {
  Checked c;
  egress::MaterialTable table = egress::ReadMaterialTable(file);
  if (!table.readable) c.problems.push_back(file.string() + ": cannot be read");
  for (const std::string& problem : table.problems)
    c.problems.push_back(file.string() + ": " + problem);
  c.summary = std::to_string(table.materials.size()) + " materials";
  return c;
}

// The level table, read as the game reads it (a table with any fault holds no level),
// then held against the build list and the scenes of its folder.
Checked CheckLevelTable(App& app, const std::filesystem::path& file) {
  Checked c;
  egress::core::LevelTable table = egress::core::LevelTable::Read(file);
  c.problems = table.ok() ? egress::levelcheck::CheckLevelTable(app, table, file.string())
                          : table.problems();
  c.summary = std::to_string(table.rows().size()) + " scenes, " +
              std::to_string(table.levelNumbers().size()) + " level numbers";
  return c;
}

// The sound table: its entries, then what each names (clips of the groups, the files of the
// clips, found from the table's own folder).
Checked CheckAudioTable(App& app, const std::filesystem::path& file) {
  Checked c;
  egress::AudioLibrary library(app.log());
  if (!library.Load(file)) {
    c.problems.push_back(file.string() + ": cannot be read");
    return c;
  }
  c.problems = library.problems();
  for (std::string& problem : library.CheckFiles(std::filesystem::path(file).parent_path()))
    c.problems.push_back(std::move(problem));
  c.summary = std::to_string(library.ClipCount()) + " clips, " +
              std::to_string(library.SoundGroupCount()) + " sound groups";
  return c;
}

// Every sound group and clip the file names is in the levels folder's sound table (when
// the folder has one).
void CheckSoundNames(App& app, const std::vector<egress::NamedEntry>& names, Checked& c) {
  const std::filesystem::path table = app.LevelsDirectory() / "audio.json";
  egress::AudioLibrary library(app.log());
  if (!library.Load(table)) return;
  for (std::string& problem : egress::CheckSoundNames(library, names, table.string()))
    c.problems.push_back(std::move(problem));
}

// A scene or template as loading would check it, with the sounds it names; with `deep`, a
// level is loaded with its nav mesh and checked for play as well.
Checked CheckScene(App& app, const std::filesystem::path& file, bool deep) {
  Checked c;
  std::vector<egress::NamedEntry> names;
  for (const auto& p : egress::ValidateSceneFile(app, file, &names))
    c.problems.push_back(p.Text());
  CheckSoundNames(app, names, c);
  const std::string scene = file.stem().string();
  if (!deep || !c.problems.empty() || file.parent_path().filename() == "templates" ||
      !egress::levelcheck::IsLevel(app, scene))
    return c;
  egress::levelcheck::LevelReport report =
      egress::levelcheck::CheckLevelFile(app, std::filesystem::absolute(file));
  for (const std::string& problem : report.problems)
    c.problems.push_back(file.string() + ": " + problem);
  c.summary = "played: " + egress::levelcheck::Describe(report);
  return c;
}

}  // namespace

namespace egress::validate {

int ValidateMain(int argc, char** argv) {
  CLI::App cli{
      "Checks egress scene and template files, the build list (build_list.json), the "
      "material table (materials.json), the level table (levels.json) and the sound table "
      "(audio.json: its clips' files, and every sound a scene names), and reports every "
      "problem; with --deep, each level is also loaded with its nav mesh and checked for "
      "play."};
  std::vector<std::filesystem::path> files;
  std::filesystem::path levels;
  bool quiet = false;
  bool deep = false;
  cli.add_option("files", files,
                 "Scene, template, build list, material, level or sound table files (JSON)")
      ->required()
      ->check(CLI::ExistingFile);
  cli.add_option("--levels", levels,
                 "Folder of the build list and templates/ (default: the file's)")
      ->check(CLI::ExistingDirectory);
  cli.add_flag("--deep", deep,
               "Also load each level with its nav mesh and check that it can be played "
               "(areas clear of walls, exits, doors, paths to every goal)");
  cli.add_flag("-q,--quiet", quiet, "Print problems only");
  if (std::optional<int> status = cli::Parse(cli, argc, argv)) return *status;

  int broken = 0;
  for (const auto& file : files) {
    AppOptions options;
    options.name = "validate";
    options.levelsDirectory = levels.empty() ? LevelsFolderOf(file) : levels;
    options.dataDirectory = std::filesystem::temp_directory_path() / "egress-validate";
    options.randomSeed = 1;
    options.echoLog = Log::ForcedOnByEnvironment();
    App app(options);
    app.log().SetEnabled(false);
    const std::string name = file.filename().string();
    Checked checked;
    if (name == "build_list.json")
      checked = CheckBuildList(app, file, LevelsFolderOf(file));
    else if (name == "materials.json")
      checked = CheckMaterials(file);
    else if (name == "levels.json")
      checked = CheckLevelTable(app, file);
    else if (name == "audio.json")
      checked = CheckAudioTable(app, file);
    else
      checked = CheckScene(app, file, deep);
    for (const auto& p : checked.problems)
      std::cout << p << '\n';
    if (!checked.problems.empty())
      ++broken;
    else if (!quiet)
      std::cout << file.string() << ": ok"
                << (checked.summary.empty() ? "" : " (" + checked.summary + ")") << '\n';
  }
  if (broken > 0) std::cout << broken << " of " << files.size() << " files have problems\n";
  return broken > 0 ? 1 : 0;
}

}  // namespace egress::validate
