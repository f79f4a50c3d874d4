// A file-system event as the watch layer delivers it: a category with a sub-kind and the
// absolute paths it concerns.
#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::indexer::watch {

enum class Category { kAny, kAccess, kCreate, kModify, kRemove, kOther };
// Sub-kinds: create/remove use kAny, kFile, kFolder, kOther; modify uses kAny, kData, kMetadata,
// kName, kOther; access uses kAny, kRead, kOpen, kClose, kOther.
enum class SubKind { kAny, kFile, kFolder, kData, kMetadata, kName, kRead, kOpen, kClose, kOther };

struct Event {
  Category category = Category::kAny;
  SubKind sub = SubKind::kAny;
  std::vector<std::filesystem::path> paths;
};

// "modify(name) [/a/b]": the debug rendering of an event.
std::string describe(const Event& event);

enum class CommandKind { kWatch, kUnwatch };
struct Command {
  CommandKind kind;
  std::filesystem::path path;
  // Set once the command has been carried out (a watch: every folder below the root is watched).
  std::shared_ptr<std::promise<void>> done = nullptr;
};

}  // namespace ostrel::indexer::watch
