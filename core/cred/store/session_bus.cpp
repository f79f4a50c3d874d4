/*
 * Decides which session bus this process will use by parsing the address list, making a trial
 * connection to its entries in turn and asking who owns the listener. Parsed entries are turned
 * back into text both for error messages and for the rewritten DBUS_SESSION_BUS_ADDRESS, so
 * parsing and escaping must stay inverse to each other. The first entry with a listener ends the
 * walk, as does one of a kind that is left to GLib; silent entries are passed over. For a socket
 * file the result also carries the descriptor that the rewritten address depends on.
 */
#include "store/session_bus.h"

#include "ostrel/common/listen_address.h"
#include "ostrel/common/listener_owner.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::cred::store {
namespace {

// One entry of an address list: "unix:path=/run/user/1000/bus,guid=…".
struct Entry {
  std::string transport;
  std::vector<std::pair<std::string, std::string>> keys;  // values unescaped, in order

  // The pointer leads into keys and holds only until that vector is changed.
  const std::string* value(std::string_view key) const {
    for (const auto& [k, v] : keys)
      if (k == key) return &v;
    return nullptr;
  }
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the percent escapes of D-Bus address values: "%2F" gives 2 * 16 + 15 = 47, which is '/'.
// A cut-off or non-hex escape fails the whole value.
std::optional<std::string> unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: in "a%2" the '%' is at 1 and 1 + 2 reaches the size 3, so it
    // fails, while "%2F" passes with 0 + 2 < 3.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own step passes the '%'.
    i += 2;
  }
  return out;
}

// The entries GLib would try, in order; one it could not read either ends the list.
std::vector<Entry> parse_address(std::string_view text) {
  std::vector<Entry> entries;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    std::string_view item = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Empty items, as in "a:;;b:" or after a closing ';', are skipped and do not end the list.
    if (item.empty()) continue;
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) break;
    Entry entry{std::string(item.substr(0, colon)), {}};
    for (std::string_view rest = item.substr(colon + 1); !rest.empty();) {
      const std::size_t comma = rest.find(',');
      std::string_view pair = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      const std::size_t eq = pair.find('=');
      // Returns the entries completed so far; the one being read is dropped along with everything
      // after it.
      if (eq == std::string_view::npos) return entries;
      auto value = unescape(pair.substr(eq + 1));
      if (!value) return entries;
      entry.keys.emplace_back(std::string(pair.substr(0, eq)), std::move(*value));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Writes an entry back in address form with its keys in their original order, for example
// "unix:path=/run/user/1000/bus".
std::string address_text(const Entry& entry) {
  std::string out = entry.transport + ":";
  for (std::size_t i = 0; i < entry.keys.size(); ++i) {
    // GLib returns a newly allocated string, which is freed once it has been copied into out.
    gchar* escaped = g_dbus_address_escape_value(entry.keys[i].second.c_str());
    out += (i ? "," : "") + entry.keys[i].first + "=" + escaped;
    g_free(escaped);
  }
  return out;
}

// kNone means no connection could be made, whatever the reason; kOther also covers a listener
// whose owner cannot be read.
enum class Listener { kNone, kOurs, kOther };

// Who listens on the Unix socket `name` (a path, or an abstract name after a NUL): a connection
// is made and closed, nothing is sent on it.
Listener listener_of(const std::string& name) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The strict bound leaves room for the NUL that ends a path in the zeroed addr.
  if (name.size() >= sizeof addr.sun_path) return Listener::kNone;
  std::memcpy(addr.sun_path, name.data(), name.size());
  // A path's length counts its closing NUL, an abstract name's must not, since there each counted
  // byte is part of the name. "/tmp/b" adds 6 + 1 to the offset, "\0bus" adds 4 + 0.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (name[0] ? 1 : 0));
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.fd < 0 || ::connect(fd.fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) return Listener::kNone;
  ucred peer{};
  socklen_t size = sizeof peer;
  // For a connected Unix socket the kernel reports the credentials of the process that called
  // listen, so nothing has to be asked of the peer.
  if (::getsockopt(fd.fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return Listener::kOther;
  // Root's is trusted as its folders are: root could read our secrets anyway.
  return peer.uid == ::geteuid() || peer.uid == 0 ? Listener::kOurs : Listener::kOther;
}

// The loopback addresses a TCP entry reaches; none for another host, a remote peer rather than
// a local user, left to GLib.
std::vector<ListenAddress> loopback_addresses(const Entry& entry) {
  const std::string* host = entry.value("host");
  const std::string* port = entry.value("port");
  if (!host || !port) return {};
  std::vector<std::string> hosts;
  // "localhost" may resolve to either family, so both addresses are checked; a bare IPv6 host gets
  // the brackets needed before ":port".
  if (*host == "localhost") hosts = {"127.0.0.1", "[::1]"};
  else hosts = {host->find(':') == std::string::npos ? *host : "[" + *host + "]"};
  std::vector<ListenAddress> out;
  for (const std::string& h : hosts)
    if (auto address = parse_listen_address(h + ":" + *port); address && address->is_loopback())
      out.push_back(*address);
  return out;
}

Error held_by_another_user(const std::string& address) {
  return {ErrorCode::kUnavailable, "the session bus " + address + " is held by another user"};
}

}  // namespace

Result<CheckedSessionBus> check_session_bus() {
  std::string listed;
  if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    listed = env;
  } else {
    // Where GLib looks without the variable; a missing file leaves it to GLib's other ways.
    const std::string bus = std::string(g_get_user_runtime_dir()) + "/bus";
    struct stat st {};
    // Leaves the environment untouched and returns no descriptor.
    if (::stat(bus.c_str(), &st) != 0) return CheckedSessionBus{};
    // Goes through address_text so that a path with reserved characters is escaped and survives
    // parse_address below.
    listed = address_text(Entry{"unix", {{"path", bus}}});
  }
  std::vector<Entry> entries = parse_address(listed);
  if (entries.empty()) return CheckedSessionBus{};
  for (Entry& entry : entries) {
    if (entry.transport == "tcp" || entry.transport == "nonce-tcp") {
      const std::vector<ListenAddress> addresses = loopback_addresses(entry);
      if (addresses.empty()) return CheckedSessionBus{};
      bool ours = false;
      for (const ListenAddress& address : addresses) {
        const ListenerOwnership owner = listener_ownership(address);
        if (owner == ListenerOwnership::kOther) return held_by_another_user(address_text(entry));
        ours = ours || owner == ListenerOwnership::kOurs;
      }
      if (!ours) continue;
      // A port a listener of ours holds cannot be taken from it.
      ::setenv("DBUS_SESSION_BUS_ADDRESS", address_text(entry).c_str(), 1);
      return CheckedSessionBus{};
    }
    // Ends the walk without looking at later entries, because GLib may already succeed with this
    // one.
    if (entry.transport != "unix") return CheckedSessionBus{};
    if (const std::string* abstract = entry.value("abstract")) {
      switch (listener_of(std::string(1, '\0') + *abstract)) {
        case Listener::kNone: continue;
        case Listener::kOther: return held_by_another_user(address_text(entry));
        case Listener::kOurs: break;
      }
      ::setenv("DBUS_SESSION_BUS_ADDRESS", address_text(entry).c_str(), 1);
      return CheckedSessionBus{};
    }
    std::string* path = nullptr;
    for (auto& [key, value] : entry.keys)
      if (key == "path") path = &value;
    if (!path) return CheckedSessionBus{};  // a listening form (tmpdir=, dir=): GLib refuses it
    // Taken before *path is replaced, so an error names the configured socket and not a descriptor
    // number.
    const std::string named = address_text(entry);
    // O_PATH gets a handle on the file itself; an ordinary open of a socket fails.
    UniqueFd pinned(::open(path->c_str(), O_PATH | O_CLOEXEC));
    if (pinned.fd < 0) continue;
    // Probing through the descriptor ties the answer to the file that the address will name, and
    // keeps the name short enough for sun_path.
    const std::string through = "/proc/self/fd/" + std::to_string(pinned.fd);
    switch (listener_of(through)) {
      case Listener::kNone: continue;
      case Listener::kOther: return held_by_another_user(named);
      case Listener::kOurs: break;
    }
    *path = through;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_text(entry).c_str(), 1);
    // The caller must hold the descriptor as long as the address is in use: once closed, its
    // number names nothing or some other file.
    return CheckedSessionBus{std::move(pinned)};
  }
  // Reached only when no listener answered on any entry and none was left to GLib.
  return Error{ErrorCode::kUnavailable, "no session bus answers at " + listed};
}

}  // namespace ostrel::cred::store
