// The technologies of one resource type in runs: consecutive resource
// indexes of one technology make a run, so a technology whose resources do
// not stand together counts once for each run.
#pragma once
#include "velim/enums.h"

#include <vector>

std::vector<TECHTYPE> TechnologyRuns(const std::vector<TECHTYPE>& perResource);
