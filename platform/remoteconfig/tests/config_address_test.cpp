#include "platform/remoteconfig/ConfigAddress.h"

#include <gtest/gtest.h>

namespace egress::remoteconfig {
namespace {

TEST(ConfigAddress, ReadsHostPortAndPath) {
  struct Row {
    std::string text, host;
    int port;
    std::string path;
  };
  // A missing port reads as 80 and a missing path as /config, but a lone "/" is a path and stays.
  // The query is kept as part of the path.
  const std::vector<Row> rows = {
      {"http://127.0.0.1:5056/config", "127.0.0.1", 5056, "/config"},
      {"http://config.example:8080", "config.example", 8080, "/config"},
      {"http://localhost/game/tuning.json?v=2", "localhost", 80, "/game/tuning.json?v=2"},
      {"http://localhost/", "localhost", 80, "/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string error;
    auto a = ParseConfigAddress(row.text, error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->host, row.host);
    EXPECT_EQ(a->port, row.port);
    EXPECT_EQ(a->path, row.path);
  }
}

TEST(ConfigAddress, RefusesWhatItCannotFetch) {
  // The second text is a piece of the expected error, so a row refused for another reason fails
  // too. Ports fail at 0, above 65535, with a letter in them, and when nothing follows the colon.
  // The line break in the last row would otherwise start a header line of its own in the request.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"https://localhost/config", "does not start with http://"},
      {"localhost:5056", "does not start with http://"},
      {"", "does not start with http://"},
      {"http://", "no valid host"},
      {"http://:5056/config", "no valid host"},
      {"http://user@localhost/config", "no valid host"},
      {"http://local host/config", "no valid host"},
      {"http://localhost:0/config", "port"},
      {"http://localhost:70000/config", "port"},
      {"http://localhost:50x/config", "port"},
      {"http://localhost:/config", "port"},
      {"http://localhost/con fig", "path"},
      {"http://localhost/config\r\nX: y", "path"},
  };
  for (const auto& [text, fragment] : rows) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseConfigAddress(text, error));
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace egress::remoteconfig
