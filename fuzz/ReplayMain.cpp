// Outside the fuzzing build a fuzzer is this program: it feeds every file named, and every
// file of every folder named (in name order), to the fuzzer once, so that each fuzzer keeps
// building against today's interfaces and its seeds keep passing in every tree. Arguments
// that start with '-' are the fuzzer's own flags and are passed over. A fault aborts, as it
// would under the fuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// Adds the files an argument names; false when it names neither a file nor a folder.
bool Collect(const std::string& arg, std::vector<fs::path>& inputs) {
  std::error_code error;
  if (fs::is_regular_file(arg, error)) {
    inputs.emplace_back(arg);
    return true;
  }
  if (!fs::is_directory(arg, error)) return false;
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(arg, error))
    if (entry.is_regular_file()) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  inputs.insert(inputs.end(), found.begin(), found.end());
  return !error;
}

bool Replay(const fs::path& input) {
  std::ifstream in(input, std::ios::binary);
  if (!in) return false;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("-")) continue;
    if (!Collect(arg, inputs)) {
      std::fprintf(stderr, "%s: no such file or folder\n", arg.c_str());
      return 2;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s FILE|FOLDER... (the inputs to replay)\n", argv[0]);
    return 2;
  }
  for (const auto& input : inputs) {
    if (!Replay(input)) {
      std::fprintf(stderr, "%s: cannot be read\n", input.string().c_str());
      return 1;
    }
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
