// One row per single-resource object for the tests every such object
// passes: its ProgIDs and what the shared members need of it.
#pragma once
#include "com/dispatch.h"

#include <functional>
#include <string>
#include <vector>

namespace srtest {

struct ObjectRow {
  const char* name;
  const char16_t* progId;           // version-independent
  const char16_t* versionedProgId;
  long index;                       // a resource this process assigns
  long heldIndex;                   // a resource the holder process takes first
  long holderMedia;                 // the voice channel the holder holds for it (-1: none)
  const char* notAssignedText;      // the assigned check's text without a resource
  const char* heldText;             // printf text of an index held elsewhere, with the index
  // What the device listens to once assigned (its partner must hear the
  // same); a type of -1: the object has no ListenTo.
  long listenType;
  long listenIndex;
  long binaryRegId;                 // a REGID for the binary members
  // The event interface and the dispatch ids of two of its events.
  const char16_t* eventsIid;
  long asyncCompleteId;
  long stateChangeId;
  // Starts a command the device accepts; the object is assigned.
  std::function<HRESULT(IDispatch*)> startCommand;
  // What GetCount answers on the test's board.
  long resourceCount = 4;
  // The object's numbers of CSE_ALREADYASSIGNED and CSE_NOTASYNCMODE (the
  // conference object numbers its codes differently).
  long alreadyAssignedCode = 20005;
  long notAsyncModeCode = 20007;
  // Abort ends the started command (a conference command is over too soon).
  bool abortable = true;
};

const std::vector<ObjectRow>& ObjectRows();

// What the rows' commands need on disk: a short prompt file.
void WriteRowFiles(const std::string& windir);

}  // namespace srtest
