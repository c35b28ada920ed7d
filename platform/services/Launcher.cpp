#include "platform/services/Launcher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace egress {

namespace {
// In the grandchild, after fork: only calls that are safe there.
[[noreturn]] void Exec(char* const* argv, int report) {
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  execvp(argv[0], argv);
  int failure = errno;
  [[maybe_unused]] ssize_t n = write(report, &failure, sizeof failure);
  _exit(127);
}
}  // namespace

bool LaunchDetached(const std::vector<std::string>& args, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (args.empty() || args[0].empty()) return fail("no program given");
  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful exec closes it.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  pid_t child = fork();
  if (child < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return fail(std::string("fork: ") + std::strerror(errno));
  }
  if (child == 0) {
    // The middle process leaves at once, so the program is adopted by init and never
    // lingers as a zombie of ours.
    close(pipeFds[0]);
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) Exec(argv.data(), pipeFds[1]);
    _exit(grandchild < 0 ? 1 : 0);
  }
  close(pipeFds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int failure = 0;
  ssize_t n;
  while ((n = read(pipeFds[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(pipeFds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fail("fork: the program's process could not be made");
  if (n == static_cast<ssize_t>(sizeof failure))
    return fail("cannot run '" + args[0] + "': " + std::strerror(failure));
  return true;
}

bool IsWebUrl(std::string_view url) {
  if (url.size() > 2048) return false;
  auto startsWith = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  size_t rest = startsWith("https://") ? 8 : startsWith("http://") ? 7 : 0;
  if (rest == 0) return false;
  // The host runs to the first '/', '?' or '#'; it may not be empty.
  size_t hostEnd = url.find_first_of("/?#", rest);
  if ((hostEnd == std::string_view::npos ? url.size() : hostEnd) == rest) return false;
  static constexpr std::string_view Allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
  return url.find_first_not_of(Allowed) == std::string_view::npos;
}

}  // namespace egress
