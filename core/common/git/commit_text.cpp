/*
 * Turns a commit's text into UTF-8 by the encoding the commit records. Message and summary both go
 * through commit_text_utf8, which converts only when an encoding other than UTF-8 is named. Where
 * the conversion fails the bytes come back as they are, so callers may still receive text that is
 * not UTF-8.
 */
#include "ostrel/git/commit_text.h"

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git {
namespace {

// `bytes` converted from `encoding` to UTF-8 by iconv, or nothing when iconv does not know the
// encoding or the bytes are not valid in it.
std::optional<std::string> convert_to_utf8(std::string_view bytes, const char* encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* dst = out.data();
  std::size_t out_left = out.size();
  bool ok = true;
  while (in_left > 0) {
    if (iconv(cd, &in, &in_left, &dst, &out_left) != static_cast<std::size_t>(-1)) continue;
    // E2BIG only means the output is full: iconv has moved `in` and `dst` past what it converted,
    // so the loop resumes there with twice the room.
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    const std::size_t used = out.size() - out_left;
    out.resize(out.size() * 2);
    // Resizing may move the buffer, so the write position is worked out again.
    dst = out.data() + used;
    out_left = out.size() - used;
  }
  // A call without input writes what a stateful encoding still holds back.
  if (ok) iconv(cd, nullptr, nullptr, &dst, &out_left);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

bool names_utf8(std::string_view encoding) {
  return ascii_iequals(encoding, "UTF-8") || ascii_iequals(encoding, "UTF8");
}

}  // namespace

std::string commit_text_utf8(const git_commit* commit, const char* text) {
  if (!text) return {};
  const char* encoding = commit ? git_commit_message_encoding(commit) : nullptr;
  if (encoding && *encoding && !names_utf8(encoding))
    if (auto converted = convert_to_utf8(text, encoding); converted && is_valid_utf8(*converted))
      return std::move(*converted);
  return text;
}

std::string commit_message_utf8(const git_commit* commit) {
  return commit_text_utf8(commit, git_commit_message(commit));
}

std::string commit_summary_utf8(git_commit* commit) { return commit_text_utf8(commit, git_commit_summary(commit)); }

}  // namespace ostrel::git
