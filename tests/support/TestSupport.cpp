#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string FixturePath(const std::string& name) {
  const char* src = std::getenv("MV_SOURCE_DIR");
  std::string base = src ? std::string(src) + "/tests/fixtures/" : std::string("fixtures/");
#ifdef _WIN32
  // Wine maps the Unix root to drive Z:.
  if (!base.empty() && base[0] == '/') base = "Z:" + base;
  std::string path = base + name;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
#else
  return base + name;
#endif
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path p = fs::temp_directory_path() /
               ("mvtest-" + std::to_string(stamp % 100000000) + "-" + std::to_string(counter++));
  fs::create_directories(p);
  path_ = p.string();
  while (!path_.empty() && (path_.back() == '\\' || path_.back() == '/')) path_.pop_back();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files made by a test would stop the removal.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const {
#ifdef _WIN32
  return path_ + "\\" + name;
#else
  return path_ + "/" + name;
#endif
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
  std::string path = File(name);
  std::ofstream out(path, std::ios::binary);
  out << content;
  return path;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

MsgBoxScript::MsgBoxScript(std::vector<int> answers) : answers_(std::move(answers)) {
  previous_ = SetMsgBoxHandler([this](const std::string& text, const std::string& caption, unsigned flags) {
    boxes_.push_back({text, caption, flags});
    if (!answers_.empty()) {
      int a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    }
    if (fallback_) return fallback_;
    ADD_FAILURE() << "unexpected message box: " << text;
    return mb::IdCancel;
  });
}

MsgBoxScript::~MsgBoxScript() { SetMsgBoxHandler(std::move(previous_)); }
