#pragma once

#include <chrono>
#include <string>

namespace egress::remoteconfig {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

// Whether the service can work on this device.
enum class DependencyStatus {
  Available,
  UnavailableUnspecified,     // not checked yet
  UnavailableInvalidAddress,  // the configured address cannot be used
  UnavailableNoWorker,        // the background thread that fetches could not start
};
const char* DependencyStatusName(DependencyStatus status);

// How the latest fetch went.
enum class FetchStatus { NoFetchYet, Pending, Success, Failure };
const char* FetchStatusName(FetchStatus status);

enum class FailureReason {
  None,       // the latest fetch did not fail
  Error,      // no address, no connection, a time-out, an HTTP error or a bad document
  Throttled,  // the server asked the device to wait; see ConfigInfo::throttledUntil
  Unknown,    // the fetch was cancelled before an answer came
};
const char* FailureReasonName(FailureReason reason);

// What the service knows about its fetches.
struct ConfigInfo {
  FetchStatus lastFetchStatus = FetchStatus::NoFetchYet;
  FailureReason failureReason = FailureReason::None;
  std::string failureMessage;  // what went wrong, when the latest fetch failed
  TimePoint throttledUntil{};  // no fetch reaches the server before this; epoch: never throttled
  TimePoint lastFetchTime{};   // the latest successful fetch; epoch: none yet
};

// How an asynchronous operation ended.
enum class TaskStatus { Succeeded, Faulted, Canceled };

struct FetchResult {
  TaskStatus status = TaskStatus::Succeeded;
  std::string error;  // what went wrong when faulted
  bool Succeeded() const { return status == TaskStatus::Succeeded; }
  bool Faulted() const { return status == TaskStatus::Faulted; }
  bool Canceled() const { return status == TaskStatus::Canceled; }
};

// UTC, to the second: "2024-05-01T12:00:05Z".
std::string FormatTime(TimePoint time);

}  // namespace egress::remoteconfig
