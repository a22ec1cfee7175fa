/*
 * Drops each entry equal to the one before it, so A A B A becomes A B A.
 */
#include "params/technology_runs.h"

std::vector<TECHTYPE> TechnologyRuns(const std::vector<TECHTYPE>& perResource) {
  std::vector<TECHTYPE> runs;
  // A list that starts with TECHTYPE_Undefined gets no run for that start, as it equals this
  // value.
  TECHTYPE previous = TECHTYPE_Undefined;
  for (TECHTYPE tech : perResource) {
    if (tech != previous) runs.push_back(tech);
    previous = tech;
  }
  return runs;
}
