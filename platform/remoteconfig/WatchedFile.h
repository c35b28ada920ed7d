#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace egress::remoteconfig {

// A file read again whenever it changes. A change is seen by its size and modification
// time; a file modified within the last two seconds of its reading is read again on every
// look, since a second write within one tick of the file clock leaves the time as it was.
// Not thread-safe.
class WatchedFile {
 public:
  WatchedFile(std::filesystem::path path, size_t maxBytes);

  struct Look {
    std::shared_ptr<const std::string> text;  // null when the file cannot be served
    std::string problem;                      // why not, naming the file
    bool changed = false;                     // other than at the last look
  };
  Look Current();

 private:
  bool Unchanged(std::filesystem::file_time_type time, uintmax_t size) const;
  Look Read(std::filesystem::file_time_type time, uintmax_t size);

  std::filesystem::path path_;
  size_t maxBytes_;
  std::shared_ptr<const std::string> text_;
  std::string problem_;
  bool read_ = false;  // time_ and size_ are those of the text held
  std::filesystem::file_time_type time_{};
  uintmax_t size_ = 0;
  std::filesystem::file_time_type readAt_{};
};

}  // namespace egress::remoteconfig
