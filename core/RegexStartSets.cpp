// What the compiler works out once a program is written (ComputeStartSets, RegexAnalysis.h): the
// characters a match begins with, the follow sets of the repeats and the lookup tables of the choices.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "core/RegExpr.h"
#include "core/RegexAnalysis.h"

using namespace re;

namespace {

class StartSets {
public:
  StartSets(const TREDialect& d, TREProgram& prog) : d_(d), prog_(prog) {}

  // The characters that a match can begin with; none when a match can be empty.
  void ComputeFirstSet() {
    std::memset(prog_.First, 0, 256);
    std::memset(prog_.FirstFolded, 0, 256);
    prog_.HasFirstSet = FirstSetOf(1, prog_.First, prog_.FirstFolded);
    std::memcpy(prog_.FirstStops, prog_.First, 256);
    std::memcpy(prog_.FirstStopsFolded, prog_.FirstFolded, 256);
    prog_.FirstStops[0] = prog_.FirstStopsFolded[0] = 1;
  }

  // Fills first and folded with what the path from node can begin with; false when that path can
  // match empty (or is too deep to tell), so that any character may follow.
  // The marks of the nodes visited are cleared one by one afterwards, so that a walk costs what it
  // visits (firstVisits_ counts them), not the size of the program.
  bool FirstSetOf(int node, uint8_t* first, uint8_t* folded, bool follow = false) {
    if (visited_.size() != prog_.Code.size()) visited_.assign(prog_.Code.size(), false);
    followMode_ = follow;
    firstOut_ = first;
    foldedOut_ = folded;
    firstDepth_ = 0;
    firstTooDeep_ = false;
    const bool nullable = First(node, visited_);
    firstVisits_ += static_cast<long long>(touched_.size());
    for (int n : touched_) visited_[static_cast<size_t>(n)] = false;
    touched_.clear();
    return !nullable && !firstTooDeep_;
  }

  // The follow sets of the repeats of one character (STAR, PLUS, and counted loops over one
  // character): keyed by the node after the repeat, for the nodes reachable from the start.
  void ComputeFollowSets() {
    prog_.Follows.clear();
    const uint8_t* code = prog_.Code.data();
    std::vector<bool> seen(prog_.Code.size(), false);
    std::vector<int> stack{1}, targets;
    while (!stack.empty()) {
      const int node = stack.back();
      stack.pop_back();
      if (node <= 0 || static_cast<size_t>(node) >= prog_.Code.size() || seen[static_cast<size_t>(node)]) continue;
      seen[static_cast<size_t>(node)] = true;
      const uint8_t op = code[node];
      if (op == END) continue;
      const int next = NextOf(code, node);
      if ((op == STAR || op == PLUS || op == LOOP) && next != 0) targets.push_back(next);
      if (op == BRANCH) stack.push_back(node + kHeader);
      if (op == LOOP) stack.push_back(node + kHeader + kLoopOperand);
      if (next != 0) stack.push_back(next);
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    // Each set costs a walk of the program: a bound keeps huge patterns quick to compile.
    if (targets.size() > 64) targets.resize(64);
    for (int target : targets) {
      TREFollowSet set{};
      set.Node = target;
      if (!FirstSetOf(target, set.Chars, set.Folded, true)) continue;
      for (int i = 0; i < 2; ++i) {
        const uint8_t* chars = i == 0 ? set.Chars : set.Folded;
        int count = 0;
        for (int c = 1; c < 256 && count <= 4; ++c)
          if (chars[c] && ++count <= 4) set.Few[i][count - 1] = static_cast<uint8_t>(c);
        set.FewCount[i] = static_cast<uint8_t>(count <= 4 ? count : 0);
      }
      prog_.Follows.push_back(set);
    }
  }

  // The lookup tables of the chains of three alternatives or more, or of two that each begin with a
  // character, that are reachable from the start, where at least two alternatives begin with a known
  // set of characters.
  void ComputeAlternations() {
    prog_.Alternations.clear();
    const uint8_t* code = prog_.Code.data();
    const size_t size = prog_.Code.size();
    std::vector<bool> seen(size, false), inside(size, false);
    std::vector<int> stack{1}, heads;
    while (!stack.empty()) {
      const int node = stack.back();
      stack.pop_back();
      if (node <= 0 || static_cast<size_t>(node) >= size || seen[static_cast<size_t>(node)]) continue;
      seen[static_cast<size_t>(node)] = true;
      const uint8_t op = code[node];
      if (op == END) continue;
      const int next = NextOf(code, node);
      if (op == BRANCH && next != 0 && code[next] == BRANCH) {
        heads.push_back(node);
        inside[static_cast<size_t>(next)] = true;  // a later link of the same chain
      }
      if (op == BRANCH) stack.push_back(node + kHeader);
      if (op == LOOP) stack.push_back(node + kHeader + kLoopOperand);
      if (next != 0) stack.push_back(next);
    }
    std::sort(heads.begin(), heads.end());
    // Each alternative costs a walk from its start: a bound on the nodes visited (and on the tables
    // and the alternatives looked at) keeps huge patterns quick to compile.
    firstVisits_ = 0;
    long long alternativesLeft = 16384;
    for (int head : heads) {
      if (inside[static_cast<size_t>(head)]) continue;
      std::vector<int> alternatives;
      for (int b = head; b != 0 && code[b] == BRANCH; b = NextOf(code, b)) alternatives.push_back(b + kHeader);
      // A choice of two gets one when each alternative begins by taking a character (written with
      // "|"; the choices of repeats and optional pieces are left as they are, a loop keeps its loop).
      const auto takesFirst = [code](int node) {
        return code[node] == ANY || code[node] == ANYOF || code[node] == ANYBUT ||
               (code[node] == EXACTLY && U16(code + node + kHeader) > 0);
      };
      if (alternatives.size() < 2 || (alternatives.size() == 2 && !std::all_of(alternatives.begin(), alternatives.end(), takesFirst)))
        continue;
      alternativesLeft -= static_cast<long long>(alternatives.size());
      if (alternativesLeft < 0 || firstVisits_ > (1 << 20) || prog_.Alternations.size() >= 64) break;
      // Per alternative: what it can begin with, or nothing known (it may take any character first).
      struct Starts {
        bool known;
        uint8_t chars[256], folded[256];
      };
      std::vector<Starts> starts(alternatives.size());
      int known = 0;
      for (size_t i = 0; i < alternatives.size(); ++i) {
        Starts& s = starts[i];
        std::memset(s.chars, 0, 256);
        std::memset(s.folded, 0, 256);
        // As from inside a loop: a loop met on the way may have run its minimum already.
        s.known = FirstSetOf(alternatives[i], s.chars, s.folded, true);
        known += s.known;
      }
      if (known < 2) continue;
      TREAlternation& table = prog_.Alternations.emplace_back();
      table.Node = head;
      std::map<std::vector<int>, uint32_t> shared;
      const auto fill = [&](uint32_t* at, bool folded) {
        for (unsigned c = 0; c < 256; ++c) {
          std::vector<int> list;
          for (size_t i = 0; i < alternatives.size(); ++i)
            if (!starts[i].known || (folded ? starts[i].folded : starts[i].chars)[c]) list.push_back(alternatives[i]);
          auto [it, added] = shared.emplace(list, static_cast<uint32_t>(table.Lists.size()));
          if (added) {
            table.Lists.insert(table.Lists.end(), list.begin(), list.end());
            table.Lists.push_back(0);
          }
          at[c] = it->second;
        }
      };
      fill(table.Exact, false);
      fill(table.Folded, true);
      // Many alternatives that may begin with anything, among many that may not, would make each
      // list long: such a choice is left to the trial of each alternative in turn.
      if (table.Lists.size() > 65536) prog_.Alternations.pop_back();
    }
  }

  void AddFirst(unsigned c, bool literal) {
    firstOut_[c] = 1;
    foldedOut_[c] = 1;
    if (literal && std::isalpha(c) && c < 128) {
      foldedOut_[std::tolower(c)] = 1;
      foldedOut_[std::toupper(c)] = 1;
    }
  }

  void AddFirstOf(int node) {
    const uint8_t* code = prog_.Code.data();
    const uint8_t* op = code + node + kHeader;
    switch (code[node]) {
      case ANY:
        for (unsigned c = 1; c < 256; ++c)
          if (c != 13) AddFirst(c, false);
        break;
      case ANYOF:
        for (unsigned c = 1; c < 256; ++c)
          if (op[c]) AddFirst(c, false);
        break;
      case ANYBUT:
        for (unsigned c = 1; c < 256; ++c)
          if (!op[c]) AddFirst(c, false);
        break;
      case EXACTLY:
        if (U16(op) > 0) AddFirst(op[2], true);
        break;
      default:
        break;
    }
  }

  // Adds what the path from node can begin with; true when it can reach END without consuming.
  bool First(int node, std::vector<bool>& visited) {
    // Long chains of optional pieces nest deeply: past a bound there is simply no quick test.
    struct Depth {
      int& d;
      explicit Depth(int& v) : d(v) { ++d; }
      ~Depth() { --d; }
    } depth(firstDepth_);
    if (firstDepth_ > 2000) {
      firstTooDeep_ = true;
      return true;
    }
    const uint8_t* code = prog_.Code.data();
    while (node != 0) {
      if (visited[static_cast<size_t>(node)]) return false;  // that path is being looked at already
      visited[static_cast<size_t>(node)] = true;
      touched_.push_back(node);
      const uint8_t op = code[node];
      switch (op) {
        case END: return true;
        case BOL:
        case EOL:
          if (d_.ZeroWidthAnchors) break;  // takes nothing: what follows begins the match
          AddFirst(13, false);
          return false;
        case ANY:
        case ANYOF:
        case ANYBUT: AddFirstOf(node); return false;
        case EXACTLY:
          if (U16(code + node + kHeader) > 0) {
            AddFirstOf(node);
            return false;
          }
          break;
        case BRANCH: {
          bool nullable = false;
          for (int b = node; b != 0 && code[b] == BRANCH; b = NextOf(code, b))
            nullable = First(b + kHeader, visited) || nullable;
          return nullable;
        }
        case STAR: AddFirstOf(node + kHeader); break;
        case PLUS: AddFirstOf(node + kHeader); return false;
        case LOOP: {
          const bool bodyNullable = First(node + kHeader + kLoopOperand, visited);
          // Entered afresh, a loop with a minimum must run its body first. Reached from inside (a
          // follow set), it may have run its minimum already and go on after itself.
          if (U16(code + node + kHeader + 1) > 0 && !followMode_) return bodyNullable;
          break;
        }
        default: break;  // OPEN, CLOSE, NOTHING, BACK, SETCOUNTER pass on
      }
      node = NextOf(code, node);
    }
    return false;
  }

  const TREDialect& d_;
  TREProgram& prog_;
  int firstDepth_ = 0;
  bool firstTooDeep_ = false;
  bool followMode_ = false;
  std::vector<bool> visited_;
  std::vector<int> touched_;
  long long firstVisits_ = 0;
  uint8_t* firstOut_ = nullptr;
  uint8_t* foldedOut_ = nullptr;
};

}  // namespace

void re::ComputeStartSets(const TREDialect& dialect, TREProgram& program) {
  StartSets sets(dialect, program);
  sets.ComputeFirstSet();
  sets.ComputeFollowSets();
  sets.ComputeAlternations();
}
