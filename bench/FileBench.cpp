// Loading a 5 MB sheet from its file into the editor and saving it back, against a plain copy of the
// same file in the same run (read whole and written whole by this program). Under Windows the memo
// window does both (LoadFromFile, SaveToFile with its temporary file and replace); natively the
// windowless steps the window takes (read and load into the model; the text with its line ends made
// and written). The aim: each within 3 times of the copy.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchSheet.h"

#ifdef _WIN32
#include "editor/SourceMemo.h"
#else
#include "editor/MemoFile.h"
#include "editor/MemoModel.h"
#endif

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Figures {
  double copy = 0, load = 0, save = 0;  // seconds, the best of the rounds
  bool same = false;
};

void Best(double& best, double s) {
  if (best == 0 || s < best) best = s;
}

Figures Run(const std::filesystem::path& source, const std::filesystem::path& copy, const std::filesystem::path& saved) {
  Figures f;
#ifdef _WIN32
  TCustomSourceMemo memo(nullptr);
#else
  TMemoModel model;
#endif
  for (int round = 0; round < 5; ++round) {
    // The plain copy a program makes: the bytes read whole, then written whole.
    auto t = std::chrono::steady_clock::now();
    {
      std::ifstream in(source, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::ofstream(copy, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Best(f.copy, Seconds(t));

    t = std::chrono::steady_clock::now();
#ifdef _WIN32
    memo.LoadFromFile(source.string());
#else
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const TLineBreakForm form = DetectLineBreaks(bytes);
    model.SetText(bytes);
#endif
    Best(f.load, Seconds(t));

    t = std::chrono::steady_clock::now();
#ifdef _WIN32
    if (!memo.SaveToFile(saved.string())) return f;
#else
    std::string out;
    AppendExternal(out, model.Store(), 0, model.TextLength(), form.Sequence);
    std::ofstream(saved, std::ios::binary | std::ios::trunc).write(out.data(), static_cast<std::streamsize>(out.size()));
#endif
    Best(f.save, Seconds(t));
  }
  std::ifstream a(source, std::ios::binary), b(saved, std::ios::binary);
  f.same = std::string((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>()) ==
           std::string((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  return f;
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mv-file-bench";
  std::filesystem::create_directories(dir);
  std::string sheet = BuildRealisticSheet(5u << 20);
  struct Form {
    const char* name;
    std::string lineEnd;
  } forms[] = {{"CR LF", "\r\n"}, {"LF", "\n"}};
  std::printf("%-8s %9s %10s %10s %10s %11s %11s %s\n", "lines", "MB", "copy MB/s", "load MB/s", "save MB/s",
              "load/copy", "save/copy", "same bytes");
  for (const Form& form : forms) {
    std::string text;
    text.reserve(sheet.size() * 2);
    for (char c : sheet) {
      if (c == '\n') text += form.lineEnd;
      else text += c;
    }
    const std::filesystem::path source = dir / "sheet.css";
    std::ofstream(source, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    const Figures f = Run(source, dir / "copy.css", dir / "saved.css");
    const double mb = static_cast<double>(text.size()) / (1 << 20);
    std::printf("%-8s %9.2f %10.1f %10.1f %10.1f %10.2fx %10.2fx %s\n", form.name, mb, mb / f.copy, mb / f.load,
                mb / f.save, f.load / f.copy, f.save / f.copy, f.same ? "yes" : "NO");
  }
  std::filesystem::remove_all(dir);
  return 0;
}
