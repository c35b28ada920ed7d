/*
 * Turns a scene or template file into a checked JSON document and shares parsed documents across
 * the process. Read loads the bytes, looks for an entry with the same path and text, and calls
 * Parse on a miss; Parse checks the outer shape and leaves the contents of the objects to whoever
 * builds them. A problem goes to the caller's context and gives a null result, which is not
 * stored, so a broken file is parsed and reported again at the next read. One mutex guards the
 * stored entries, and parsing runs outside it.
 */
#include "platform/engine/SceneAsset.h"

#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FormatVersion.h"

namespace egress {

namespace {

// The documents of the last files parsed, each with the text it was parsed from. Parsing a
// level costs far more than reading and comparing its bytes, and a parsed document is never
// changed, so the devices of one process share it.
class ParsedFiles {
 public:
  static ParsedFiles& Process() {
    static ParsedFiles files;
    return files;
  }
  // The whole text is compared, so a file edited on disk misses even though its path is known. The
  // returned pointer shares ownership, so the document outlives the eviction of its entry.
  std::shared_ptr<const SceneAsset> Find(const std::string& file, const std::string& text) {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
      if (e.file == file && e.text == text) return e.asset;
    return nullptr;
  }
  void Store(std::string file, std::string text, std::shared_ptr<const SceneAsset> asset) {
    std::lock_guard lock(mutex_);
    // Dropping the file's earlier entry first keeps one entry per path, also when two threads
    // missed and parsed the same file. It also spares the others: with 24 entries, storing a known
    // file again leaves 23, so nothing is evicted.
    std::erase_if(entries_, [&](const Entry& e) { return e.file == file; });
    if (entries_.size() == Capacity) entries_.pop_front();
    entries_.push_back({std::move(file), std::move(text), std::move(asset)});
  }

 private:
  struct Entry {
    std::string file;
    std::string text;
    std::shared_ptr<const SceneAsset> asset;
  };
  // A campaign's levels and the templates of a device; the oldest goes first.
  static constexpr size_t Capacity = 24;
  std::mutex mutex_;
  std::deque<Entry> entries_;
};

}  // namespace

std::shared_ptr<const SceneAsset> SceneAsset::Read(const std::filesystem::path& file,
                                                   LoadContext& context) {
  context.file = file.string();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    context.Problem("cannot be read (missing or not readable)");
    return nullptr;
  }
  std::stringstream read;
  read << in.rdbuf();
  std::string text = std::move(read).str();
  ParsedFiles& parsed = ParsedFiles::Process();
  if (auto asset = parsed.Find(context.file, text)) {
    // A hit skips Parse, which would have cleared these, so the location left by an earlier load
    // is cleared here.
    context.object.clear();
    context.component.clear();
    context.field.clear();
    return asset;
  }
  std::shared_ptr<const SceneAsset> asset = Parse(text, file.string(), context);
  if (asset) parsed.Store(file.string(), std::move(text), asset);
  return asset;
}

std::shared_ptr<SceneAsset> SceneAsset::Parse(std::string_view text, std::string fileName,
                                              LoadContext& context) {
  context.file = fileName;
  context.object.clear();
  context.component.clear();
  context.field.clear();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    context.Problem("malformed JSON at byte " + std::to_string(e.byte) + ": " + e.what());
    return nullptr;
  } catch (const nlohmann::json::exception& e) {  // a number too large for a double
    context.Problem(std::string("malformed JSON: ") + e.what());
    return nullptr;
  }
  if (!doc.is_object()) {
    context.Problem("expected an object with \"scene\" or \"template\" at the top");
    return nullptr;
  }
  // A newer format may mean anything: nothing of the file is read.
  if (auto problem = CheckFormatVersion(doc, SceneFormatVersion); !problem.empty()) {
    context.Problem(problem);
    return nullptr;
  }
  auto asset = std::make_shared<SceneAsset>();
  asset->file = std::move(fileName);
  // From here a shape error clears this flag and the loop goes on, so one pass can report several
  // problems. The checks after the loop need it still set, which avoids follow-up messages about
  // the same mistake.
  bool ok = true;
  for (const auto& [key, value] : doc.items()) {
    if (key == "scene" || key == "template") {
      if (!value.is_string() || value.get<std::string>().empty()) {
        context.Problem("\"" + key + "\" must be a non-empty name");
        ok = false;
        continue;
      }
      asset->name = value.get<std::string>();
      asset->isTemplate = key == "template";
    } else if (key == "objects") {
      if (!value.is_array()) {
        context.Problem("\"objects\" must be an array of objects");
        ok = false;
      }
      asset->objects = value;
    } else if (key == "object") {
      if (!value.is_object()) {
        context.Problem("\"object\" must be an object");
        ok = false;
      }
      asset->objects = value;
    } else if (key == "format") {
      // checked above
    } else if (key == "settings") {
      if (!value.is_object()) {
        context.Problem("\"settings\" must be an object");
        ok = false;
      }
      asset->settings = value;
    } else {
      context.Problem("unknown key \"" + key + "\" at the top");
      ok = false;
    }
  }
  if (asset->name.empty() && ok) {
    context.Problem("names neither a \"scene\" nor a \"template\"");
    ok = false;
  }
  if (ok && asset->isTemplate && !asset->objects.is_object()) {
    context.Problem("a template needs its root in \"object\"");
    ok = false;
  }
  // A scene without "objects" is a valid empty scene. An explicit null never gets this far as
  // valid, since the loop refuses it as a non-array.
  if (ok && !asset->isTemplate && asset->objects.is_null())
    asset->objects = nlohmann::json::array();
  // Catches a scene that used the template's key: {"scene": "A", "object": {}} passes the loop but
  // leaves an object here, not an array.
  if (ok && !asset->isTemplate && !asset->objects.is_array()) {
    context.Problem("a scene lists its objects in \"objects\"");
    ok = false;
  }
  return ok ? asset : nullptr;
}

}  // namespace egress
