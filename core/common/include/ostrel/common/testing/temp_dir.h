// A temporary folder for tests, shared by the test support of every program.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ostrel::testing {

// Removed with everything in it at scope end. Its path is short (Unix socket paths are limited)
// and canonical, so it compares equal to paths the code under test resolves.
struct TempDir {
  TempDir() {
    std::string tmpl = "/tmp/ost-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = std::filesystem::canonical(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
};

}  // namespace ostrel::testing
