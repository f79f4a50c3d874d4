// Our encoding read back by an independent protobuf implementation: for each sample, what it
// reads and writes again must be byte for byte what we wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "ostrel/common/atomic_file.h"
#include "ostrel/proto/gitclient.h"
#include "ostrel/proto/wire.h"

namespace v1 = gitclient::v1;

namespace {

// Builds one message for each group of encoding edge cases. The position in the returned vector
// later becomes the file name that ties a message to its output, so the order must not change
// between writing and comparing.
std::vector<std::unique_ptr<google::protobuf::Message>> samples() {
  std::vector<std::unique_ptr<google::protobuf::Message>> out;

  auto su = std::make_unique<v1::StatusUpdate>();
  su->mutable_repo_id()->set_value("3f1c0b7e-0000-4000-8000-000000000001");
  su->set_seq(std::numeric_limits<uint64_t>::max());
  su->set_head_ref("refs/heads/main");
  auto* fc = su->add_changes();
  fc->mutable_path()->set_raw(std::string("caf\xe9.txt", 8));  // not UTF-8: bytes field
  fc->mutable_path()->set_display_hint("caf\xc3\xa9.txt");
  fc->set_change(v1::FILE_CHANGE_KIND_RENAMED);
  // Calling the accessor alone marks the submessage as present, so it is encoded with length zero
  // instead of being left out.
  fc->mutable_from_path();
  fc->set_size(1ull << 40);
  fc->set_additions(-7);
  fc->set_binary(true);
  su->add_changes();  // empty element still written
  out.push_back(std::move(su));

  auto sr = std::make_unique<v1::SearchResult>();
  sr->mutable_file()->set_path("src/main.cpp");
  // These straddle varint sizes: 127 is the largest value that fits in one byte and 128 the first
  // that needs two. The zero matters too, because a repeated field keeps its zero elements.
  for (uint32_t i : {0u, 1u, 127u, 128u, 4000000000u}) sr->mutable_file()->add_match_indices(i);
  out.push_back(std::move(sr));

  auto ai = std::make_unique<v1::AiConfigRequest>();
  ai->set_provider("local");
  ai->set_temperature(0.25f);
  ai->set_is_default(true);
  out.push_back(std::move(ai));

  auto clone = std::make_unique<v1::CloneRequest>();
  clone->set_url("https://example.com/x.git");
  // The empty pattern in the middle must survive as an element of its own; dropping it would shift
  // the list.
  for (const char* p : {"/a", "", "/b/*"}) clone->add_sparse_patterns(p);
  clone->set_depth(1);
  out.push_back(std::move(clone));

  auto fe = std::make_unique<v1::FileChange>();
  // A negative enum value is sign-extended to 64 bits on the wire and so takes ten bytes.
  fe->set_change(static_cast<v1::FileChangeKind>(-1));
  out.push_back(std::move(fe));
  return out;
}

}  // namespace

TEST(IndependentReader, ReadsAndWritesOurBytesIdentically) {
  const char* protoc = std::getenv("OSTREL_PROTOC");
  const char* proto_dir = std::getenv("OSTREL_PROTO_DIR");
  const char* script = std::getenv("OSTREL_ORACLE_SCRIPT");
  // Stops before the command is built, as a null pointer must not be joined to a std::string.
  ASSERT_TRUE(protoc && proto_dir && script);
  if (std::system("/usr/bin/python3 -c 'import google.protobuf' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-protobuf is not installed (scripts/setup.sh installs it)";

  // A writable array is needed because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/oracle-XXXXXX";
  ASSERT_TRUE(::mkdtemp(tmpl));
  std::filesystem::path dir = tmpl;
  auto msgs = samples();
  for (std::size_t i = 0; i < msgs.size(); ++i) {
    EXPECT_TRUE(ostrel::write_file_atomic(dir / (std::to_string(i) + ".bin"), ostrel::wire::encode(*msgs[i])).ok());
    // Protobuf bytes do not say which message they hold, so the type name travels beside them:
    // sample 0 becomes 0.bin and 0.type.
    EXPECT_TRUE(ostrel::write_file_atomic(dir / (std::to_string(i) + ".type"), msgs[i]->GetDescriptor()->name()).ok());
  }
  std::string cmd = std::string("/usr/bin/python3 ") + script + " " + protoc + " " + proto_dir + " " + dir.string();
  // The script must succeed before its results are read: for sample 0, the bytes in 0.out and a
  // readable form in 0.txt.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (std::size_t i = 0; i < msgs.size(); ++i) {
    auto theirs = ostrel::read_file(dir / (std::to_string(i) + ".out"));
    ASSERT_TRUE(theirs);
    // The message is encoded a second time here, so the check also relies on equal messages giving
    // equal bytes.
    EXPECT_EQ(*theirs, ostrel::wire::encode(*msgs[i]))
        << msgs[i]->GetDescriptor()->name() << " as read by the oracle:\n"
        << ostrel::read_file(dir / (std::to_string(i) + ".txt")).value_or("");
  }
  // A failed ASSERT returns before this line, and the directory then stays on disk.
  std::filesystem::remove_all(dir);
}
