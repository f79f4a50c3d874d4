// A file mapped read-only, for readers that look at parts of a large binary file (git's index)
// without copying it; the mapping and its descriptor end with the object.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace ostrel {

class MappedFile {
 public:
  // The regular file at `path` mapped whole, or nothing when it cannot be opened, is not a
  // regular file, is empty or cannot be mapped.
  static std::optional<MappedFile> open(const std::filesystem::path& path);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return {static_cast<const char*>(addr_), size_}; }

 private:
  MappedFile(void* addr, std::size_t size) : addr_(addr), size_(size) {}
  void* addr_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace ostrel
