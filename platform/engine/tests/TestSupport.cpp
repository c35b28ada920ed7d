/*
 * Builds the throwaway surroundings the engine tests run in: a random temporary folder, options
 * that keep a device's data and levels inside it, and a probe that instantiates a template with
 * one component and hands back the captured log. The folder must outlive any App built on it.
 */
#include "platform/engine/tests/TestSupport.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/engine/TemplateLibrary.h"

namespace egress::testing {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("egress-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code the removal reports failure instead of throwing, which a destructor must
  // not do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& text) const {
  auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

std::string SourceFile(const std::string& relative) {
  // A file that cannot be opened yields an empty text, not an error.
  std::ifstream in(std::filesystem::path(EGRESS_SOURCE_DIR) / relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

AppOptions TestOptions(const TempDir& dir, std::string name) {
  AppOptions o;
  o.name = std::move(name);
  o.dataDirectory = dir.path() / "data";
  o.levelsDirectory = dir.path() / "levels";
  return o;
}

std::vector<std::string> ComponentProblems(const std::string& component) {
  TempDir dir;
  // Declared after dir, so the device closes before its folder is removed.
  App app(TestOptions(dir));
  std::string text =
      R"({"template": "T", "object": {"name": "T", "components": [)" + component + "]}}";
  if (!app.templates().Add("T", text)) return {"the template file does not read"};
  app.log().StartCapture();
  if (app.Instantiate("T", {}, {}) != nullptr) return {};
  return app.log().Captured();
}

std::vector<std::string> Journal::With(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

}  // namespace egress::testing
