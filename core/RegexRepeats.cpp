// What the first search finds out about a program's repeats (RegexAnalysis.h, from TREComputePairs):
// the classes whose runs stop on few characters, the settled repeats and the straight runs the
// matcher takes in loops of their own (RegexStraight.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/RegExpr.h"
#include "core/RegexAnalysis.h"

using namespace re;

namespace {

// Whether the simple node at node takes the character c (not 0).
bool TakesChar(const uint8_t* code, int node, unsigned char c, bool caseSensitive) {
  using namespace re;
  const uint8_t* op = code + node + kHeader;
  switch (code[node]) {
    case ANY: return c != 13;
    case ANYOF: return op[c] != 0;
    case ANYBUT: return op[c] == 0;
    case EXACTLY: return caseSensitive ? c == op[2] : Fold(c) == Fold(op[2]);
    default: return true;
  }
}

// Marks the run whose steps are these as a pass of a group of level 1 (TREProgram::TStraight::Inner)
// when it is one.
void FindPass(const TREProgram::TStraightStep* steps, TREProgram::TStraight& run) {
  using Step = TREProgram::TStraightStep;
  int lead = 0;
  while (lead < run.Count && steps[lead].Kind == Step::One) ++lead;
  if (run.Count < lead + 2 || steps[lead].Kind != Step::Open || !steps[lead].Outer) return;
  int inner = lead + 1;
  while (inner < run.Count && (steps[inner].Kind == Step::Repeat || steps[inner].Kind == Step::One)) ++inner;
  if (inner == run.Count || steps[inner].Kind != Step::Close || !steps[inner].Outer) return;
  for (int k = inner + 1; k < run.Count; ++k)
    if (steps[k].Kind != Step::Pass) return;
  run.Visits = run.Fixed = 0;
  for (int k = 0; k < run.Count; ++k) {
    run.Visits += steps[k].Visits + steps[k].ThenVisits;
    run.Fixed += (steps[k].Kind == Step::One ? 1 : 0) + (steps[k].ThenVisits ? 1 : 0);
  }
  run.Lead = lead;
  run.Inner = inner - lead - 1;
}

// The inner steps of the pass run (FindPass) as TREProgram::TPassStep, added to passSteps; a run whose
// steps would make them more than kMost in all is taken as any other run (Inner 0).
void AddPassSteps(const TREProgram::TStraightStep* steps, TREProgram::TStraight& run, std::vector<TREProgram::TPassStep>& passSteps) {
  using Step = TREProgram::TStraightStep;
  constexpr size_t kMost = 256;
  if (run.Inner == 0) return;
  std::vector<TREProgram::TPassStep> added;
  for (int k = run.Lead + 1; k <= run.Lead + run.Inner; ++k) {
    const Step& step = steps[k];
    TREProgram::TPassStep one{};
    one.Step = k;
    if (step.Kind == Step::One || step.Least > 0) {
      // One character that the step takes (the first of a repeat's run). Where the look of the step
      // before it allows only characters this one takes, that step takes it: this one cannot fail.
      std::memcpy(one.Fits, step.Takes, 256);
      one.Then = 1;
      bool implied = !added.empty() && added.back().Then == 0;
      for (int c = 0; c < 256 && implied; ++c) implied = !added.back().Fits[c] || one.Fits[c];
      if (implied) added.back().Then = 1;
      else added.push_back(one);
      if (step.Kind == Step::One) continue;
      one.Back = 1;
    }
    std::memcpy(one.Takes, step.Takes, 256);
    std::memcpy(one.Fits, step.Rest, 256);
    one.Then = step.ThenVisits ? 1 : 0;
    added.push_back(one);
  }
  // A run taken with the next step's (TREProgram::TPassStep::Fused): its characters are the next run's
  // too and its look allows exactly what the next run and look allow, so the next run from where it
  // began stops where the two would.
  for (size_t i = 0; i + 1 < added.size(); ++i) {
    const TREProgram::TPassStep& first = added[i];
    const TREProgram::TPassStep& second = added[i + 1];
    if (first.Then != 0 || first.Fused || second.Back != 0) continue;
    bool runs = false, fits = true;
    for (int c = 0; c < 256 && fits; ++c) {
      runs = runs || first.Takes[c];
      fits = (!first.Takes[c] || second.Takes[c]) && !first.Fits[c] == !(second.Takes[c] || second.Fits[c]);
    }
    if (!runs || !fits) continue;
    TREProgram::TPassStep both = second;
    std::memcpy(both.FusedTakes, first.Takes, 256);
    both.Fused = true;
    both.FusedStep = first.Step;
    both.FusedBack = first.Back;
    added[i] = both;
    added.erase(added.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  if (passSteps.size() + added.size() > kMost) {
    run.Inner = 0;
    return;
  }
  run.PassFirst = static_cast<int>(passSteps.size());
  run.PassCount = static_cast<int>(added.size());
  passSteps.insert(passSteps.end(), added.begin(), added.end());
}

}  // namespace

// Forgets the runs and stops found for the program's repeats (a program that did not compile has none).
void re::ForgetRuns(TREProgram& program) {
  program.RunStops.clear();
  program.Settled.clear();
  program.SettledRepeats.clear();
  for (int i = 0; i < 2; ++i) {
    program.StraightAt[i].clear();
    program.Straights[i].clear();
    program.StraightSteps[i].clear();
    program.StraightLoop[i].clear();
    program.PassSteps[i].clear();
  }
}

// The classes "[^...]" of unbounded repeats that stop on three characters or fewer besides the zero.
void re::FindRunStops(TREProgram& program) {
  using namespace re;
  program.RunStops.clear();
  const uint8_t* code = program.Code.data();
  std::vector<int> operands;
  if (!WalkNodes(program, 0, [&](int node) {
        if ((code[node] == STAR || code[node] == PLUS) && code[node + kHeader] == ANYBUT) operands.push_back(node + kHeader);
        return true;
      }))
    return;
  for (const int node : operands) {
    const uint8_t* excluded = code + node + kHeader;
    uint32_t stops = 0;
    unsigned count = 0;
    for (int c = 1; c < 256 && count <= 3; ++c)
      if (excluded[c] && ++count <= 3) stops |= static_cast<uint32_t>(c) << (8 * count);
    if (count == 0 || count > 3) continue;
    if (program.RunStops.empty()) program.RunStops.assign(program.Code.size(), 0);
    program.RunStops[static_cast<size_t>(node)] = stops | count;
  }
}

// Marks the STAR and PLUS nodes none of whose characters is in the follow set of the node after
// them (see TREProgram::Settled).
void re::FindSettledRepeats(TREProgram& program) {
  using namespace re;
  program.Settled.clear();
  program.SettledRepeats.clear();
  const uint8_t* code = program.Code.data();
  std::vector<int> repeats;
  if (!WalkNodes(program, 0, [&](int node) {
        if (code[node] == STAR || code[node] == PLUS) repeats.push_back(node);
        return true;
      }))
    return;
  for (const int node : repeats) {
    const TREFollowSet* follow = program.FollowOf(NextOf(code, node));
    if (!follow) continue;
    uint8_t flags = 0;
    for (const bool exact : {true, false}) {
      const uint8_t* follows = exact ? follow->Chars : follow->Folded;
      bool apart = true;
      for (int c = 1; c < 256 && apart; ++c)
        apart = !(follows[c] && TakesChar(code, node + kHeader, static_cast<unsigned char>(c), exact));
      if (apart) flags |= exact ? 1 : 2;
    }
    if (!flags) continue;
    if (program.Settled.empty()) program.Settled.assign(program.Code.size(), 0);
    program.Settled[static_cast<size_t>(node)] = static_cast<uint16_t>(flags | (follow - program.Follows.data() + 1) << 2);
  }
  if (program.Settled.empty()) return;
  // A repeat right before a settled STAR whose characters include its own (latest first: such
  // repeats may stand in a row).
  for (auto it = repeats.rbegin(); it != repeats.rend(); ++it) {
    const int node = *it, next = NextOf(code, node);
    if (next <= 0 || code[next] != STAR) continue;
    uint8_t flags = 0;
    for (const bool exact : {true, false}) {
      const uint8_t bit = exact ? 1 : 2;
      if ((program.Settled[static_cast<size_t>(node)] & bit) || !(program.Settled[static_cast<size_t>(next)] & bit)) continue;
      bool within = true;
      for (int c = 1; c < 256 && within; ++c)
        within = !TakesChar(code, node + kHeader, static_cast<unsigned char>(c), exact) ||
                 TakesChar(code, next + kHeader, static_cast<unsigned char>(c), exact);
      if (within) flags |= bit;
    }
    if (!flags) continue;
    const TREFollowSet* follow = program.FollowOf(next);
    const uint16_t kept = program.Settled[static_cast<size_t>(node)];
    program.Settled[static_cast<size_t>(node)] =
        static_cast<uint16_t>(kept | flags | (kept >> 2 ? 0 : (follow ? follow - program.Follows.data() + 1 : 0) << 2));
  }
  // The tables each settled repeat reads in place of its node and its follow set; the bits above
  // the two flags then lead to them.
  for (const int node : repeats) {
    uint16_t& flags = program.Settled[static_cast<size_t>(node)];
    if (!(flags & 3)) continue;
    TREProgram::TSettledRepeat repeat{};
    repeat.Follow = flags >> 2;
    repeat.Least = code[node] == PLUS ? 1 : 0;
    const TREFollowSet* follow = repeat.Follow ? &program.Follows[static_cast<size_t>(repeat.Follow - 1)] : nullptr;
    const int next = NextOf(code, node);
    const bool literalNext = code[next] == EXACTLY && U16(code + next + kHeader) > 0;
    for (const bool exact : {true, false}) {
      const int i = exact ? 0 : 1;
      for (int c = 1; c < 256; ++c) {
        const auto ch = static_cast<unsigned char>(c);
        repeat.Takes[i][c] = TakesChar(code, node + kHeader, ch, exact);
        const bool literalFits = !literalNext || (exact ? ch == code[next + kHeader + 2] : Fold(ch) == Fold(code[next + kHeader + 2]));
        repeat.Rest[i][c] = literalFits && (!follow || (exact ? follow->Chars : follow->Folded)[c]);
      }
      repeat.Rest[i][0] = !literalNext && !follow;
    }
    program.SettledRepeats.push_back(repeat);
    flags = static_cast<uint16_t>((flags & 3) | program.SettledRepeats.size() << 2);
  }
}

// Finds the straight runs of the program (see TREProgram::StraightAt), after its settled repeats.
void re::FindStraightRuns(TREProgram& program) {
  using namespace re;
  for (int i = 0; i < 2; ++i) {
    program.StraightAt[i].clear();
    program.Straights[i].clear();
    program.StraightSteps[i].clear();
    program.StraightLoop[i].clear();
    program.PassSteps[i].clear();
  }
  const uint8_t* code = program.Code.data();
  std::vector<int> nodes;
  if (!WalkNodes(program, 0, [&](int node) {
        nodes.push_back(node);
        return true;
      }))
    return;
  // Links of these nodes lead forward: in the order of the program, a run is met at its first node
  // (or at a node that leads into it, whose own run then holds it too).
  std::sort(nodes.begin(), nodes.end());
  constexpr int kLongest = 32;  // steps of one run
  constexpr size_t kMostSteps = 512;  // of all runs (half a kilobyte each): a huge program keeps its nodes
  for (int i = 0; i < 2; ++i) {
    const bool exact = i == 0;
    const unsigned bit = exact ? 1u : 2u;
    // A branch with one alternative goes on into it, as the matcher takes it.
    const auto IsChoice = [code](int node) {
      const int next = NextOf(code, node);
      return next != 0 && code[next] == BRANCH;
    };
    const auto stepOf = [&](int node, TREProgram::TStraightStep& out) {
      const uint8_t op = code[node];
      out = {};
      if ((op == STAR || op == PLUS) && !program.Settled.empty() && (program.Settled[static_cast<size_t>(node)] & bit)) {
        const TREProgram::TSettledRepeat& repeat =
            program.SettledRepeats[static_cast<size_t>((program.Settled[static_cast<size_t>(node)] >> 2) - 1)];
        std::memcpy(out.Takes, repeat.Takes[i], 256);
        std::memcpy(out.Rest, repeat.Rest[i], 256);
        out.Kind = TREProgram::TStraightStep::Repeat;
        out.Least = repeat.Least;
        return true;
      }
      if (op == EXACTLY && U16(code + node + kHeader) == 1) {
        const unsigned char c = code[node + kHeader + 2];
        for (int ch = 1; ch < 256; ++ch)
          out.Takes[ch] = exact ? ch == c : Fold(static_cast<unsigned char>(ch)) == Fold(c);
        out.Kind = TREProgram::TStraightStep::One;
        return true;
      }
      if (op == EXACTLY && U16(code + node + kHeader) > 1 && U16(code + node + kHeader) <= 256) {
        const int len = U16(code + node + kHeader);
        for (int k = 0; k < len; ++k) {
          const unsigned char c = code[node + kHeader + 2 + k];
          out.Rest[k] = exact ? c : Fold(c);
        }
        out.Kind = TREProgram::TStraightStep::Literal;
        out.Least = len;
        return true;
      }
      if (op == ANYOF) {
        std::memcpy(out.Takes, code + node + kHeader, 256);
        out.Takes[0] = 0;
        out.Kind = TREProgram::TStraightStep::One;
        out.CheckFirst = true;
        return true;
      }
      if ((op > OPEN && op < CLOSE) || (op > CLOSE && op < CLOSE + 20)) {
        out.Kind = op < CLOSE ? TREProgram::TStraightStep::Open : TREProgram::TStraightStep::Close;
        out.Outer = op == OPEN + 1 || op == CLOSE + 1;
        return true;
      }
      if (op == NOTHING || op == BACK || (op == BRANCH && !IsChoice(node))) {
        out.Kind = TREProgram::TStraightStep::Pass;
        return true;
      }
      return false;
    };
    for (const int node : nodes) {
      if (program.StraightSteps[i].size() >= kMostSteps) break;
      if (!program.StraightAt[i].empty() && program.StraightAt[i][static_cast<size_t>(node)]) continue;
      // Nodes that take nothing and change nothing count as steps of the one after them: a run may
      // begin only at the first node of a step.
      std::vector<TREProgram::TStraightStep> steps;
      std::vector<int> heads;
      TREProgram::TStraightStep one;
      int end = node, passes = 0, head = node, nodesTaken = 0;
      while (end > 0 && static_cast<int>(steps.size()) < kLongest && stepOf(end, one)) {
        ++nodesTaken;
        const bool pass = one.Kind == TREProgram::TStraightStep::Pass;
        if (passes == 0) head = end;
        end = code[end] == BRANCH ? end + kHeader : NextOf(code, end);
        if (pass) {
          ++passes;
          continue;
        }
        one.Visits = passes + 1;
        passes = 0;
        if (one.Kind == TREProgram::TStraightStep::One && !steps.empty() &&
            steps.back().Kind == TREProgram::TStraightStep::Repeat && steps.back().ThenVisits == 0 &&
            !steps.back().Rest[0]) {
          // Every character the repeat's run may stop on is one this step takes: the repeat takes it.
          bool within = true;
          for (int c = 1; c < 256 && within; ++c) within = !steps.back().Rest[c] || one.Takes[c];
          if (within) {
            steps.back().ThenVisits = one.Visits;
            continue;
          }
        }
        steps.push_back(one);
        heads.push_back(head);
      }
      if (passes > 0) {  // passes at the end: a step that only counts them
        one = {};
        one.Kind = TREProgram::TStraightStep::Pass;
        one.Visits = passes;
        steps.push_back(one);
        heads.push_back(head);
      }
      if (nodesTaken < 2 || end <= 0) continue;
      for (int visits = 0, fixed = 0; TREProgram::TStraightStep& step : steps) {
        step.VisitsBefore = visits;
        step.FixedBefore = fixed;
        visits += step.Visits + step.ThenVisits;
        fixed += (step.Kind == TREProgram::TStraightStep::One ? 1 : 0) + (step.ThenVisits ? 1 : 0);
      }
      if (program.StraightAt[i].empty()) program.StraightAt[i].assign(program.Code.size(), 0);
      const int first = static_cast<int>(program.StraightSteps[i].size());
      program.StraightSteps[i].insert(program.StraightSteps[i].end(), steps.begin(), steps.end());
      // The run from each of its nodes on that has two steps or more.
      for (size_t k = 0; k < steps.size() && program.Straights[i].size() < 0xFFFE; ++k) {
        if (k + 1 == steps.size() && steps[k].Visits < 2) break;  // one node: nothing to gain
        uint16_t& at = program.StraightAt[i][static_cast<size_t>(heads[k])];
        if (at) continue;
        TREProgram::TStraight run{first + static_cast<int>(k), static_cast<int>(steps.size() - k), end};
        FindPass(steps.data() + k, run);
        AddPassSteps(steps.data() + k, run, program.PassSteps[i]);
        program.Straights[i].push_back(run);
        at = static_cast<uint16_t>(program.Straights[i].size());
      }
    }
  }
  // The choices "x+" ends with whose first alternative goes back to them through a straight run.
  for (int i = 0; i < 2; ++i) {
    if (program.StraightAt[i].empty()) continue;
    for (const int node : nodes) {
      const int second = NextOf(code, node), first = node + kHeader;
      if (code[node] != BRANCH || second <= 0 || code[second] != BRANCH) continue;
      const int after = NextOf(code, second);
      if ((after > 0 && code[after] == BRANCH) || code[first] != BACK || program.AlternationOf(node)) continue;
      const uint16_t at = program.StraightAt[i][static_cast<size_t>(first)];
      if (!at || program.Straights[i][at - 1u].End != node) continue;
      if (program.StraightLoop[i].empty()) program.StraightLoop[i].assign(program.Code.size(), 0);
      program.StraightLoop[i][static_cast<size_t>(node)] = 1;
    }
  }
}
