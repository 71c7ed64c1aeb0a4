// What the regular-expression engine finds out about a compiled program (RegexProgram.h), for the
// scans and the matcher to take short cuts by. Shared by its own sources only:
//   RegexStartSets.cpp  at compile: the characters a match begins with, the follow sets of the
//                       repeats, the lookup tables of the choices;
//   RegexLeads.cpp      at the first search (TREComputePairs): the pairs, the lead literal, the
//                       masked lead, the literal set, the whole literals, the lead repeat and the
//                       literal after a run;
//   RegexRepeats.cpp    with them: the runs with stops, the settled repeats and the straight runs.
#pragma once
#include <cstdint>
#include <vector>

#include "core/RegexProgram.h"

namespace re {

// The first set, follow sets and alternation tables of a program just written in dialect.
void ComputeStartSets(const TREDialect& dialect, TREProgram& program);

// Forgets the runs and stops found for the program's repeats (a program that did not compile has none).
void ForgetRuns(TREProgram& program);
// The classes "[^...]" of unbounded repeats that stop on three characters or fewer besides the zero.
void FindRunStops(TREProgram& program);
// Marks the STAR and PLUS nodes none of whose characters is in the follow set of the node after
// them (see TREProgram::Settled).
void FindSettledRepeats(TREProgram& program);
// Finds the straight runs of the program (see TREProgram::StraightAt), after its settled repeats.
void FindStraightRuns(TREProgram& program);

// The nodes that a match may pass, from node on: each successor the matcher can go to (a superset
// is harmless). With stop, the walk does not go on through that node. False when the walk meets a
// node it does not know, or too many.
template <class Visit>
bool WalkNodes(const TREProgram& program, int stop, Visit visit) {
  using namespace re;
  const uint8_t* code = program.Code.data();
  const int size = static_cast<int>(program.Code.size());
  std::vector<bool> seen(program.Code.size(), false);
  std::vector<int> todo{1};
  while (!todo.empty()) {
    const int node = todo.back();
    todo.pop_back();
    if (node <= 0 || node >= size || seen[static_cast<size_t>(node)]) continue;  // 0: a dead end
    seen[static_cast<size_t>(node)] = true;
    if (!visit(node)) return false;
    if (node == stop) continue;
    const uint8_t op = code[node];
    const int next = NextOf(code, node);
    switch (op) {
      case NOTHING: case BACK: case SETCOUNTER: case ANY: case ANYOF: case ANYBUT: case EXACTLY: case STAR: case PLUS:
        todo.push_back(next);
        break;
      case LOOP:
        todo.push_back(next);
        todo.push_back(node + kHeader + kLoopOperand);
        break;
      case BRANCH:
        todo.push_back(node + kHeader);
        if (next > 0 && code[next] == BRANCH) todo.push_back(next);
        break;
      case END: case BOL: case EOL:
        break;
      default:
        if ((op > OPEN && op < CLOSE) || (op > CLOSE && op < CLOSE + 20)) todo.push_back(next);
        else return false;
    }
  }
  return true;
}

}  // namespace re
