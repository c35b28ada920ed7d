// egress-levelcheck SCENE.json...: loads each level scene as the game does and checks
// that it can be played (see LevelCheck.h); exits 1 when any level has a problem. The
// same checks run in "egress validate --deep".
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "apps/cli/CommandLine.h"
#include "apps/egress-levelcheck/LevelCheck.h"
#include "platform/engine/App.h"

int main(int argc, char** argv) {
  CLI::App cli{
      "Loads egress level scenes with their nav meshes and checks that they can be played."};
  std::vector<std::filesystem::path> files;
  bool quiet = false;
  cli.add_option("files", files, "Level scene files (levels/NAME.json)")
      ->required()
      ->check(CLI::ExistingFile);
  std::filesystem::path levels;
  cli.add_option("--levels", levels,
                 "Folder of the build list, templates/, the material and the level table "
                 "(default: the file's)")
      ->check(CLI::ExistingDirectory);
  cli.add_flag("-q,--quiet", quiet, "Print problems only");
  if (std::optional<int> status = egress::cli::Parse(cli, argc, argv)) return *status;

  int broken = 0;
  for (const auto& file : files) {
    egress::AppOptions options;
    options.name = "levelcheck";
    // The scene's own folder holds its build list, templates, material and level table.
    options.levelsDirectory =
        levels.empty() ? std::filesystem::absolute(file).parent_path() : levels;
    options.dataDirectory = std::filesystem::temp_directory_path() / "egress-levelcheck";
    options.randomSeed = 1;
    options.echoLog = egress::Log::ForcedOnByEnvironment();
    egress::App app(options);
    app.log().SetEnabled(false);
    egress::levelcheck::LevelReport report =
        egress::levelcheck::CheckLevelFile(app, std::filesystem::absolute(file));
    for (const auto& problem : report.problems)
      std::cout << file.string() << ": " << problem << '\n';
    if (!report.problems.empty())
      ++broken;
    else if (!quiet)
      std::cout << file.string() << ": ok (" << egress::levelcheck::Describe(report) << ")\n";
  }
  if (broken > 0) std::cout << broken << " of " << files.size() << " levels have problems\n";
  return broken > 0 ? 1 : 0;
}
