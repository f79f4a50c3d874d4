/*
 * Turns diff text into a smaller patch by splitting it into line views, finding the "@@" lines and
 * copying the file header plus the selected part. Both extractors go through select_hunk first,
 * which picks the hunk by guard or by index, and they assign the output only on success. Cutting a
 * whole hunk copies its lines unchanged, while cutting one change rewrites the neighbouring
 * changes and recounts the header. The views point into the caller's text, which must outlive
 * them.
 */
#include "staging/patch.h"
#include "ostrel/common/text.h"

#include <limits>

namespace ostrel::git_core::staging {
namespace {

constexpr const char* kInvalidHeader = "Invalid hunk header";

// Accepts decimal digits alone and leaves `out` untouched on failure. Testing before multiplying
// keeps `v` from wrapping: with v = 1844674407370955161 a next digit 5 gives exactly the 64-bit
// maximum, while a 6 is refused.
bool parse_number(std::string_view num, std::uint64_t* out) {
  if (num.empty()) return false;
  std::uint64_t v = 0;
  for (char c : num) {
    if (c < '0' || c > '9') return false;
    auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = v;
  return true;
}

// "<start>[,<count>]": false when the start is not a number; `count` is left at 1 without a
// count and emptied when the count is not a number.
bool parse_range(std::string_view range, std::uint64_t* start, std::optional<std::uint64_t>* count) {
  auto comma = range.find(',');
  std::string_view num = comma == std::string_view::npos ? range : range.substr(0, comma);
  if (!num.empty() && num.front() == '+') num.remove_prefix(1);
  if (!parse_number(num, start)) return false;
  std::uint64_t c = 0;
  if (comma != std::string_view::npos)
    *count = parse_number(range.substr(comma + 1), &c) ? std::optional(c) : std::nullopt;
  return true;
}

// Lines inside a hunk carry a leading ' ', '+', '-' or '\', so file text that itself starts with
// "@@" is not taken for a header.
bool is_header_line(std::string_view line) { return line.size() >= 2 && line[0] == '@' && line[1] == '@'; }

bool is_blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  return true;
}

// The shared first steps of both builders: the lines, the header positions and the selected
// hunk's [begin, end) range of lines.
struct Selection {
  std::vector<std::string_view> lines;
  std::vector<std::size_t> headers;
  std::size_t begin = 0;
  std::size_t end = 0;
};

Result<> select_hunk(std::string_view diff, std::uint32_t hunk_index, const HunkGuard& guard, Selection* sel) {
  if (is_blank(diff)) return Error{ErrorCode::kFailedPrecondition, "No diff is available for the requested path."};
  sel->lines = split_diff_lines(diff);
  for (std::size_t i = 0; i < sel->lines.size(); ++i)
    if (is_header_line(sel->lines[i])) sel->headers.push_back(i);
  if (sel->headers.empty())
    return Error{ErrorCode::kFailedPrecondition,
                 "The selected path does not have text hunks available for partial staging."};
  Result<> s = resolve_hunk_start(sel->lines, sel->headers, hunk_index, guard, &sel->begin);
  if (!s.ok()) return s;
  sel->end = sel->lines.size();
  // Header positions ascend, so the first one past `begin` is the next hunk; for the last hunk
  // `end` stays at the end of the text.
  for (std::size_t h : sel->headers)
    if (h > sel->begin) {
      sel->end = h;
      break;
    }
  return success();
}

void append_file_header(const Selection& sel, std::string* patch) {
  // Needs at least one header, which select_hunk has checked; what precedes the first "@@" belongs
  // to the whole file.
  for (std::size_t i = 0; i < sel.headers.front(); ++i) patch->append(sel.lines[i]);
}

void ensure_final_newline(std::string* patch) {
  if (patch->empty() || patch->back() != '\n') patch->push_back('\n');
}

}  // namespace

std::vector<std::string_view> split_diff_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // "a\nb" gives "a\n" and "b". A text that ends in a line feed yields no extra empty line, and
    // an empty text yields no lines.
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

Result<> parse_hunk_header(std::string_view line, HunkHeader* out) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const Error invalid{ErrorCode::kInternal, kInvalidHeader};
  if (line.size() < 4 || line.substr(0, 4) != "@@ -") return invalid;
  std::string_view rest = line.substr(4);
  // For "@@ -10,3 +12,4 @@ int f()" the ranges are "10,3 +12,4" and the section is " int f()".
  // Taking the first " @@" leaves a later one inside the section.
  auto close = rest.find(" @@");
  if (close == std::string_view::npos) return invalid;
  std::string_view ranges = rest.substr(0, close);
  auto plus = ranges.find(" +");
  if (plus == std::string_view::npos) return invalid;
  HunkHeader h;
  if (!parse_range(ranges.substr(0, plus), &h.old_start, &h.old_count) ||
      !parse_range(ranges.substr(plus + 2), &h.new_start, &h.new_count))
    return invalid;
  h.section = std::string(rest.substr(close + 3));
  *out = std::move(h);
  return success();
}

Result<> resolve_hunk_start(const std::vector<std::string_view>& lines, const std::vector<std::size_t>& headers,
                            std::uint32_t hunk_index, const HunkGuard& guard, std::size_t* out) {
  if (guard.given()) {
    // With a guard the index is ignored and both starts must agree: a guard of 10/12 does not
    // accept a hunk now at 10/13. A malformed header met before the match ends the search with its
    // error.
    for (std::size_t h : headers) {
      HunkHeader parsed;
      Result<> s = parse_hunk_header(lines[h], &parsed);
      if (!s.ok()) return s;
      if (parsed.old_start == guard.old_start && parsed.new_start == guard.new_start) {
        *out = h;
        return success();
      }
    }
    // The file changed since the user saw the hunk: acting on another hunk would touch lines
    // nobody looked at.
    return Error{ErrorCode::kFailedPrecondition,
                 "The selected hunk (old line " + std::to_string(guard.old_start) + ", new line " +
                     std::to_string(guard.new_start) +
                     ") no longer matches the file's current diff; refresh the diff and try again."};
  }
  if (hunk_index >= headers.size()) return Error{ErrorCode::kInvalidArgument, "hunk_index is out of range"};
  *out = headers[hunk_index];
  return success();
}

Result<> extract_selected_hunk_patch_at(std::string_view diff, std::uint32_t hunk_index, const HunkGuard& guard,
                                        std::string* patch) {
  Selection sel;
  Result<> s = select_hunk(diff, hunk_index, guard, &sel);
  if (!s.ok()) return s;
  std::string p;
  append_file_header(sel, &p);
  for (std::size_t i = sel.begin; i < sel.end; ++i) p.append(sel.lines[i]);
  ensure_final_newline(&p);
  *patch = std::move(p);
  return success();
}

Result<> extract_selected_change_patch_at(std::string_view diff, std::uint32_t hunk_index, std::uint32_t change_index,
                                          ChangeDirection direction, const HunkGuard& guard, std::string* patch) {
  Selection sel;
  Result<> s = select_hunk(diff, hunk_index, guard, &sel);
  if (!s.ok()) return s;
  HunkHeader header;
  s = parse_hunk_header(sel.lines[sel.begin], &header);
  if (!s.ok()) return s;

  // The patch must fit the side it is applied to. Forward, that side still has the unselected '-'
  // lines, so they turn into context and unselected '+' lines are dropped; reverse is the mirror
  // image. Take old start 10, new start 10 and the lines " a", "+c", " d", "-e" with change 1
  // selected: forward drops "c" and writes "-10,3 +10,2", reverse keeps "c" as context and writes
  // "-10,4 +10,3".
  const char kept_as_context = direction == ChangeDirection::forward ? '-' : '+';
  std::uint64_t old_count = 0, new_count = 0;
  std::uint32_t changes_begun = 0, current = 0;
  bool in_change = false, found = false;
  // Whether the line before was written into the patch. A "\ No newline at end of file" marker
  // belongs to that line, so it stays exactly when its line stays (as change or as context).
  bool previous_written = false;
  std::string body;
  for (std::size_t i = sel.begin + 1; i < sel.end; ++i) {
    std::string_view line = sel.lines[i];
    char first = line.empty() ? '\0' : line.front();
    if (first == ' ') {
      body.append(line);
      ++old_count;
      ++new_count;
      in_change = false;
      previous_written = true;
    } else if (first == '+' || first == '-') {
      // A change is an unbroken run of '+' and '-' lines, numbered from 0 within the hunk. A "\"
      // marker does not end the run, so "-x", marker, "+x" remain one change.
      if (!in_change) current = changes_begun++;
      in_change = true;
      if (current == change_index) {
        body.append(line);
        (first == '-' ? old_count : new_count) += 1;
        found = true;
        previous_written = true;
      } else if (first == kept_as_context) {
        body.push_back(' ');
        body.append(line.substr(1));
        ++old_count;
        ++new_count;
        previous_written = true;
      } else {
        previous_written = false;
      }
    } else if (first == '\\') {
      if (previous_written) body.append(line);
    } else {
      body.append(line);
    }
  }
  if (!found) return Error{ErrorCode::kInvalidArgument, "change_index is out of range"};

  std::string p;
  append_file_header(sel, &p);
  // The starts are carried over, but the counts must describe the rewritten body:
  // apply_hunk_at_place turns down a patch whose counts differ from its lines.
  p += "@@ -" + std::to_string(header.old_start) + "," + std::to_string(old_count) + " +" +
       std::to_string(header.new_start) + "," + std::to_string(new_count) + " @@";
  if (!is_blank(header.section)) p += header.section;
  p += "\n";
  p += body;
  ensure_final_newline(&p);
  *patch = std::move(p);
  return success();
}

}  // namespace ostrel::git_core::staging
