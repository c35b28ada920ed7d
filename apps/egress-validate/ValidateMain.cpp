#include "apps/egress-validate/ValidateMain.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "platform/engine/App.h"
#include "platform/engine/SceneValidator.h"

namespace {

// A scene's templates live in templates/ beside it; a template's folder is templates/.
std::filesystem::path LevelsFolderOf(const std::filesystem::path& file) {
  auto folder = std::filesystem::absolute(file).parent_path();
  return folder.filename() == "templates" ? folder.parent_path() : folder;
}

}  // namespace

namespace egress {

int ValidateMain(int argc, char** argv) {
  CLI::App cli{"Checks egress scene and template files and reports every problem."};
  std::vector<std::filesystem::path> files;
  std::filesystem::path levels;
  bool quiet = false;
  cli.add_option("files", files, "Scene or template files (JSON)")
      ->required()
      ->check(CLI::ExistingFile);
  cli.add_option("--levels", levels,
                 "Folder of the build list and templates/ (default: the file's)");
  cli.add_flag("-q,--quiet", quiet, "Print problems only");
  CLI11_PARSE(cli, argc, argv);

  int broken = 0;
  for (const auto& file : files) {
    AppOptions options;
    options.name = "validate";
    options.levelsDirectory = levels.empty() ? LevelsFolderOf(file) : levels;
    options.dataDirectory = std::filesystem::temp_directory_path() / "egress-validate";
    App app(options);
    app.log().SetEnabled(false);
    auto problems = ValidateSceneFile(app, file);
    for (const auto& p : problems)
      std::cout << p.Text() << '\n';
    if (!problems.empty())
      ++broken;
    else if (!quiet)
      std::cout << file.string() << ": ok\n";
  }
  if (broken > 0) std::cout << broken << " of " << files.size() << " files have problems\n";
  return broken > 0 ? 1 : 0;
}

}  // namespace egress
