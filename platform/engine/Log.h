#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace egress {

enum class LogLevel { Debug, Info, Warning, Error };
std::string_view LogLevelName(LogLevel level);

// The log of one device. The game switches output off at start-up; an operator turns it
// back on with the environment variable EGRESS_LOG=1 or a command-line flag, which wins
// over the game's switch. Captured lines (for tests) are kept whatever the switch says,
// so a test can read what a normal, silent run would have written.
class Log {
 public:
  explicit Log(std::string deviceName = {});

  void Write(LogLevel level, std::string_view message);
  void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
  void Info(std::string_view message) { Write(LogLevel::Info, message); }
  void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  void Error(std::string_view message) { Write(LogLevel::Error, message); }

  // The game's switch ("log output off at start-up").
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Enabled() const { return enabled_ || forcedOn_; }
  // The operator's switch; wins over SetEnabled(false).
  void SetForcedOn(bool forced) { forcedOn_ = forced; }
  // Whether lines that pass the switches reach standard error (on in executables).
  void SetEcho(bool echo) { echo_ = echo; }
  void SetMinimumLevel(LogLevel level) { minimum_ = level; }
  // Extra destination for lines that pass the switches (a file, a console window).
  void SetSink(std::function<void(LogLevel, std::string_view)> sink) { sink_ = std::move(sink); }

  // Capture keeps every line written, switched off or not: "level: message".
  void StartCapture() { capturing_ = true; }
  const std::vector<std::string>& Captured() const { return captured_; }
  void ClearCaptured() { captured_.clear(); }
  bool Contains(std::string_view fragment) const;

  // True when EGRESS_LOG is set to a value other than "" and "0".
  static bool ForcedOnByEnvironment();

 private:
  std::string deviceName_;
  bool enabled_ = true;
  bool forcedOn_ = false;
  bool echo_ = false;
  bool capturing_ = false;
  LogLevel minimum_ = LogLevel::Debug;
  std::function<void(LogLevel, std::string_view)> sink_;
  std::vector<std::string> captured_;
};

}  // namespace egress
