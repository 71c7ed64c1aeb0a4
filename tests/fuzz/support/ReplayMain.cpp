// Replays stored fuzz inputs through their targets once, without fuzzing: the seed corpora and every
// input that once failed. Built with the normal sanitizer build, so it needs neither clang nor
// libFuzzer.
//
//   native_fuzz_replay <target> <file or folder>...   every file, folders searched recursively
//   native_fuzz_replay --check-folders <folder>...    every subfolder must name a target
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define MV_FUZZ_TARGET(name) extern "C" int MvFuzz_##name(const uint8_t* data, size_t size);
#include "fuzz_targets.inc"
#undef MV_FUZZ_TARGET

namespace {

struct Target {
  const char* name;
  int (*run)(const uint8_t*, size_t);
};

const Target kTargets[] = {
#define MV_FUZZ_TARGET(name) {#name, MvFuzz_##name},
#include "fuzz_targets.inc"
#undef MV_FUZZ_TARGET
};

const Target* FindTarget(const std::string& name) {
  for (const Target& t : kTargets)
    if (name == t.name) return &t;
  return nullptr;
}

namespace fs = std::filesystem;

void CollectFiles(const fs::path& p, std::vector<fs::path>& out) {
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    for (const auto& e : fs::recursive_directory_iterator(p))
      if (e.is_regular_file() && e.path().filename().string()[0] != '.') out.push_back(e.path());
  } else if (fs::is_regular_file(p, ec)) {
    out.push_back(p);
  }
}

int CheckFolders(int argc, char** argv) {
  int bad = 0;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    if (!fs::is_directory(argv[i], ec)) continue;
    for (const auto& e : fs::directory_iterator(argv[i])) {
      if (!e.is_directory() || FindTarget(e.path().filename().string())) continue;
      std::printf("%s: no fuzz target of that name\n", e.path().string().c_str());
      ++bad;
    }
  }
  std::printf("%d passed, %d failed\n", bad ? 0 : 1, bad ? 1 : 0);
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--check-folders") == 0) return CheckFolders(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <target> <file or folder>...\n", argv[0]);
    return 2;
  }
  const Target* target = FindTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "unknown fuzz target: %s\n", argv[1]);
    return 2;
  }
  std::vector<fs::path> files;
  for (int i = 2; i < argc; ++i) CollectFiles(argv[i], files);
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so that a read past its end is caught as under the fuzzer.
    auto* data = new uint8_t[bytes.size() ? bytes.size() : 1];
    std::memcpy(data, bytes.data(), bytes.size());
    std::printf("%s\n", f.string().c_str());
    std::fflush(stdout);
    target->run(data, bytes.size());
    delete[] data;
  }
  std::printf("%s: %zu inputs replayed\n", target->name, files.size());
  return 0;
}
