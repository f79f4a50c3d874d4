/*
 * Answers git's credential request, read from standard input, with a username and password fetched
 * over gRPC. run_credential_helper parses the input into a RequestMap; fetch_credential lists the
 * stored credentials' metadata, lets select_credential pick one and only then asks for that one's
 * secret. There are three outcomes: an Answer is printed, a Failure is reported with status 1, and
 * neither of them means status 0 with nothing on standard output, so git can go on without this
 * helper. Messages go to standard error, because git reads standard output as the answer.
 */
#include "modes/credential_helper.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "ostrel/common/forge.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/base/utf8.h"
#include "ostrel/common/endpoints.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::modes {
namespace {

namespace v1 = gitclient::v1;

// A silent service must not hold git up for ever; git then goes on without an answer.
constexpr auto kConnectBound = std::chrono::seconds(5);
constexpr auto kCallBound = std::chrono::seconds(30);

// These are the kinds the header calls token, proxy and other. A number not listed here, including
// one added later, is not offered to git.
bool eligible_kind(int kind) { return kind == 1 || kind == 3 || kind == 4; }

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Splits at dots and drops empty parts: "a.b..c" gives a, b, c. After a trailing dot, start equals
// host.size(), which substr still accepts; the empty rest is dropped and the loop ends.
std::vector<std::string> host_parts(const std::string& host) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    std::string part = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!part.empty()) parts.push_back(part);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool contains_any(const std::string& text, const std::vector<std::string>& parts) {
  return std::any_of(parts.begin(), parts.end(), [&](const auto& p) { return text.find(p) != std::string::npos; });
}

// Ranks a credential that answers_request has already accepted. The first matching branch sets the
// base points and the later tests add to them. For q "git.corp" and user "Ann", a credential
// labelled "work" with host "git.corp" and username "ann" gets 60 for the host, 25 for a host
// part, 5 for having a username and 30 for the equal one, 120 in all. Only the credential's fields
// and the user are lowered here, so q and parts must arrive in lower case.
int score(const v1::CredentialMetadata& c, const std::string& q, const std::vector<std::string>& parts,
          const std::optional<std::string>& user) {
  std::string label = ascii_lower(c.label()), service = ascii_lower(c.service()), host = ascii_lower(c.host()),
              username = ascii_lower(c.username());
  int points = 0;
  if (label.find(q) != std::string::npos) points = 50;
  else if (!host.empty() && normalize_forge_host(host) == q) points = 60;
  else if (!service.empty() && contains_any(service, parts)) points = 35;
  else if (contains_any(label, parts)) points = 20;
  if (!host.empty() && contains_any(host, parts)) points += 25;
  if (!username.empty() && username.find(q) != std::string::npos) points += 10;
  if (!c.username().empty()) {
    points += 5;
    if (user && ascii_lower(*user) == username) points += 30;
  }
  return points;
}

// Checks that the address is a URI with a host (and, when given, a numeric port).
bool valid_uri(const std::string& address) {
  auto scheme_end = address.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return false;
  for (char c : address) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f || std::strchr("\"<>\\^`{|}", c)) return false;
  }
  std::string authority = address.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Drops the user info up to the last '@': "u@v@h:80" leaves "h:80".
  authority = authority.substr(authority.find('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
  std::string port;
  // A bracketed host contains colons of its own, so the port is looked for only behind the closing
  // bracket: "[a:b]:50" gives port "50", while "[]" and "[a:b]x" are refused.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos || close == 1) return false;
    std::string rest = authority.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    if (!rest.empty()) port = rest.substr(1);
  } else {
    auto colon = authority.find(':');
    if (authority.empty() || colon == 0) return false;
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  // The order matters: stoul sees only digits, and at most five of them, so it can neither throw
  // nor overflow. 65535 passes, 65536 does not, and an empty port as in "h:" is accepted.
  return std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) && port.size() <= 5 &&
         (port.empty() || std::stoul(port) <= 65535);
}

std::string code_name(grpc::StatusCode code) {
  // Indexed by gRPC's numeric status codes 0 to 16, so the names must keep their positions. A
  // number past the table prints as, for example, "code 17".
  static const char* names[] = {
      "OK",        "CANCELLED",      "UNKNOWN",           "INVALID_ARGUMENT",   "DEADLINE_EXCEEDED",
      "NOT_FOUND", "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
      "ABORTED",   "OUT_OF_RANGE",   "UNIMPLEMENTED",     "INTERNAL",           "UNAVAILABLE",
      "DATA_LOSS", "UNAUTHENTICATED"};
  auto i = static_cast<size_t>(code);
  return i < sizeof names / sizeof names[0] ? names[i] : "code " + std::to_string(i);
}

std::string status_text(const grpc::Status& st) { return code_name(st.error_code()) + ": " + st.error_message(); }

// Waits until the channel is ready; false when it fails or the bound passes.
bool connect(const std::shared_ptr<grpc::Channel>& channel) {
  auto deadline = std::chrono::system_clock::now() + kConnectBound;
  // Passing true makes an idle channel start connecting; without it the state might never change
  // before the deadline.
  auto state = channel->GetState(true);
  while (state != GRPC_CHANNEL_READY) {
    // The first failed attempt ends the wait, although gRPC would go on retrying, so a service
    // that is not running costs git little time.
    if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN) return false;
    // The deadline is one point in time for the whole loop, so passing through several states does
    // not extend the bound.
    if (!channel->WaitForStateChange(state, deadline)) return false;
    state = channel->GetState(true);
  }
  return true;
}

// gRPC deadlines are absolute times, so this is called just before each request. The context is
// made inside the calling lambda because a ClientContext must not be reused for a second call.
void with_deadline(grpc::ClientContext& rpc_ctx) {
  rpc_ctx.set_deadline(std::chrono::system_clock::now() + kCallBound);
}

}  // namespace

RequestMap parse_input(std::string_view text) {
  RequestMap map;
  for_each_line(text, [&](std::size_t, std::string_view line) {
    if (trim_unicode_white_space(line).empty()) return false;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    // Only the first '=' separates key and value, so "path=a=b" stores "a=b" under "path". A
    // repeated key keeps its last value.
    map[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    return false;
  });
  return map;
}

CredentialTarget credential_target(const v1::CredentialMetadata& credential) {
  CredentialTarget target{normalize_host_and_port(credential.host()), "https"};
  std::string_view raw = trim_unicode_white_space(credential.host());
  if (auto scheme = raw.find("://"); scheme != std::string_view::npos)
    target.protocol = ascii_lower(std::string(raw.substr(0, scheme)));
  return target;
}

bool answers_request(const v1::CredentialMetadata& credential, const std::string& host, const std::string& protocol) {
  // An empty host is refused at once, so it cannot match a credential whose own host normalises to
  // nothing.
  if (!eligible_kind(credential.kind()) || host.empty()) return false;
  CredentialTarget target = credential_target(credential);
  // The host is compared as given and must already be normalised; only the protocol is lowered
  // here. A request without a protocol arrives as an empty string and does not match the default
  // "https".
  return target.host == host && target.protocol == ascii_lower(protocol);
}

const v1::CredentialMetadata* select_credential(const std::vector<v1::CredentialMetadata>& listed,
                                                const std::optional<std::string>& host,
                                                const std::optional<std::string>& user,
                                                const std::optional<std::string>& preferred_id,
                                                const std::string& protocol) {
  // Nothing is offered to a host or protocol the credential is not for, bound or not.
  if (!host) return nullptr;
  // A request that names a user skips the preferred credential and leaves the choice to the
  // scores, where an equal username counts 30 points. A blank name counts as none.
  const bool names_user = user && !is_blank(*user);
  if (preferred_id && !names_user) {
    // A preferred id that is not listed, or is not for this host and protocol, falls through to
    // the scoring below.
    for (const auto& c : listed)
      if (c.id() == *preferred_id && answers_request(c, *host, protocol)) return &c;
  }
  const auto parts = host_parts(*host);
  const v1::CredentialMetadata* best = nullptr;
  int best_score = 0;
  for (const auto& c : listed) {
    if (!answers_request(c, *host, protocol)) continue;
    int s = score(c, *host, parts, user);
    // The comparison is strict, so the earlier credential wins a tie; testing best first lets a
    // candidate in even with 0 points.
    if (!best || s > best_score) {
      best = &c;
      best_score = s;
    }
  }
  // Points into `listed`, which must outlive the result.
  return best;
}

// Used when neither the credential nor the request gives a username. The host is matched by
// substring, in any case of letters.
std::string default_username(const std::optional<std::string>& host) {
  if (host) {
    std::string h = ascii_lower(*host);
    if (h.find("bitbucket") != std::string::npos) return "x-token-auth";
    if (h.find("azure") != std::string::npos) return "azure";
  }
  return "git";
}

std::string credential_service_address() {
  std::string addr = client_address_from_env(kCredEndpoint);
  if (addr.starts_with(kUnixAddressPrefix)) return addr;
  if (addr.rfind("http://", 0) == 0 || addr.rfind("https://", 0) == 0) return addr;
  return "http://" + addr;
}

// The local checks come first, then the connection, the listing and the secret. Trouble up to the
// connection is only printed and leaves *failure untouched, so the mode still ends with status 0;
// a failed call or a refused answer sets it and leads to status 1. `failure` must not be null.
std::optional<Answer> fetch_credential(const RequestMap& request, Failure* failure) {
  auto host = query_host(request);
  std::optional<std::string> user;
  if (auto it = request.find("username"); it != request.end()) user = it->second;
  std::string protocol;
  if (auto it = request.find("protocol"); it != request.end()) protocol = it->second;

  std::string address = credential_service_address();
  if (!address.starts_with(kUnixAddressPrefix) && !valid_uri(address)) {
    std::cerr << "Ostrel credential helper: invalid credential helper address\n";
    return std::nullopt;
  }
  // The service's socket lies in the run directory, whose folder is all that keeps other users
  // out: in one that is not this user's own, whoever listens there would hand git a credential of
  // their choosing. Its check comes with the token, which the service needs anyway.
  if (Result<std::string> token = service_token(); !token) {
    std::cerr << "Ostrel credential helper: " << token.error().message << "\n";
    return std::nullopt;
  }
  std::shared_ptr<grpc::Channel> channel;
  // An address the channel cannot be made for is a service out of reach, said so below; git then
  // goes on without an answer from this helper.
  try {
    channel = make_backend_channel(address);
  } catch (const std::exception&) { channel.reset(); }
  if (!channel || !connect(channel)) {
    std::cerr << "Ostrel credential helper: unable to connect to credential service\n";
    return std::nullopt;
  }
  CredentialServiceClient client(channel);

  v1::ListCredentialsResponse list;
  grpc::Status st = client.call([&](auto& stub) {
    grpc::ClientContext rpc_ctx;
    with_deadline(rpc_ctx);
    return stub.ListCredentials(&rpc_ctx, v1::ListCredentialsRequest(), &list);
  });
  if (!st.ok()) {
    *failure = {"listing credentials", {status_text(st)}};
    return std::nullopt;
  }
  if (list.items().empty()) return std::nullopt;
  std::vector<v1::CredentialMetadata> listed(list.items().begin(), list.items().end());
  std::vector<std::string> problems;
  // Problems met while looking up the preference are printed but do not stop the selection, which
  // goes on with whatever came back, possibly no preference.
  auto preferred = remote::preferred_credential_id_for_query(request, &problems);
  for (const std::string& problem : problems) std::cerr << "Ostrel credential helper: " << problem << "\n";
  const v1::CredentialMetadata* chosen = select_credential(listed, host, user, preferred, protocol);
  if (!chosen) return std::nullopt;

  v1::CredentialSecret secret;
  st = client.call([&](auto& stub) {
    grpc::ClientContext rpc_ctx;
    with_deadline(rpc_ctx);
    v1::RevealCredentialRequest req;
    req.set_id(chosen->id());
    return stub.RevealCredential(&rpc_ctx, req, &secret);
  });
  if (!st.ok()) {
    *failure = {"revealing credential", {status_text(st)}};
    return std::nullopt;
  }
  // The description sent along with the secret takes precedence over the listed one. The username
  // then comes from that description, else from the request, else from the host's default.
  const v1::CredentialMetadata& description = secret.has_credential() ? secret.credential() : *chosen;
  Answer answer;
  if (!description.username().empty()) answer.username = description.username();
  else if (user) answer.username = *user;
  else answer.username = default_username(host);
  answer.password = secret.secret();
  // A line break would end the value early and let the rest be read as further keys.
  if (has_line_break(answer.password)) {
    *failure = {"refusing a credential whose secret contains a line break", {}};
    return std::nullopt;
  }
  if (has_line_break(answer.username)) {
    *failure = {"refusing a credential whose user name contains a line break", {}};
    return std::nullopt;
  }
  return answer;
}

namespace {

int report(const Failure& failure) {
  std::string text = "Error: " + failure.message + "\n";
  // Causes are numbered only when there are several: one prints as "x", two as "0: x" and "1: y".
  if (!failure.causes.empty()) {
    text += "\nCaused by:\n";
    for (size_t i = 0; i < failure.causes.size(); ++i)
      text +=
          "    " + (failure.causes.size() > 1 ? std::to_string(i) + ": " : std::string()) + failure.causes[i] + "\n";
  }
  std::cerr << text;
  return 1;
}

}  // namespace

int run_credential_helper(int argc, char** argv) {
  std::string action = argc > 2 ? argv[2] : "get";
  std::string input;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is neither the end of the input nor an error, so it is
      // tried again.
      if (errno == EINTR) continue;
      return report({"reading credential input", {std::strerror(errno)}});
    }
    input.append(buf, static_cast<size_t>(n));
  }
  if (!is_valid_utf8(input)) return report({"reading credential input", {"stream did not contain valid UTF-8"}});
  RequestMap request = parse_input(input);
  // Git sends a description for "store" and "erase" too. The input is read and checked for them as
  // well, but they end here with success and nothing changed.
  if (action != "get") return 0;
  Failure failure;
  auto answer = fetch_credential(request, &failure);
  // Looked at before the answer, because fetch_credential returns none both for a failure and for
  // having nothing to offer; only the message tells them apart.
  if (!failure.message.empty()) return report(failure);
  if (!answer) return 0;
  // The values are written raw, one per line, which relies on fetch_credential having refused line
  // breaks. The empty line ends the answer.
  std::cout << "username=" << answer->username << "\npassword=" << answer->password << "\n\n" << std::flush;
  return 0;
}

}  // namespace ostrel::git_core::modes
