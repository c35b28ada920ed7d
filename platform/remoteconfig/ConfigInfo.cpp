/*
 * Gives the states and times of the service a readable form.
 */
#include "platform/remoteconfig/ConfigInfo.h"

#include <ctime>

namespace egress::remoteconfig {

const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableUnspecified:
      return "UnavailableUnspecified";
    case DependencyStatus::UnavailableInvalidAddress:
      return "UnavailableInvalidAddress";
    case DependencyStatus::UnavailableNoWorker:
      return "UnavailableNoWorker";
  }
  // Reached only by a number cast to the enum that matches none of its names. Leaving out a
  // default case lets the compiler warn when a new enumerator has no name here.
  return "?";
}

const char* FetchStatusName(FetchStatus status) {
  switch (status) {
    case FetchStatus::NoFetchYet:
      return "NoFetchYet";
    case FetchStatus::Pending:
      return "Pending";
    case FetchStatus::Success:
      return "Success";
    case FetchStatus::Failure:
      return "Failure";
  }
  return "?";
}

const char* FailureReasonName(FailureReason reason) {
  switch (reason) {
    case FailureReason::None:
      return "None";
    case FailureReason::Error:
      return "Error";
    case FailureReason::Throttled:
      return "Throttled";
    case FailureReason::Unknown:
      return "Unknown";
  }
  return "?";
}

std::string FormatTime(TimePoint time) {
  // floor rounds towards the past, also before the epoch: half a second before 1970 gives 23:59:59
  // and not 00:00:00.
  std::time_t t = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm utc{};
  // gmtime_r fills the caller's struct, so threads do not share a static one as with gmtime.
  gmtime_r(&t, &utc);
  char buffer[32];
  size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // A four-digit year makes 20 characters; if the text did not fit, n would be 0 and the result
  // empty.
  return std::string(buffer, n);
}

}  // namespace egress::remoteconfig
