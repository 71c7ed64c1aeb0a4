// The straight runs of the regular-expression matcher (TREMatcher, RegexMatcher.h): runs of nodes
// with no choice to remember, taken in one loop of their own rather than node by node, and the
// passes of a group of level 1 repeated by a choice ("(...)+") taken in a loop. Read by
// RegexMatcher.h only, after the class.
#pragma once

// Goes through the straight run at index (TREProgram::Straights) whose first node the caller has
// counted as a step (and found within the bound): every node as Match would take it, in the same
// order, with the same count of steps. The node after the run,
// or 0 when the run fails here (the cursor then stands where a node failed).
template <class Cursor>
[[gnu::noinline]] int TREMatcher<Cursor>::RunStraight(unsigned index) {
  const TREProgram::TStraight& run = program_.Straights[caseIndex_][index];
  if (run.Inner > 0 && s_.PendingSection == -1 && s_.SectionCount + run.Lead < re::kSectionLimit) return TakePass(run);
  return TakeStraight(run);
}
// The same for the run itself, made part of its caller (the loop of passes runs it at every pass).
template <class Cursor>
[[gnu::always_inline]] inline int TREMatcher<Cursor>::TakeStraight(const TREProgram::TStraight& run) {
  const TREProgram::TStraightStep* step = program_.StraightSteps[caseIndex_].data() + run.First;
  const TREProgram::TStraightStep* const end = step + run.Count;
  bool appends = s_.PendingSection == -1;  // else Append takes nothing: inside a group of level 1
  // On locals: the stores of sections and of the cursor would make the compiler load them again.
  const unsigned char* p = c_.P;
  long long steps = steps_ - 1;  // the caller counted the first node
  const long long budget = budget_;
  int after = 0;
  // The steps counted when the node of the step at hand was reached: a node by node search would
  // have stopped at the first node reached beyond the bound, and the count only grows, so one
  // look when the run ends or fails tells whether it would have.
  long long reached = steps - 1;
  for (;;) {
    steps += step->Visits;
    reached = steps;
    const uint8_t* takes = step->Takes;
    // Most steps are repeats: told apart first, by a branch of their own.
    if (step->Kind == TREProgram::TStraightStep::Repeat) {
      if (appends) {
        c_.P = p;
        if (!AppendHere()) goto failed;
      }
      const unsigned char* q = RunOver(takes, p);
      const long long n = q - p;
      steps += n;
      p = q;
      if (n < step->Least || !step->Rest[*p]) goto failed;
      if (step->ThenVisits) {
        // The node of one character after the run takes every character the run may stop on:
        // the one it stopped on is taken here.
        steps += step->ThenVisits;
        reached = steps;
        if (appends) {
          c_.P = p;
          if (!AppendHere()) goto failed;
        }
        ++p;
      }
    } else {
      switch (step->Kind) {
        case TREProgram::TStraightStep::One:
          if (appends && !step->CheckFirst) {
            c_.P = p;
            if (!AppendHere()) goto failed;
          }
          if (!takes[*p]) goto failed;
          if (appends && step->CheckFirst) {
            c_.P = p;
            if (!AppendHere()) goto failed;
          }
          ++p;
          break;
        case TREProgram::TStraightStep::Literal: {
          if (appends) {
            c_.P = p;
            if (!AppendHere()) goto failed;
          }
          const uint8_t* lit = step->Rest;
          const int len = step->Least;
          if (caseSensitive_) {
            for (int k = 0; k < len; ++k)
              if (p[k] != lit[k] || p[k] == 0) goto failed;
          } else {
            for (int k = 0; k < len; ++k)
              if (re::Fold(p[k]) != lit[k] || p[k] == 0) goto failed;
          }
          p += len;
          break;
        }
        case TREProgram::TStraightStep::Open: {
          // As Match takes OPEN.
          c_.P = p;
          const int before = s_.SectionCount;
          if (!AppendHere()) goto failed;
          if (step->Outer && s_.PendingSection == -1) {
            s_.PendingSection = s_.SectionCount - 1;
            if (s_.SectionCount > before) s_.GroupSection[s_.PendingSection] = true;
          }
          appends = s_.PendingSection == -1;
          break;
        }
        case TREProgram::TStraightStep::Close:
          if (step->Outer && s_.PendingSection != -1) {
            s_.SectionCount = s_.PendingSection + 1;
            s_.PendingSection = -1;
          }
          appends = s_.PendingSection == -1;
          break;
        case TREProgram::TStraightStep::Repeat:
        case TREProgram::TStraightStep::Pass:
          break;
      }
    }
    if (++step == end) {
      after = run.End;
      break;
    }
  }
failed:
  if (reached > budget) {
    aborted_ = true;
    after = 0;
  }
  c_.P = p;
  steps_ = steps;
  return after;
}

// The end of the run of characters set in takes (never the zero) from p.
template <class Cursor>
[[gnu::always_inline]] inline const unsigned char* TREMatcher<Cursor>::RunOver(const uint8_t* takes,
                                                                               const unsigned char* q) {
  // Four characters a round; each is read only when the one before is not the zero.
  for (;; q += 4) {
    if (!takes[q[0]]) return Opaque(q);
    if (!takes[q[1]]) return Opaque(q + 1);
    if (!takes[q[2]]) return Opaque(q + 2);
    if (!takes[q[3]]) return Opaque(q + 3);
  }
}
// The place p, which the compiler can no longer tell from what it read there: the caller then reads
// the character the run stopped on again (once a run), rather than the run keep every character it
// reads in a register of its own for that (one more instruction a character).
template <class Cursor>
[[gnu::always_inline]] inline const unsigned char* TREMatcher<Cursor>::Opaque(const unsigned char* p) {
#if defined(__GNUC__)
  asm("" : "+r"(p));
#endif
  return p;
}

// The inner steps of a pass of the run from q (TREProgram::TPassStep): the place after them, or null
// where one failed: that step, the place it began and where it stopped.
template <class Cursor>
[[gnu::always_inline]] inline const unsigned char* TREMatcher<Cursor>::InnerPass(const TREProgram::TStraight& run,
                                                                                const unsigned char* q,
                                                                                const TREProgram::TPassStep*& failed,
                                                                                const unsigned char*& from,
                                                                                const unsigned char*& stop) {
  const TREProgram::TPassStep* step = program_.PassSteps[caseIndex_].data() + run.PassFirst;
  const TREProgram::TPassStep* const end = step + run.PassCount;
  for (; step != end; ++step) {
    const unsigned char* const r = RunOver(step->Takes, q);
    // The next step's place is told by the step, not by what was read: the one that reads goes on
    // while the look is made.
    if (!step->Fits[*r]) {
      failed = step;
      from = q;
      stop = r;
      return nullptr;
    }
    q = r + step->Then;
  }
  return q;
}

// TakeStraight for a pass of a group of level 1 (TREProgram::TStraight::Inner above 0), with no group open
// and room for its section: the same sections, steps and end. Its steps are counted once, from
// the characters taken, where it ends or fails.
template <class Cursor>
[[gnu::always_inline]] inline int TREMatcher<Cursor>::TakePass(const TREProgram::TStraight& run) {
  const TREProgram::TStraightStep* const steps = program_.StraightSteps[caseIndex_].data() + run.First;
  const unsigned char* const start = c_.P;
  const unsigned char* p = start;
  const int first = s_.SectionCount;
  int at = first;
  for (int k = 0; k < run.Lead; ++k) {
    // A character before the group: its section, then the character (a class looks first).
    if (!steps[k].Takes[*p] && steps[k].CheckFirst) {
      s_.SectionCount = first;
      return TakeStraight(run);  // it fails there, as counted there
    }
    s_.GroupSection[at] = false;
    s_.Sections[at++] = static_cast<Pos>(p - c_.Start);
    if (!steps[k].Takes[*p]) {
      s_.SectionCount = first;
      return TakeStraight(run);
    }
    ++p;
  }
  // The start of the group: its section, the place the pass begins.
  s_.GroupSection[at] = true;
  s_.Sections[at] = static_cast<Pos>(p - c_.Start);
  s_.SectionCount = at + 1;
  if (at + 1 > s_.HighWater) s_.HighWater = at + 1;
  const TREProgram::TPassStep* failed = nullptr;
  const unsigned char *from = nullptr, *stop = nullptr;
  p = InnerPass(run, p, failed, from, stop);
  if (!p) return FailPass(run, failed, start, from, stop);
  // The end of the group: the section stays, no group is left open.
  c_.P = p;
  steps_ += run.Visits - 1 + (p - start) - run.Fixed;  // the caller counted the first node
  if (steps_ > budget_) {
    aborted_ = true;
    return 0;
  }
  return run.End;
}
// Where TakePass failed, at the inner step failed, which began at from and stopped at q: the steps
// counted and the bound looked at as TakeStraight would have.
template <class Cursor>
[[gnu::noinline]] int TREMatcher<Cursor>::FailPass(const TREProgram::TStraight& run, const TREProgram::TPassStep* failed,
                                                  const unsigned char* start, const unsigned char* from,
                                                  const unsigned char* q) {
  // The step of the run that failed (its index from the run's first), and where it began.
  int k = failed->Step;
  const unsigned char* p = from - failed->Back;
  if (failed->Fused) {
    // Where the first of the two runs taken as one stops tells which of them failed.
    if (const unsigned char* const t = RunOver(failed->FusedTakes, from); t != q) {
      p = t;
    } else {
      k = failed->FusedStep;
      p = from - failed->FusedBack;
    }
  }
  const TREProgram::TStraightStep* const steps = program_.StraightSteps[caseIndex_].data() + run.First;
  const long long fixed = steps[k].FixedBefore - steps[0].FixedBefore;
  long long counted = steps_ - 1 + (steps[k].VisitsBefore - steps[0].VisitsBefore);
  counted += (p - start) - fixed + steps[k].Visits;
  const long long reached = counted;
  if (steps[k].Kind == TREProgram::TStraightStep::Repeat) counted += q - p;
  s_.PendingSection = s_.SectionCount - 1;  // the group stays open
  c_.P = q;
  steps_ = counted;
  if (reached > budget_) aborted_ = true;
  return 0;
}

// For LoopStraight, from level on, with no group open: passes of a group (TakePass) one after
// another, each as the loop would take it, with what they change kept on locals, while the depth,
// the sections and the loop leave room for one more. True when one failed (at level, counted and
// left as TakePass leaves it; the bound may have been reached); false when the loop is to go on
// (at level, which may be the one it began at). A pass past the bound ends the search.
template <class Cursor>
[[gnu::always_inline]] inline bool TREMatcher<Cursor>::TakePasses(const TREProgram::TStraight& run, Saved* saved, int& level,
                                                                  int depth, int passes) {
  // The passes that leave the next within the depth and within this call of the loop.
  const int last = std::min(passes - 2, limits_.MaxDepth - depth - 1);
  const unsigned char* p = c_.P;
  int count = s_.SectionCount;
  long long counted = steps_;
  const long long budget = budget_;
  const TREProgram::TPassStep* failedStep = nullptr;
  const unsigned char *from = nullptr, *stop = nullptr;
  bool failed = false;
  // Levels and sections go up together: one bound for both. The steps of a pass but its characters,
  // on a local (the stores of sections would make the compiler read them from the run again).
  const int end = std::min(last + 1, level + (re::kSectionLimit - count));
  const long long perPass = run.Visits + 1 - run.Fixed;
  for (; level < end; ++level, ++count) {
    const Pos here = static_cast<Pos>(p - c_.Start);
    saved[level] = {here, count, -1};
    s_.GroupSection[count] = true;
    s_.Sections[count] = here;
    const unsigned char* const q = InnerPass(run, p, failedStep, from, stop);
    if (!q) {
      failed = true;
      break;
    }
    // The first node, the pass, the choice again.
    counted += perPass + (q - p);
    if (counted > budget) {
      s_.SectionCount = count + 1;
      if (count + 1 > s_.HighWater) s_.HighWater = count + 1;
      depth_ = depth;
      Abort();
      return true;
    }
    p = q;
  }
  c_.P = p;
  steps_ = counted;
  s_.SectionCount = count;
  if (failed) {
    // As TakePass leaves the pass at level: its section kept, its first node counted.
    s_.SectionCount = count + 1;
    if (count + 1 > s_.HighWater) s_.HighWater = count + 1;
    ++steps_;
    FailPass(run, failedStep, p, from, stop);
    return true;
  }
  if (count > s_.HighWater) s_.HighWater = count;
  return false;
}

// Match(node) where a straight run begins at node: the run, then the end of the program where the run
// leads to it, as Match would take them (one level deeper, each node counted), without a call of its own.
template <class Cursor>
inline bool TREMatcher<Cursor>::MatchStraightFirst(int node) {
  if constexpr (kStraightRuns) {
    if (straightAt_ && straightAt_[node]) {
      if (depth_ + 1 > limits_.MaxDepth || ++steps_ > budget_) return Abort();
      const int after = RunStraight(straightAt_[node] - 1u);
      if (after == 0) return false;
      if (code_[after] != re::END) return Match(after);  // at the depth Match's loop would take it
      if (++steps_ > budget_) return Abort();
      if (anchorEnd_ && !c_.AtEnd()) return false;
      TakeEnd();
      return true;
    }
  }
  return Match(node);
}

// The choice at node (TREProgram::StraightLoop), counted as a step by the caller: what Match does
// there, with a pass of the group in a loop rather than in a nested call (each pass still counts
// as one level of the depth). Past kPasses passes, the rest is taken in a call of its own.
template <class Cursor>
inline bool TREMatcher<Cursor>::LoopStraight(int node) {
  constexpr int kPasses = 64;
  // Back through the group to node.
  const TREProgram::TStraight& run = program_.Straights[caseIndex_][straightAt_[node + re::kHeader] - 1u];
  const int rest = re::NextOf(code_, node) + re::kHeader;     // the second alternative
  const int depth = depth_;
  Saved saved[kPasses];
  int level = 0;  // passes taken: at node again, depth_ one deeper each
  for (;;) {
    if (run.Inner > 0 && run.Lead == 0 && s_.PendingSection == -1 && TakePasses(run, saved, level, depth, kPasses)) {
      // A pass failed at level, counted as the loop below would have (TakePass).
      if (aborted_) {
        depth_ = depth;
        return false;
      }
    } else {
      saved[level] = Save();
      // The first alternative, as a nested Match would take it.
      depth_ = depth + level + 1;
      if (depth_ > limits_.MaxDepth || ++steps_ > budget_) {
        depth_ = depth;
        return Abort();
      }
      const bool pass = run.Inner > 0 && s_.PendingSection == -1 && s_.SectionCount + run.Lead < re::kSectionLimit;
      if ((pass ? TakePass(run) : TakeStraight(run)) != 0) {
        if (++steps_ > budget_) {  // at node again
          depth_ = depth;
          return Abort();
        }
        if (++level < kPasses) continue;
        // The passes from here on, in a call of their own.
        const bool found = LoopStraight(node);
        if (found || aborted_) {
          depth_ = depth;
          return found;
        }
        --level;
      } else if (aborted_) {
        depth_ = depth;
        return false;
      }
    }
    // The first alternative failed at this level: the second, then the level below.
    for (;;) {
      depth_ = depth + level;
      Restore(saved[level]);
      if (!CannotStart(rest)) {
        if (MatchStraightFirst(rest)) {
          depth_ = depth;
          return true;
        }
        if (aborted_) {
          depth_ = depth;
          return false;
        }
        Restore(saved[level]);
      }
      if (level == 0) {
        depth_ = depth;
        return false;
      }
      --level;
    }
  }
}
