// Small helpers shared by the test programs: scratch folders and whole-file reads.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A new empty folder under the test's temporary directory.
inline std::string TempDir(const char* tag) {
  std::string base = testing::TempDir();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string tmpl = base + "/kes_" + tag + "_XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
