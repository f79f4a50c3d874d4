/*
 * Clears the way for the gateway's listening socket: prepare_gateway_socket removes what an
 * earlier run left, then binds and removes a trial socket so that an unusable path is reported
 * with its reason.
 */
#include "startup/gateway_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "startup/os_error_text.h"

namespace ostrel::gateway::startup {
namespace {

// Binds a throw-away socket at `path` to learn why the listener could not be bound; empty when it
// can be.
std::string unix_bind_error(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof addr.sun_path) return "socket path longer than 107 bytes";
  std::strcpy(addr.sun_path, path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // Saved at once, since close may overwrite errno.
  int err = errno;
  ::close(fd);
  if (rc != 0) return os_error_text(err);
  ::unlink(path.c_str());
  return {};
}

}  // namespace

Result<> prepare_gateway_socket(const std::filesystem::path& path) {
  struct stat st;
  // lstat judges a symbolic link itself, not its target, so the link is removed; a folder stays
  // and makes the bind fail.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
  if (std::string err = unix_bind_error(path); !err.empty())
    return Error{ErrorCode::kFailedPrecondition, "binding gateway UDS: " + err};
  return success();
}

}  // namespace ostrel::gateway::startup
