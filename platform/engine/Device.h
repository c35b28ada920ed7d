#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace egress {

enum class InternetReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

// Never dim or sleep the screen.
inline constexpr int SleepTimeoutNeverSleep = -1;
inline constexpr int SleepTimeoutSystemSetting = -2;

// What a device is and what the game has asked of it. Executables read the real values
// (Device::Detect); tests set them.
struct DeviceFacts {
  int systemMemoryMB = 4096;
  InternetReachability reachability = InternetReachability::ViaLocalAreaNetwork;
  std::string version = "1.0.0";
  std::string identifier = "com.egress.game";
  bool isAndroid = false;
};

class Device {
 public:
  explicit Device(DeviceFacts facts = {}) : facts_(std::move(facts)) {}
  // The facts of the machine this process runs on.
  static DeviceFacts Detect();

  DeviceFacts& Facts() { return facts_; }
  const DeviceFacts& Facts() const { return facts_; }
  int SystemMemoryMB() const { return facts_.systemMemoryMB; }
  InternetReachability Reachability() const { return facts_.reachability; }
  bool IsAndroid() const { return facts_.isAndroid; }

  // Requests of the game, which the frame loop and the window honour.
  int targetFrameRate = -1;  // -1: the platform's default
  int qualityLevel = 2;      // 0 is the lowest
  int sleepTimeout = SleepTimeoutSystemSetting;

  // Runtime permissions such as "android.permission.RECORD_AUDIO". A request is answered
  // on a later frame, as a system dialog would be; the answer comes from the policy
  // (granted unless a test set it otherwise).
  bool HasPermission(const std::string& name) const;
  void RequestPermission(const std::string& name, std::function<void(bool granted)> done);
  void SetPermissionAnswer(const std::string& name, bool granted) { answers_[name] = granted; }
  void GrantPermission(const std::string& name) { granted_[name] = true; }
  // Delivers the answers of pending requests; the App calls it once a frame.
  void DeliverPermissionAnswers();
  bool HasPendingPermissionRequests() const { return !pending_.empty(); }

 private:
  struct Request {
    std::string name;
    std::function<void(bool)> done;
  };
  DeviceFacts facts_;
  std::map<std::string, bool> answers_;
  std::map<std::string, bool> granted_;
  std::vector<Request> pending_;
};

}  // namespace egress
