/*
 * Compares one path between two sides, each a revision, the index or the working tree, and builds
 * a reply of hunks. text_diff looks at what the sides hold there, refuses folders and picks a
 * route: libgit2's diff, one blob against an empty side, or a `git diff` process whose text is
 * parsed. All routes fill a DiffState, through the libgit2 callbacks or parse_cli_diff, and
 * reply_of turns it into the answer. When libgit2 cannot read an object between two revisions of a
 * partial clone, git is run as a second try.
 */
#include "text/line_diff.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "ostrel/git/clean_filters.h"
#include "ostrel/git/handles.h"
#include "ostrel/git/runner.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::diff_engine::text {

// Closes the open hunk and appends it to hunks. It does nothing when no hunk is open, so callers
// can use it before each new hunk and again at the end. A hunk that gathered no ops is dropped.
void DiffState::flush_current() {
  if (!current) return;
  PartialHunk h = std::move(*current);
  // Moving the value out leaves the optional engaged, so without the reset a second call would
  // find an open hunk again.
  current.reset();
  if (h.ops.empty()) return;
  v1::Hunk hunk;
  hunk.set_old_start(h.old_start);
  hunk.set_old_lines(h.old_lines);
  hunk.set_new_start(h.new_start);
  hunk.set_new_lines(h.new_lines);
  for (v1::HunkOp& op : h.ops) *hunk.add_ops() = std::move(op);
  hunks.push_back(std::move(hunk));
}

namespace {

// The kinds are 1 for context, 2 for added and 3 for removed. parse_cli_diff and line_cb both use
// them and must agree, since their replies go to the same caller.
v1::HunkOp make_op(int32_t kind, std::string value) {
  v1::HunkOp op;
  op.set_kind(kind);
  op.set_value(std::move(value));
  return op;
}

// A 32-bit signed decimal with an optional sign; the reasons read as the client expects.
std::variant<int32_t, std::string> parse_i32(std::string_view s) {
  if (s.empty()) return std::string("cannot parse integer from empty string");
  bool negative = false;
  std::string_view digits = s;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
    if (digits.empty()) return std::string("invalid digit found in string");
  }
  // The magnitude is gathered in 64 bits without its sign, because 2147483648 is a legal magnitude
  // for a negative number but does not fit in 32 bits.
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::string("invalid digit found in string");
    value = value * 10 + (c - '0');
    // Stops as soon as the magnitude passes 2147483648, long before 64 bits could overflow. The
    // range checks below then choose the message, and later characters are not looked at.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
  }
  if (!negative && value > std::numeric_limits<int32_t>::max()) {
    return std::string("number too large to fit in target type");
  }
  // The negative side reaches one further than the positive: 2147483648 passes here and 2147483649
  // does not.
  if (negative && value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
    return std::string("number too small to fit in target type");
  }
  // The negation happens in 64 bits, so the smallest 32-bit value comes out without overflow.
  return static_cast<int32_t>(negative ? -value : value);
}

// The pieces are views into the line, so they are valid only as long as its text. The casts to
// unsigned char matter because std::isspace is undefined for negative values, which bytes above
// 0x7F can be.
std::vector<std::string_view> split_ws(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t b = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > b) out.push_back(line.substr(b, i - b));
  }
  return out;
}

}  // namespace

// Returns either the range or the full error text. For "+5,2" and '+', the sign is cut off, 5
// becomes the start and 2 the count.
std::variant<HunkRange, std::string> parse_hunk_range(std::string_view token, char sign) {
  const std::string t(token);
  if (token.empty() || token.front() != sign) return "invalid hunk range " + t;
  std::string_view rest = token.substr(1);
  const std::size_t comma = rest.find(',');
  // Without a comma, find gives npos and substr then takes the whole rest as the start.
  const std::string_view start_s = rest.substr(0, comma);
  HunkRange r;
  auto start = parse_i32(start_s);
  if (auto* e = std::get_if<std::string>(&start)) return "invalid range start in " + t + ": " + *e;
  r.start = std::get<int32_t>(start);
  // Git leaves the count out when it is one, so "-5" covers a single line.
  r.count = 1;
  if (comma != std::string_view::npos) {
    std::string_view count_s = rest.substr(comma + 1);
    count_s = count_s.substr(0, count_s.find(','));  // pieces after the second are ignored
    auto count = parse_i32(count_s);
    if (auto* e = std::get_if<std::string>(&count)) return "invalid range count in " + t + ": " + *e;
    r.count = std::get<int32_t>(count);
  }
  return r;
}

// Reads the text line by line and stops at the first malformed hunk header, returning its error
// text in place of the state. The counts in each header, not the look of a line, decide what
// belongs to the hunk.
std::variant<DiffState, std::string> parse_cli_diff(std::string_view output) {
  DiffState state;
  int64_t old_left = 0, new_left = 0;  // lines of the current hunk still to come
  std::size_t pos = 0;
  while (pos < output.size()) {
    std::size_t nl = output.find('\n', pos);
    std::string_view line = output.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // A last line without a newline is still read, and the position then lands on the end and
    // stops the loop.
    pos = nl == std::string_view::npos ? output.size() : nl + 1;
    // Removed before any comparison, so headers and the no-newline marker are recognised in output
    // with CRLF endings too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Testing for a header first cannot swallow content, because content lines in a hunk carry a
    // space, plus or minus ahead of their text.
    if (line.starts_with("@@ ")) {
      state.flush_current();
      const auto tokens = split_ws(line);
      if (tokens.empty() || tokens[0] != "@@") return "invalid hunk header: " + std::string(line);
      if (tokens.size() < 2) return "missing old range in hunk header: " + std::string(line);
      if (tokens.size() < 3) return "missing new range in hunk header: " + std::string(line);
      auto old_r = parse_hunk_range(tokens[1], '-');
      if (auto* e = std::get_if<std::string>(&old_r)) return *e;
      auto new_r = parse_hunk_range(tokens[2], '+');
      if (auto* e = std::get_if<std::string>(&new_r)) return *e;
      const HunkRange o = std::get<HunkRange>(old_r), n = std::get<HunkRange>(new_r);
      state.current = PartialHunk{o.start, o.count, n.start, n.count, {}};
      // parse_hunk_range accepts a negative count, such as the one in "-1,-3". Held at zero, it
      // leaves no lines to wait for.
      old_left = std::max(0, o.count);
      new_left = std::max(0, n.count);
      continue;
    }
    // The marker belongs to neither side, so it leaves both counters alone. It can stand between
    // the removed and the added lines of a hunk that is still open.
    if (line == "\\ No newline at end of file") continue;
    // One side with lines left is enough: a pure deletion such as "-1,3 +0,0" has no new lines to
    // wait for from the start.
    const bool in_hunk = state.current && (old_left > 0 || new_left > 0);
    if (!in_hunk) {
      // Between hunks and files: only a binary notice matters. A hunk whose counted lines
      // are all read is finished, so the next file's header is never taken for its lines.
      state.flush_current();
      if (line.starts_with("Binary files ")) state.binary = true;
      continue;
    }
    if (line.empty()) continue;
    const std::string text = lossy_utf8(line.substr(1));
    switch (line.front()) {
      case ' ':
        // A context line exists on both sides and so uses up one line of each count; added and
        // removed lines use up one.
        state.current->ops.push_back(make_op(1, text));
        if (old_left > 0) --old_left;
        if (new_left > 0) --new_left;
        break;
      case '+':
        state.current->ops.push_back(make_op(2, text));
        if (new_left > 0) --new_left;
        break;
      case '-':
        state.current->ops.push_back(make_op(3, text));
        if (old_left > 0) --old_left;
        break;
      default: break;
    }
  }
  // No header follows the last hunk, so it is closed here.
  state.flush_current();
  return state;
}

// Looks for a remote marked as promisor or for a partial clone filter. If the configuration cannot
// be read the answer is false, which makes text_diff report the libgit2 failure without trying
// git.
bool is_partial_clone(git_repository* repo) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) != 0) return false;
  git::ConfigPtr config(raw);
  bool partial = false;
  git_config_iterator* it = nullptr;
  if (git_config_iterator_new(&it, config.get()) != 0) return false;
  git_config_entry* entry = nullptr;
  // The walk ends at the first setting that proves a partial clone; a promisor set to false leaves
  // it running, as another remote may still match.
  while (!partial && git_config_next(&entry, it) == 0) {
    const std::string name = entry->name ? entry->name : "";
    const char* value = entry->value;
    if (value == nullptr || !is_valid_utf8(value)) continue;
    // The comparisons below use lower case. Only the beginning and end of a remote's key are
    // tested, so remote.origin.promisor matches and so does the same key under any other remote
    // name.
    const std::string lowered = ascii_lower(name);
    if (lowered == "core.partialclonefilter") {
      partial = true;
    } else if (lowered.starts_with("remote.") && lowered.ends_with(".promisor")) {
      const std::string v = ascii_lower(value);
      partial = v == "1" || v == "yes" || v == "true";
    } else if (lowered.starts_with("remote.") && lowered.ends_with(".partialclonefilter")) {
      partial = true;
    }
  }
  // The iterator has no owning handle. No return stands between its creation and this line, and a
  // new one would have to free it first.
  git_config_iterator_free(it);
  return partial;
}

namespace {

// A binary flag here makes hunk_cb and line_cb ignore what follows. All four callbacks return 0,
// since any other value makes libgit2 abandon the walk.
int file_cb(const git_diff_delta* delta, float, void* payload) {
  auto* state = static_cast<DiffState*>(payload);
  if (delta->flags & GIT_DIFF_FLAG_BINARY) state->binary = true;
  return 0;
}

// The content of a binary file is not kept; its arrival alone settles the mode of the reply.
int binary_cb(const git_diff_delta*, const git_diff_binary*, void* payload) {
  static_cast<DiffState*>(payload)->binary = true;
  return 0;
}

// libgit2 has no call for the end of a hunk, so the start of the next one closes the one before,
// and reply_of closes the last.
int hunk_cb(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
  auto* state = static_cast<DiffState*>(payload);
  if (state->binary) return 0;
  state->flush_current();
  state->current = PartialHunk{hunk->old_start, hunk->old_lines, hunk->new_start, hunk->new_lines, {}};
  return 0;
}

int line_cb(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  auto* state = static_cast<DiffState*>(payload);
  if (state->binary) return 0;
  // These origins carry headers, binary data or the note about a missing final newline, not lines
  // of the file. Leaving them out gives the same ops as parse_cli_diff, which passes over the
  // marker line.
  switch (line->origin) {
    case GIT_DIFF_LINE_CONTEXT_EOFNL:
    case GIT_DIFF_LINE_ADD_EOFNL:
    case GIT_DIFF_LINE_DEL_EOFNL:
    case GIT_DIFF_LINE_BINARY:
    case GIT_DIFF_LINE_FILE_HDR:
    case GIT_DIFF_LINE_HUNK_HDR: return 0;
    default: break;
  }
  if (!state->current) return 0;
  // Whatever is neither an addition nor a deletion is context by now, because the other origins
  // have returned above.
  const int32_t kind = line->origin == GIT_DIFF_LINE_ADDITION ? 2 : line->origin == GIT_DIFF_LINE_DELETION ? 3 : 1;
  // The content is given by its length and has no terminating zero, so it must not be read as a C
  // string.
  std::string_view text(line->content, line->content_len);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  state->current->ops.push_back(make_op(kind, lossy_utf8(text)));
  return 0;
}

// Resolves a revision to its tree; libgit2's error text on failure.
Result<git::TreePtr> tree_of(git_repository* repo, const std::string& rev) {
  git_object* obj = nullptr;
  if (git_revparse_single(&obj, repo, rev.c_str()) != 0) return internal_error(git::last_libgit2_message());
  git::ObjectPtr object(obj);
  git_object* peeled = nullptr;
  // Peeling follows an annotated tag to its commit and the commit to its tree, while a blob fails
  // here. The object returned is of the type asked for, which makes the cast below valid.
  if (git_object_peel(&peeled, object.get(), GIT_OBJECT_TREE) != 0) return internal_error(git::last_libgit2_message());
  return git::TreePtr(reinterpret_cast<git_tree*>(peeled));
}

// The hunks in the order of the walk, which is git's: a file that became a symbolic link shows
// its removal before the link's addition.
v1::DiffResponse reply_of(DiffState& state) {
  // On the libgit2 routes the last hunk is still open at this point; after parse_cli_diff this
  // call finds nothing to do. The hunks are then moved out, so a state serves for one reply.
  state.flush_current();
  v1::DiffResponse reply;
  reply.set_mode(state.binary ? v1::DIFF_MODE_BINARY : v1::DIFF_MODE_TEXT);
  for (v1::Hunk& h : state.hunks) *reply.add_hunks() = std::move(h);
  return reply;
}

// False for a bare repository, which has no working tree, and for an absolute path.
bool folder_in_workdir(git_repository* repo, const std::string& path) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr || path.starts_with('/')) return false;
  struct stat st {};
  // libgit2 gives the working directory with its trailing slash, so the path is simply appended.
  const std::string full = std::string(workdir) + path;
  // lstat does not follow links, so a symbolic link to a folder counts as a link and not as a
  // folder.
  return ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A null tree stands for a repository without commits and holds no folders.
bool folder_in_tree(git_tree* tree, const std::string& path) {
  if (tree == nullptr) return false;
  git_tree_entry* e = nullptr;
  if (git_tree_entry_bypath(&e, tree, path.c_str()) != 0) return false;
  git::TreeEntryPtr entry(e);
  return git_tree_entry_type(entry.get()) == GIT_OBJECT_TREE;
}

// The index lists files, not folders, so a folder shows only as the beginning of some entry's
// path: src/a.c makes src one. The added slash keeps a file named srcfile from counting.
bool folder_in_index(git_repository* repo, const std::string& path) {
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) != 0) return false;
  git::IndexPtr index(raw);
  std::size_t pos = 0;
  return git_index_find_prefix(&pos, index.get(), (path + "/").c_str()) == 0;
}

// What the old side of a working-tree diff holds at `path`, where the working tree has a folder:
// a tracked file that the folder replaced (git shows its deletion), a submodule (git shows its
// commit line), or neither (the path names a folder).
enum class UnderFolder { kNothing, kFile, kSubmodule };
UnderFolder old_side_under_folder(git_repository* repo, const std::string& old_ref, const std::string& path) {
  if (old_ref.empty()) {
    git_index* raw = nullptr;
    if (git_repository_index(&raw, repo) != 0) {
      // The miss is an answer here, not a failure, so its text is cleared before it could turn up
      // in a later error message.
      git_error_clear();
      return UnderFolder::kNothing;
    }
    git::IndexPtr index(raw);
    const git_index_entry* entry = git_index_get_bypath(index.get(), path.c_str(), 0);
    if (entry == nullptr) return UnderFolder::kNothing;
    // The mask keeps the file type bits of the mode, and 0160000 is git's type for a submodule. A
    // plain 0100644 masks to 0100000 and so counts as a file.
    return (entry->mode & 0170000) == 0160000 ? UnderFolder::kSubmodule : UnderFolder::kFile;
  }
  auto t = tree_of(repo, old_ref);
  // An old side that does not resolve has nothing under the folder; the diff itself reports it.
  if (!t || !*t) return UnderFolder::kNothing;
  const git::TreePtr* tree = &*t;
  git_tree_entry* e = nullptr;
  if (git_tree_entry_bypath(&e, tree->get(), path.c_str()) != 0) {
    git_error_clear();
    return UnderFolder::kNothing;
  }
  git::TreeEntryPtr entry(e);
  switch (git_tree_entry_type(entry.get())) {
    case GIT_OBJECT_BLOB: return UnderFolder::kFile;
    // A tree records a submodule as the id of a commit, so the entry's type is enough to tell it
    // from a file.
    case GIT_OBJECT_COMMIT: return UnderFolder::kSubmodule;
    default: return UnderFolder::kNothing;
  }
}

// libgit2 1.5.1 frees a static empty buffer (free(): invalid pointer) when a patch loads a
// 0-byte working-tree file through a filter list (text, text=auto, eol, core.autocrlf). An
// empty file's content needs no reading: diff the old side's blob against an empty buffer.
bool empty_file_in_workdir(git_repository* repo, const std::string& path) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr || path.starts_with('/')) return false;
  struct stat st {};
  const std::string full = std::string(workdir) + path;
  // The test is on the entry itself: a link is not a regular file, whatever it points to, and does
  // not pass.
  return ::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// The blob of `path` in the index (stage 0) or in `tree`; none when the path is absent there
// or names no blob.
Result<git::BlobPtr> old_blob(git_repository* repo, git_tree* tree, const std::string& path) {
  // A null tree selects the index. Callers must tell an empty pointer, which means there is no old
  // file, from an error, which means the repository could not be read.
  git_oid id{};
  if (tree == nullptr) {
    git_index* raw = nullptr;
    if (git_repository_index(&raw, repo) != 0) return internal_error(git::last_libgit2_message());
    git::IndexPtr index(raw);
    const git_index_entry* entry = git_index_get_bypath(index.get(), path.c_str(), 0);
    // A submodule's id names a commit of another repository, so looking it up as a blob here would
    // fail.
    if (entry == nullptr || (entry->mode & 0170000) == 0160000) return git::BlobPtr();
    // The entry belongs to the index, which is released at the end of this block, so the id is
    // copied out first.
    id = entry->id;
  } else {
    git_tree_entry* e = nullptr;
    if (git_tree_entry_bypath(&e, tree, path.c_str()) != 0) return git::BlobPtr();
    git::TreeEntryPtr entry(e);
    if (git_tree_entry_type(entry.get()) != GIT_OBJECT_BLOB) return git::BlobPtr();
    id = *git_tree_entry_id(entry.get());
  }
  git_blob* blob = nullptr;
  if (git_blob_lookup(&blob, repo, &id) != 0) return internal_error(git::last_libgit2_message());
  return git::BlobPtr(blob);
}

// The diff of the old side against an emptied working-tree file, through the same callbacks.
std::optional<Error> diff_against_empty(git_repository* repo, git_tree* tree, const std::string& path,
                                        const git_diff_options& opts, DiffState& state) {
  auto blob = old_blob(repo, tree, path);
  if (!blob) return blob.error();
  const git::BlobPtr& old = *blob;
  if (!old) return std::nullopt;  // nothing before, nothing now
  // Compared with a buffer of length 0, each old line shows as removed. That also suits a file
  // replaced by a folder, for which text_diff takes this route too.
  if (git_diff_blob_to_buffer(old.get(), path.c_str(), "", 0, path.c_str(), &opts, file_cb, binary_cb, hunk_cb, line_cb,
                              &state) != 0) {
    return internal_error(git::last_libgit2_message());
  }
  return std::nullopt;
}

// What a side holds at `path`: nothing, a file's blob (a link's too), a submodule or a folder.
struct SideEntry {
  enum Kind { kNothing, kBlob, kSubmodule, kFolder } kind = kNothing;
  // Stays zero when nothing is found, and also for a folder found in the index, which stores no
  // object for it.
  git_oid id{};
  bool link = false;
};

// An absent path and a null tree both give kNothing, so the caller can compare the two sides
// without handling errors.
SideEntry entry_in_tree(git_tree* tree, const std::string& path) {
  SideEntry side;
  if (tree == nullptr) return side;
  git_tree_entry* e = nullptr;
  if (git_tree_entry_bypath(&e, tree, path.c_str()) != 0) {
    git_error_clear();
    return side;
  }
  git::TreeEntryPtr entry(e);
  switch (git_tree_entry_type(entry.get())) {
    case GIT_OBJECT_BLOB: side.kind = SideEntry::kBlob; break;
    case GIT_OBJECT_COMMIT: side.kind = SideEntry::kSubmodule; break;
    case GIT_OBJECT_TREE: side.kind = SideEntry::kFolder; break;
    default: break;
  }
  // Copied by value, because the entry is freed when the function returns.
  side.id = *git_tree_entry_id(entry.get());
  side.link = git_tree_entry_filemode(entry.get()) == GIT_FILEMODE_LINK;
  return side;
}

SideEntry entry_in_index(git_repository* repo, const std::string& path) {
  SideEntry side;
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) != 0) {
    git_error_clear();
    return side;
  }
  git::IndexPtr index(raw);
  // Stage 0 holds the merged entries, so a path that has only conflict stages is not found as a
  // file here.
  if (const git_index_entry* entry = git_index_get_bypath(index.get(), path.c_str(), 0)) {
    side.kind = (entry->mode & 0170000) == 0160000 ? SideEntry::kSubmodule : SideEntry::kBlob;
    side.id = entry->id;
    side.link = (entry->mode & 0170000) == 0120000;
    return side;
  }
  // With no entry of its own, the path may still be a folder, which shows as the prefix of other
  // entries.
  std::size_t pos = 0;
  if (git_index_find_prefix(&pos, index.get(), (path + "/").c_str()) == 0) side.kind = SideEntry::kFolder;
  // The failed lookup of the entry, or of the prefix, may have left an error text behind, so it is
  // cleared in both cases.
  git_error_clear();
  return side;
}

bool link_in_workdir(git_repository* repo, const std::string& path) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr || path.starts_with('/')) return false;
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report its target.
  return ::lstat((std::string(workdir) + path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Whether the top or a folder of `path` holds a `.gitattributes` that is a symbolic link in the
// working tree: git reads no such file, libgit2 follows it.
bool linked_attribute_file_on(git_repository* repo, const std::string& path) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr) return false;
  auto linked = [&](std::string_view folder) {
    struct stat st {};
    const std::string file =
        std::string(workdir) + (folder.empty() ? std::string() : std::string(folder) + "/") + ".gitattributes";
    return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  if (linked("")) return true;
  // Each slash ends one folder of the path. For a/b/c.txt this checks a and a/b after the top; the
  // file name has no slash behind it and is not tried as a folder.
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (linked(std::string_view(path).substr(0, slash))) return true;
  }
  return false;
}

// A file on one side and a folder on the other: git shows the file's deletion or its addition,
// the folder's files being paths of their own.
std::optional<Error> file_against_folder(git_repository* repo, const std::string& path, const SideEntry& old_side,
                                         const SideEntry& new_side, const git_diff_options& opts, DiffState& state) {
  // The caller makes sure that one side is a blob and the other a folder, so when the old side is
  // not the blob, the new one is.
  const SideEntry& file = old_side.kind == SideEntry::kBlob ? old_side : new_side;
  git_blob* raw = nullptr;
  if (git_blob_lookup(&raw, repo, &file.id) != 0) return internal_error(git::last_libgit2_message());
  git::BlobPtr blob(raw);
  // A link's text has no attributes: without a path libgit2 looks up no driver.
  const char* as_path = file.link ? nullptr : path.c_str();
  // The name above refers to one of the two parameters and is no copy, so comparing addresses
  // tells which side the file is on. Turning it into a value would make this false for every
  // deletion.
  const bool deleted = &file == &old_side;
  // A null blob is an empty side: a null new side shows every line as removed, a null old side
  // every line as added.
  if (git_diff_blobs(deleted ? blob.get() : nullptr, as_path, deleted ? nullptr : blob.get(), as_path, &opts, file_cb,
                     binary_cb, hunk_cb, line_cb, &state) != 0) {
    return internal_error(git::last_libgit2_message());
  }
  return std::nullopt;
}

// The reply from `git diff` itself, for what only git reads as it compares: a working-tree file
// through its clean filter, a symbolic link whose path attributes would otherwise make binary.
Result<v1::DiffResponse> diff_by_git(const std::string& repo_path, const std::string& path, const std::string& old_ref,
                                     const std::string& new_ref) {
  // A revision such as "--output=x" would look like an option to git, so it is refused before the
  // command is built.
  for (const std::string* ref : {&old_ref, &new_ref}) {
    if (ref->starts_with('-')) return invalid_argument("invalid revision: " + bounded_quote(*ref));
  }
  const bool to_index = new_ref == kIndexRef;
  git::GitRun run;
  run.args = {"diff"};
  for (auto option : git::kFixedDiffOptions) run.args.emplace_back(option);
  run.args.push_back(git::diff_context_option(3));
  // Keeps rename detection off even if the user's configuration turns it on, so the path is
  // compared with itself.
  run.args.emplace_back("--no-renames");
  if (to_index) run.args.emplace_back("--cached");
  run.args.emplace_back("--end-of-options");
  // An empty side adds no argument: with both empty git compares the index with the working tree,
  // and with only the new one empty the old revision with the working tree.
  if (!old_ref.empty()) run.args.push_back(old_ref);
  if (!to_index && !new_ref.empty()) run.args.push_back(new_ref);
  run.args.emplace_back("--");
  run.args.push_back(path);
  run.cwd = repo_path;
  run.read_only = true;
  const git::GitResult result = git::run_git(run);
  if (!result.ok()) {
    // Needed only when git wrote no error text. The order matters, since an exit code or signal
    // means something only for a process that started.
    const std::string how = !result.started         ? std::string(std::strerror(result.start_errno))
                            : result.exit_code >= 0 ? "exit status: " + std::to_string(result.exit_code)
                                                    : "signal: " + std::to_string(result.term_signal);
    return internal_error("diff calculation failed: " + bounded_quote(result.error.empty() ? how : result.error));
  }
  // Invalid bytes are replaced before parsing. Newlines and the line prefixes are plain ASCII and
  // stay as they are, so the line counts in the headers still hold.
  auto parsed = parse_cli_diff(lossy_utf8(result.out));
  if (auto* e = std::get_if<std::string>(&parsed)) {
    return internal_error("diff calculation failed: " + bounded_quote(*e));
  }
  return reply_of(std::get<DiffState>(parsed));
}

// The submodule setting libgit2 is to use for `path`: untracked content in a checkout is no
// change to git's diff, unless the submodule's configuration already ignores more.
git_submodule_ignore_t submodule_ignore_for(git_repository* repo, const std::string& path) {
  git_submodule* raw = nullptr;
  if (git_submodule_lookup(&raw, repo, path.c_str()) != 0) {
    // A path that is no known submodule is normal here. The error is dropped and libgit2 keeps its
    // default.
    git_error_clear();
    return GIT_SUBMODULE_IGNORE_UNSPECIFIED;
  }
  const git_submodule_ignore_t configured = git_submodule_ignore(raw);
  git_submodule_free(raw);
  // Only a setting of none is tightened, to untracked. For the others, unspecified leaves the
  // submodule's own setting in force, so one that ignores everything goes on doing so.
  return configured == GIT_SUBMODULE_IGNORE_NONE ? GIT_SUBMODULE_IGNORE_UNTRACKED : GIT_SUBMODULE_IGNORE_UNSPECIFIED;
}

}  // namespace

// The tests for folders, links and filters come before the diff, because each can replace it with
// an error or another route. Only what passes them all reaches the libgit2 calls in the lambda.
Result<v1::DiffResponse> text_diff(git_repository* repo, const std::string& repo_path, const std::string& path,
                                   const std::string& old_ref, const std::string& new_ref) {
  // Paths are literal file paths: a folder would silently widen the diff to every file in it.
  const Error folder_error = invalid_argument("path names a folder: " + bounded_quote(path));
  bool folder = false;
  git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
  // A new file's lines all show as added, as they will once it is staged; without the content flag
  // the diff would name the file and show nothing.
  opts.flags |= GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS | GIT_DIFF_SHOW_UNTRACKED_CONTENT |
                GIT_DIFF_SHOW_BINARY | GIT_DIFF_DISABLE_PATHSPEC_MATCH;
  // libgit2 wants writable strings, hence the copy. Both it and the array must live as long as
  // opts, which only points to them. Since pattern matching is off, a*.txt names just the file
  // with that name.
  std::string spec = path;
  char* specs[] = {spec.data()};
  opts.pathspec.strings = specs;
  opts.pathspec.count = 1;

  // No two of these three are true at once. With old "main", an empty new side gives the working
  // tree, kIndexRef the index, and "dev" a comparison of two trees.
  const bool to_index = new_ref == kIndexRef;
  const bool tree_to_tree = !to_index && !old_ref.empty() && !new_ref.empty();
  const bool uses_workdir = !to_index && new_ref.empty();
  if (path.ends_with('/')) return folder_error;
  if (tree_to_tree || to_index) {
    SideEntry old_side, new_side;
    if (to_index) {
      git::TreePtr head;
      // In a repository without commits HEAD has no tree. The null tree then makes every path
      // absent on the old side.
      if (!old_ref.empty() || git_repository_head_unborn(repo) != 1) {
        auto t = tree_of(repo, old_ref.empty() ? "HEAD" : old_ref);
        if (t) head = std::move(*t);
      }
      // A revision that does not resolve is not reported yet. Its side counts as empty here, and
      // the diff below resolves it again and returns the error.
      git_error_clear();
      old_side = entry_in_tree(head.get(), path);
      new_side = entry_in_index(repo, path);
    } else {
      auto a = tree_of(repo, old_ref);
      auto b = tree_of(repo, new_ref);
      if (a) old_side = entry_in_tree(a->get(), path);
      if (b) new_side = entry_in_tree(b->get(), path);
    }
    const bool folder_side = old_side.kind == SideEntry::kFolder || new_side.kind == SideEntry::kFolder;
    const bool file_side = old_side.kind == SideEntry::kBlob || new_side.kind == SideEntry::kBlob;
    // A folder against nothing, a submodule or another folder names no file to show. Against a
    // file, the file's deletion or addition can still be shown.
    if (folder_side && !file_side) return folder_error;
    if (folder_side) {
      DiffState state;
      if (auto failure = file_against_folder(repo, path, old_side, new_side, opts, state)) {
        return internal_error("diff calculation failed: " + bounded_quote(failure->message));
      }
      return reply_of(state);
    }
    if (old_side.link || new_side.link || linked_attribute_file_on(repo, path))
      return diff_by_git(repo_path, path, old_ref, new_ref);
  } else if (folder_in_index(repo, path)) {
    // Tracked files below the path prove that it names a folder, even if the working tree no
    // longer has it.
    return folder_error;
  }
  if (uses_workdir) {
    // If the revision does not resolve, the null tree gives kNothing, which leads past the git
    // route to the diff that reports the error.
    const SideEntry old_side = old_ref.empty() ? entry_in_index(repo, path) : [&] {
      auto t = tree_of(repo, old_ref);
      return entry_in_tree(t ? t->get() : nullptr, path);
    }();
    if (old_side.kind == SideEntry::kSubmodule) opts.ignore_submodules = submodule_ignore_for(repo, path);
    // A tracked file: git compares it after its clean filter, a link by its own text.
    if (old_side.kind == SideEntry::kBlob &&
        (old_side.link || link_in_workdir(repo, path) || linked_attribute_file_on(repo, path) ||
         git::CleanFilters(repo).applies(path))) {
      // A path that the old side lacks, such as a new file, holds kNothing there and stays with
      // libgit2.
      return diff_by_git(repo_path, path, old_ref, new_ref);
    }
  }
  bool replaced_by_folder = false;
  if (uses_workdir && folder_in_workdir(repo, path)) {
    const UnderFolder under = old_side_under_folder(repo, old_ref, path);
    if (under == UnderFolder::kNothing) return folder_error;
    // Only a file is marked. A submodule is rightly a folder in the working tree and goes through
    // the ordinary diff.
    replaced_by_folder = under == UnderFolder::kFile;
  }

  DiffState state;
  std::optional<Error> failure;
  // Inside the lambda a return ends only this step, so each branch can stop early and still reach
  // the shared handling below. The void(...) form records the failure and returns in one
  // statement.
  [&] {
    git_diff* raw = nullptr;
    if (to_index) {
      git::TreePtr old_tree;
      if (!old_ref.empty()) {
        auto t = tree_of(repo, old_ref);
        if (!t) return void(failure = t.error());
        old_tree = std::move(*t);
      } else {
        git_reference* head = nullptr;
        const int rc = git_repository_head(&head, repo);
        git::ReferencePtr head_ref(head);
        if (rc == 0) {
          auto t = tree_of(repo, "HEAD");
          if (!t) return void(failure = t.error());
          old_tree = std::move(*t);
        } else if (rc != GIT_EUNBORNBRANCH && rc != GIT_ENOTFOUND) {
          return void(failure = internal_error(git::last_libgit2_message()));
        }
      }
      if ((folder = folder_in_tree(old_tree.get(), path))) return;
      if (git_diff_tree_to_index(&raw, repo, old_tree.get(), nullptr, &opts) != 0) {
        return void(failure = internal_error(git::last_libgit2_message()));
      }
    } else if (old_ref.empty()) {
      if (replaced_by_folder || empty_file_in_workdir(repo, path))
        return void(failure = diff_against_empty(repo, nullptr, path, opts, state));
      if (git_diff_index_to_workdir(&raw, repo, nullptr, &opts) != 0)
        return void(failure = internal_error(git::last_libgit2_message()));
    } else if (new_ref.empty()) {
      auto t = tree_of(repo, old_ref);
      if (!t) return void(failure = t.error());
      if ((folder = folder_in_tree(t->get(), path))) return;
      if (replaced_by_folder || empty_file_in_workdir(repo, path)) {
        // This fills the state by itself, so the walk over a libgit2 diff further down is skipped;
        // no diff object exists in this case.
        return void(failure = diff_against_empty(repo, t->get(), path, opts, state));
      }
      if (git_diff_tree_to_workdir(&raw, repo, t->get(), &opts) != 0) {
        return void(failure = internal_error(git::last_libgit2_message()));
      }
    } else {
      auto a = tree_of(repo, old_ref);
      if (!a) return void(failure = a.error());
      auto b = tree_of(repo, new_ref);
      if (!b) return void(failure = b.error());
      if ((folder = folder_in_tree(a->get(), path) || folder_in_tree(b->get(), path))) { return; }
      if (git_diff_tree_to_tree(&raw, repo, a->get(), b->get(), &opts) != 0) {
        return void(failure = internal_error(git::last_libgit2_message()));
      }
    }
    git::DiffPtr diff(raw);
    // The callbacks copy the text they need into the state, so the diff may be freed when the
    // lambda ends.
    if (git_diff_foreach(diff.get(), file_cb, binary_cb, hunk_cb, line_cb, &state) != 0) {
      failure = internal_error(git::last_libgit2_message());
    }
  }();
  // Checked ahead of the reply, because a folder found in a tree leaves the state empty and no
  // failure set, which would read as two equal sides.
  if (folder) return folder_error;
  if (!failure) return reply_of(state);

  // The missing object is recognised by the wording of the message, and lower case makes the match
  // independent of how libgit2 capitalises it.
  const std::string lowered = ascii_lower(failure->message);
  const bool missing_object = lowered.find("object not found") != std::string::npos ||
                              lowered.find("cannot read header") != std::string::npos ||
                              lowered.find("odb") != std::string::npos ||
                              lowered.find("missing blob") != std::string::npos;
  // Git is tried again only between two revisions, for a missing object, in a partial clone. The
  // configuration is read last, after the cheaper tests have passed. Revisions with a leading dash
  // are left out, so none of them reaches the command line below.
  if (!tree_to_tree || old_ref.starts_with('-') || new_ref.starts_with('-') || !missing_object ||
      !is_partial_clone(repo)) {
    return internal_error("diff calculation failed: " + bounded_quote(failure->message));
  }

  spdlog::warn(
      "libgit2 diff could not read a partial clone object; trying git CLI fallback path={} old={} new={} error={}",
      path, old_ref, new_ref, failure->message);
  // Fixed options so the user's diff configuration never changes what is parsed; the path
  // is literal.
  git::GitRun run;
  run.args = {"diff"};
  for (auto option : git::kFixedDiffOptions) run.args.emplace_back(option);
  for (const std::string& a :
       {git::diff_context_option(3), std::string("--end-of-options"), old_ref, new_ref, std::string("--"), path})
    run.args.push_back(a);
  run.cwd = repo_path;
  run.read_only = true;
  const git::GitResult result = git::run_git(run);
  // Three failures end in the same reply: git did not start, git failed, or its output did not
  // parse. Only a parsed diff returns from within the branches.
  std::string failure_text;
  if (!result.started) {
    failure_text = "failed to run git diff fallback: " + std::string(std::strerror(result.start_errno));
  } else if (result.exit_code != 0) {
    const std::string how = result.exit_code >= 0 ? "exit status: " + std::to_string(result.exit_code)
                                                  : "signal: " + std::to_string(result.term_signal);
    failure_text = result.error.empty() ? "git diff fallback exited with status " + how : result.error;
  } else {
    auto parsed = parse_cli_diff(lossy_utf8(result.out));
    if (auto* e = std::get_if<std::string>(&parsed)) {
      failure_text = *e;
    } else {
      return reply_of(std::get<DiffState>(parsed));
    }
  }
  // A failed precondition, unlike the internal error above, tells the caller that the clone lacks
  // the content.
  return failed_precondition("partial clone blob unavailable: " + bounded_quote(failure_text));
}

}  // namespace ostrel::diff_engine::text
