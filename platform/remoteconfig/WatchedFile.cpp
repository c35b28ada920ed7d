/*
 * Keeps the text of one file in memory and reads it again when its time or size differs. Current
 * handles a file that cannot be examined, then lets Unchanged choose between the kept text and
 * Read. Texts are shared and never altered, so one handed out earlier survives a reload.
 */
#include "platform/remoteconfig/WatchedFile.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace egress::remoteconfig {

namespace fs = std::filesystem;

WatchedFile::WatchedFile(fs::path path, size_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {}

WatchedFile::Look WatchedFile::Current() {
  std::error_code ec;
  const auto time = fs::last_write_time(path_, ec);
  const uintmax_t size = ec ? 0 : fs::file_size(path_, ec);
  if (ec || !fs::is_regular_file(path_, ec)) {
    std::string problem = "config file " + path_.string() + " cannot be read";
    bool changed = problem != problem_;
    text_.reset();
    problem_ = problem;
    // Forces a read when the file returns, even with its old time and size.
    read_ = false;
    return {nullptr, problem_, changed};
  }
  if (Unchanged(time, size)) return {text_, problem_, false};
  return Read(time, size);
}

bool WatchedFile::Unchanged(fs::file_time_type time, uintmax_t size) const {
  if (!read_ || time != time_ || size != size_) return false;
  // A file written less than two seconds before it was read is read again, as a second write could
  // leave the same time and size.
  return readAt_ - time_ >= std::chrono::seconds(2);
}

WatchedFile::Look WatchedFile::Read(fs::file_time_type time, uintmax_t size) {
  const auto before = text_;
  const std::string problemBefore = problem_;
  read_ = true;
  time_ = time;
  size_ = size;
  readAt_ = fs::file_time_type::clock::now();
  if (size > maxBytes_) {
    text_.reset();
    problem_ =
        "config file " + path_.string() + " is larger than " + std::to_string(maxBytes_) + " bytes";
  } else {
    std::ifstream in(path_, std::ios::binary);
    std::string text;
    text.reserve(size);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The file may have grown since its size was taken.
    if (!in.bad() && text.size() <= maxBytes_) {
      text_ = std::make_shared<const std::string>(std::move(text));
      problem_.clear();
    } else {
      text_.reset();
      problem_ = "config file " + path_.string() + " cannot be read";
    }
  }
  // Judged by content, so a file merely touched is not a change.
  const bool changed =
      problem_ != problemBefore || !text_ != !before || (text_ && before && *text_ != *before);
  return {text_, problem_, changed};
}

}  // namespace egress::remoteconfig
