/*
 * Times one integer save and one integer load against a store already holding 301 keys. Each
 * benchmark builds its WarmStore before the timed loop, so filling the store is left out of the
 * result.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/prefs/PreferenceStore.h"

namespace egress::prefs {
namespace {

namespace fs = std::filesystem;

// A store in a temporary folder holding a few hundred keys, as after some play.
class WarmStore {
 public:
  WarmStore() {
    std::string pattern = (fs::temp_directory_path() / "egress-prefs-bench-XXXXXX").string();
    // mkdtemp replaces the X's inside `pattern` itself, so the folder's name is read from it
    // afterwards.
    if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
    store = std::make_unique<PreferenceStore>(PreferenceStoreOptions{folder, {}});
    for (int i = 0; i < 300; ++i)
      store->SaveInt("warm" + std::to_string(i), i);
    store->SaveInt("Coins", 10);
  }
  ~WarmStore() {
    // The store is destroyed before its folder is deleted from under it.
    store.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  PreferenceStore& Store() { return *store; }

 private:
  fs::path folder;
  std::unique_ptr<PreferenceStore> store;
};

void BM_SaveInt(benchmark::State& state) {
  WarmStore warm;
  int32_t coins = 0;
  for (auto _ : state)
    warm.Store().SaveInt("Coins", ++coins);
}
BENCHMARK(BM_SaveInt);

void BM_LoadInt(benchmark::State& state) {
  WarmStore warm;
  for (auto _ : state)
    benchmark::DoNotOptimize(warm.Store().LoadInt("Coins", 0));
}
BENCHMARK(BM_LoadInt);

}  // namespace
}  // namespace egress::prefs
