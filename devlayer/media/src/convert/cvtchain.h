// Chains of the converter manager: the formats from a source to a target and
// the factory that leads into each of them (-1 for the source).
#pragma once
#include <vector>
#include "velim/dataformat.h"

class CCvtFactory;

struct CvtLink {
  long factory;
  CDataFormat format;
};
using CvtChain = std::vector<CvtLink>;

// Breadth-first search, at most 8 steps, for a shortest chain from 'from' to
// 'to' over 'count' factories; "any" values are resolved from later links.
// False on an internal error (reported); found tells whether one exists.
bool SearchChain(CCvtFactory* const* factories, long count, const CDataFormat& from,
                 const CDataFormat& to, CvtChain* chain, bool* found);
