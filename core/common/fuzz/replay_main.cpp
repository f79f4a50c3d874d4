// Drives a fuzz target without the fuzzing engine, for the plain build's test run: every seed
// under the folders given, and from each seed a bounded set of near variants (every prefix, every
// single-byte deletion, every byte replaced by a few that readers trip over). The target aborts
// on what it finds wrong, which fails the run; seeds are read in name order, so a failure repeats.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr unsigned char kTrippingBytes[] = {0x00, 0xff, 0x80, '\n', '\r', ' ', '"', '\\', '{', ':', '@', '-', '9'};

void feed(const std::string& input) {
  // A copy of its own: the target may read up to its end and no further.
  std::vector<std::uint8_t> bytes(input.begin(), input.end());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

std::size_t feed_with_variants(const std::string& seed) {
  std::size_t runs = 0;
  for (std::size_t length = 0; length <= seed.size(); ++length, ++runs) feed(seed.substr(0, length));
  for (std::size_t at = 0; at < seed.size(); ++at, ++runs) feed(seed.substr(0, at) + seed.substr(at + 1));
  for (std::size_t at = 0; at < seed.size(); ++at)
    for (unsigned char byte : kTrippingBytes) {
      if (static_cast<unsigned char>(seed[at]) == byte) continue;
      std::string changed = seed;
      changed[at] = static_cast<char>(byte);
      feed(changed);
      ++runs;
    }
  return runs;
}

std::vector<std::filesystem::path> seed_files(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path given(argv[i]);
    if (!std::filesystem::is_directory(given)) {
      files.push_back(given);
      continue;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(given))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::filesystem::path> files = seed_files(argc, argv);
  if (files.empty()) {
    std::fprintf(stderr, "no seeds given or found\n");
    return 2;
  }
  std::size_t runs = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 2;
    }
    const std::string seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    runs += feed_with_variants(seed);
  }
  std::printf("%zu seeds, %zu inputs\n", files.size(), runs);
  return 0;
}
