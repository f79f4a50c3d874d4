/*
 * Turns libgit2 failures into gRPC statuses and holds small text and process helpers. An error is
 * captured by last_libgit2_error, rendered by libgit2_error_text and wrapped by map_git_err, which
 * answers INTERNAL whatever the failure was. Whitespace trimming runs on a local UTF-8 decoder, so
 * it works on code points and copes with invalid bytes. current_exe_path and shell_double_quote
 * supply the parts of the credential-helper command that make_process_globals builds.
 */
#include "base/errors.h"

#include <git2.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <climits>
#include <cstdint>
#include <string>

namespace ostrel::git_core {
namespace {

const char* class_name(int klass) {
  switch (klass) {
    case GIT_ERROR_NOMEMORY: return "NoMemory";
    case GIT_ERROR_OS: return "Os";
    case GIT_ERROR_INVALID: return "Invalid";
    case GIT_ERROR_REFERENCE: return "Reference";
    case GIT_ERROR_ZLIB: return "Zlib";
    case GIT_ERROR_REPOSITORY: return "Repository";
    case GIT_ERROR_CONFIG: return "Config";
    case GIT_ERROR_REGEX: return "Regex";
    case GIT_ERROR_ODB: return "Odb";
    case GIT_ERROR_INDEX: return "Index";
    case GIT_ERROR_OBJECT: return "Object";
    case GIT_ERROR_NET: return "Net";
    case GIT_ERROR_TAG: return "Tag";
    case GIT_ERROR_TREE: return "Tree";
    case GIT_ERROR_INDEXER: return "Indexer";
    case GIT_ERROR_SSL: return "Ssl";
    case GIT_ERROR_SUBMODULE: return "Submodule";
    case GIT_ERROR_THREAD: return "Thread";
    case GIT_ERROR_STASH: return "Stash";
    case GIT_ERROR_CHECKOUT: return "Checkout";
    case GIT_ERROR_FETCHHEAD: return "FetchHead";
    case GIT_ERROR_MERGE: return "Merge";
    case GIT_ERROR_SSH: return "Ssh";
    case GIT_ERROR_FILTER: return "Filter";
    case GIT_ERROR_REVERT: return "Revert";
    case GIT_ERROR_CALLBACK: return "Callback";
    case GIT_ERROR_CHERRYPICK: return "CherryPick";
    case GIT_ERROR_DESCRIBE: return "Describe";
    case GIT_ERROR_REBASE: return "Rebase";
    case GIT_ERROR_FILESYSTEM: return "Filesystem";
    case GIT_ERROR_PATCH: return "Patch";
    case GIT_ERROR_WORKTREE: return "Worktree";
    case GIT_ERROR_SHA: return "Sha1";
    case GIT_ERROR_HTTP: return "Http";
    case GIT_ERROR_INTERNAL: return "Internal";
    default: return nullptr;
  }
}

// A null result makes libgit2_error_text leave the code out. The plain GIT_ERROR has no case here.
const char* code_name(int code) {
  switch (code) {
    case GIT_ENOTFOUND: return "NotFound";
    case GIT_EEXISTS: return "Exists";
    case GIT_EAMBIGUOUS: return "Ambiguous";
    case GIT_EBUFS: return "BufSize";
    case GIT_EUSER: return "User";
    case GIT_EBAREREPO: return "BareRepo";
    case GIT_EUNBORNBRANCH: return "UnbornBranch";
    case GIT_EUNMERGED: return "Unmerged";
    case GIT_ENONFASTFORWARD: return "NotFastForward";
    case GIT_EINVALIDSPEC: return "InvalidSpec";
    case GIT_ECONFLICT: return "Conflict";
    case GIT_ELOCKED: return "Locked";
    case GIT_EMODIFIED: return "Modified";
    case GIT_EAUTH: return "Auth";
    case GIT_ECERTIFICATE: return "Certificate";
    case GIT_EAPPLIED: return "Applied";
    case GIT_EPEEL: return "Peel";
    case GIT_EEOF: return "Eof";
    case GIT_EINVALID: return "Invalid";
    case GIT_EUNCOMMITTED: return "Uncommitted";
    case GIT_EDIRECTORY: return "Directory";
    case GIT_EMERGECONFLICT: return "MergeConflict";
    case GIT_EMISMATCH: return "HashsumMismatch";
    case GIT_EINDEXDIRTY: return "IndexDirty";
    case GIT_EAPPLYFAIL: return "ApplyFail";
    case GIT_EOWNER: return "Owner";
    default: return nullptr;
  }
}

// One decoded code point, or -1 for an invalid sequence (then `len` is the maximal invalid
// prefix length, at least 1, as lossy decoders replace it).
int32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  len = 1;
  if (c < 0x80) return c;
  int n;
  // These bounds apply to the second byte only. Narrowing them rejects overlong forms (E0, F0),
  // surrogates (ED) and values above U+10FFFF (F4).
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 1;
  else if (c == 0xE0) { n = 2; lo = 0xA0; }
  else if (c >= 0xE1 && c <= 0xEC) n = 2;
  else if (c == 0xED) { n = 2; hi = 0x9F; }
  else if (c >= 0xEE && c <= 0xEF) n = 2;
  else if (c == 0xF0) { n = 3; lo = 0x90; }
  else if (c >= 0xF1 && c <= 0xF3) n = 3;
  else if (c == 0xF4) { n = 3; hi = 0x8F; }
  else return -1;
  int32_t cp = c & (n == 1 ? 0x1F : n == 2 ? 0x0F : 0x07);
  for (int k = 1; k <= n; ++k) {
    // A sequence cut short keeps the len reached so far: E2 82 at the end of the text returns -1
    // with len 2, so the caller steps over both bytes at once.
    if (i + k >= s.size()) return -1;
    unsigned char t = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (t < l || t > h) return -1;
    // Each further byte adds six bits: E3 80 80 goes 3, 192, 12288, which is U+3000 and counts as
    // whitespace in is_ws.
    cp = (cp << 6) | (t & 0x3F);
    len = k + 1;
  }
  return cp;
}

// These are the code points with Unicode's White_Space property. The zero-width space U+200B is
// not among them, so trim_ws keeps it.
bool is_ws(int32_t cp) {
  return (cp >= 9 && cp <= 13) || cp == 32 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

}  // namespace

// libgit2 keeps its last error per thread and later calls may replace it, so call this straight
// after the failing call. The message is copied, so the result stays valid afterwards.
Libgit2Error last_libgit2_error(int code) {
  Libgit2Error e;
  e.code = code;
  if (const git_error* err = git_error_last(); err && err->message) {
    e.klass = err->klass;
    e.message = err->message;
  }
  return e;
}

// A message "x" with class 4 and code -3 gives "x; class=Reference (4); code=NotFound (-3)". A
// class without a name is still printed, as Unknown, whereas a code without one adds nothing.
std::string libgit2_error_text(const Libgit2Error& e) {
  std::string out = e.message;
  if (e.klass != GIT_ERROR_NONE) {
    const char* name = class_name(e.klass);
    out += "; class=" + std::string(name ? name : "Unknown") + " (" + std::to_string(e.klass) + ")";
  }
  if (const char* name = code_name(e.code); name && e.code != GIT_ERROR)
    out += "; code=" + std::string(name) + " (" + std::to_string(e.code) + ")";
  return out;
}

grpc::Status map_git_err(std::string_view code, std::string_view context, const Libgit2Error& error) {
  return map_git_err(code, context, libgit2_error_text(error));
}

grpc::Status map_git_err(std::string_view code, std::string_view context, std::string_view error_text) {
  std::string msg;
  // The 5 covers the fixed characters: a colon and space, a space and opening bracket, and the
  // closing bracket.
  msg.reserve(code.size() + context.size() + error_text.size() + 5);
  msg.append(code).append(": ").append(context).append(" (").append(error_text).append(")");
  return grpc::Status(grpc::StatusCode::INTERNAL, msg);
}

std::string trim_ws(std::string_view s) {
  std::size_t start = 0, end = 0, i = 0;
  bool seen = false;
  while (i < s.size()) {
    std::size_t len;
    int32_t cp = decode(s, i, len);
    // Invalid bytes count as content, so they are kept and stop the trimming.
    if (cp < 0 || !is_ws(cp)) {
      if (!seen) start = i;
      seen = true;
      // The end moves forward with every non-blank code point, so inner whitespace stays and only
      // the trailing run is cut.
      end = i + len;
    }
    i += len;
  }
  return seen ? std::string(s.substr(start, end - start)) : std::string();
}

// Empty text also gives true.
bool is_unicode_ws_only(std::string_view s) { return trim_ws(s).empty(); }

std::string shell_double_quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // These four characters keep a special meaning inside double quotes in a POSIX shell. The text
    // a$b becomes "a\$b", which the shell reads back as a$b.
    if (c == '\\' || c == '"' || c == '$' || c == '`') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string new_uuid_v4() {
  uuid_t id;
  uuid_generate_random(id);
  // A UUID takes 36 characters, plus the terminating zero.
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

std::optional<std::string> current_exe_path() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink cuts a long path without an error and adds no terminator, so a completely filled
  // buffer is treated as a failure. The caller in make_process_globals then leaves the credential
  // helper unset.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
  buf.resize(static_cast<std::size_t>(n));
  return lossy_utf8(buf);
}

}  // namespace ostrel::git_core
