// The archive reader against archives the system's tar writes, and hostile ones it would not.
#include "updater/archive.h"

#include <gtest/gtest.h>

#include "updater_fixtures.h"

namespace ostrel::desktop::updater {
namespace {

using test::snapshot;
using test::ustar_entry;

TEST(ArchiveUnpack, ReproducesTheFolderTarArchived) {
  ostrel::testing::TempDir dir;
  test::make_copy(dir.path / "src", "0.2.0");
  // A path too long for the name field goes into the ustar prefix; a hard link joins a file.
  std::string deep = "sidecars/" + std::string(60, 'd') + "/" + std::string(60, 'e');
  test::write_whole(dir.path / "src" / deep / "data.txt", "deep", 0600);
  std::filesystem::create_hard_link(dir.path / "src/sidecars/ostrel-gateway", dir.path / "src/sidecars/gateway-hard");
  // ustar has to come first, because the gnu round deletes the long path from the source folder.
  for (const std::string format : {"ustar", "gnu"}) {
    SCOPED_TRACE(format);
    std::filesystem::path out = dir.path / ("out-" + format);
    std::filesystem::create_directory(out);
    std::string archive = test::tar_folder(dir.path / "src", format);
    if (format == "gnu") {
      // GNU's format writes the long path as an extra entry we do not read; the rest must unpack.
      std::filesystem::remove_all(dir.path / "src" / "sidecars" / std::string(60, 'd'));
      // Archived again after the removal, so that the archive and the folder compared below hold
      // the same files.
      archive = test::tar_folder(dir.path / "src", format);
    }
    auto r = unpack_archive(archive, out);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(snapshot(out), snapshot(dir.path / "src"));
    struct stat a, b;
    ::stat((out / "sidecars/ostrel-gateway").c_str(), &a);
    ::stat((out / "sidecars/gateway-hard").c_str(), &b);
    // Equal inode numbers show that the link was recreated as a hard link and not unpacked as a
    // second copy.
    EXPECT_EQ(a.st_ino, b.st_ino);
  }
}

TEST(ArchiveUnpack, RefusesUnsafeOrDamagedArchivesBeforeWritingAnything) {
  using E = std::string;
  std::string good = test::copy_archive_with("");
  std::string bad_checksum = good;
  // The header checksum covers the name, so changing its first byte alone makes the two disagree.
  bad_checksum[0] = 'O';
  struct Case {
    const char* name;
    std::string archive;
    const char* error;
  };
  // Most cases add entries to an otherwise valid copy, so the added entry is the reason for the
  // refusal. The type characters are those of ustar: '0' file, '1' hard link, '2' symbolic link,
  // '3' character device, '5' folder. Cutting at 512 + 100 leaves one header and 100 bytes after
  // it; dropping the last 1024 bytes removes the two zero blocks that end an archive.
  std::vector<Case> cases = {
      {"absolute path", test::copy_archive_with(ustar_entry("/tmp/evil", '0', "x")), "leaves the folder"},
      {"dot-dot", test::copy_archive_with(ustar_entry("sidecars/../../evil", '0', "x")), "leaves the folder"},
      {"dot-dot folder", test::copy_archive_with(ustar_entry("../", '5')), "leaves the folder"},
      {"symlink out", test::copy_archive_with(ustar_entry("sidecars/l", '2', {}, "../../etc")), "points outside"},
      {"absolute symlink", test::copy_archive_with(ustar_entry("sidecars/l", '2', {}, "/etc/passwd")),
       "points outside"},
      {"hard link out", test::copy_archive_with(ustar_entry("sidecars/h", '1', {}, "/etc/passwd")), "points outside"},
      {"hard link to no earlier file", test::copy_archive_with(ustar_entry("sidecars/h", '1', {}, "sidecars/x")),
       "earlier file"},
      {"through a link",
       test::copy_archive_with(ustar_entry("sidecars/l", '2', {}, ".") + ustar_entry("sidecars/l/f", '0', "x")),
       "beneath a file or link"},
      {"repeated file",
       test::copy_archive_with(ustar_entry("sidecars/f", '0', "a") + ustar_entry("sidecars/f", '0', "b")),
       "appears twice"},
      {"device", test::copy_archive_with(ustar_entry("sidecars/dev", '3')), "unsupported type"},
      {"damaged header", bad_checksum, "damaged"},
      {"cut inside data", good.substr(0, 512 + 100), "truncated"},
      {"no end marker", good.substr(0, good.size() - 1024), "truncated"},
      {"not ustar", E(1024, 'x'), "damaged"},
  };
  ostrel::testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path out = dir.path / "out";
    std::filesystem::create_directory(out);
    auto r = unpack_archive(c.archive, out);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find(c.error), std::string::npos) << r.error().message;
    // An empty folder shows that the whole archive was checked before the first write, since its
    // valid entries were not unpacked either.
    EXPECT_TRUE(std::filesystem::is_empty(out));
    // Where "sidecars/../../evil" would land when resolved from out.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "evil"));
    // Lets the next case start with an empty folder; leftovers would spoil its emptiness check.
    std::filesystem::remove_all(out);
  }
}

}  // namespace
}  // namespace ostrel::desktop::updater
