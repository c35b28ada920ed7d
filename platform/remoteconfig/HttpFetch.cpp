/*
 * Makes one GET request and folds every way it can end into a FetchReply. Two callbacks run inside
 * client.Get: the first records the status and Retry-After, the second gathers the body, and
 * either ends the transfer by returning false. The flags they leave behind then decide which error
 * is reported.
 */
#include "platform/remoteconfig/HttpFetch.h"

#include <httplib.h>
#include <chrono>

namespace egress::remoteconfig {

namespace {

using Steady = std::chrono::steady_clock;

// Bytes of an error page worth reading before the connection is dropped.
constexpr size_t ErrorBodyBytes = 4096;

}  // namespace

FetchReply FetchDocument(const FetchRequest& request, const std::atomic<bool>& stopping) {
  FetchReply reply;
  reply.id = request.id;
  const auto timeout = std::chrono::milliseconds(request.timeoutMs);
  const auto deadline = Steady::now() + timeout;

  httplib::Client client(request.address.host, request.address.port);
  client.set_connection_timeout(timeout);
  client.set_read_timeout(timeout);
  client.set_write_timeout(timeout);
  client.set_keep_alive(false);
  // A redirect is not followed; its own status comes back like any other that is not 200.
  client.set_follow_location(false);
  client.set_decompress(false);

  bool tooLarge = false;
  bool tooSlow = false;
  auto onResponse = [&](const httplib::Response& response) {
    // Must be set before the body arrives, since onContent picks its size limit by it.
    reply.httpStatus = response.status;
    if (response.has_header("Retry-After"))
      reply.retryAfter = response.get_header_value("Retry-After");
    return !stopping;
  };
  // The read time-out only bounds each read; the deadline bounds the whole body, so a
  // server that drips bytes cannot hold the fetch.
  auto onContent = [&](const char* data, size_t length) {
    if (stopping) return false;
    if (Steady::now() > deadline) {
      tooSlow = true;
      return false;
    }
    const size_t limit = reply.httpStatus == 200 ? request.maxBytes : ErrorBodyBytes;
    // A body of exactly the limit passes. Only a 200 counts as too large; a long error page is
    // merely cut short and keeps its status.
    if (reply.body.size() + length > limit) {
      tooLarge = reply.httpStatus == 200;
      return false;
    }
    reply.body.append(data, length);
    return true;
  };
  httplib::Headers headers = {{"Accept", "application/json"}};
  auto result = client.Get(request.address.path, headers, onResponse, onContent);

  // The flags come before the result, because a callback that returned false also makes Get fail,
  // and that failure would hide the real cause.
  if (tooLarge) {
    reply.error = "document is larger than " + std::to_string(request.maxBytes) + " bytes";
    reply.httpStatus = 0;
  } else if (tooSlow) {
    reply.error = "no whole answer within " + std::to_string(request.timeoutMs) + " ms";
    reply.httpStatus = 0;
  } else if (stopping) {
    reply.error = "the service is shutting down";
    reply.httpStatus = 0;
  } else if (!result && reply.httpStatus == 0) {
    reply.error =
        "no answer from " + request.address.ToString() + ": " + httplib::to_string(result.error());
  } else if (!result && reply.httpStatus == 200) {
    reply.error = "the answer from " + request.address.ToString() +
                  " broke off: " + httplib::to_string(result.error());
    // Left at 200, the partial body would pass for a whole document.
    reply.httpStatus = 0;
  }
  if (reply.httpStatus != 200) reply.body.clear();
  return reply;
}

}  // namespace egress::remoteconfig
