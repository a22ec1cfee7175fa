// Sending and receiving a fax, and the channel's fax settings and answers.
#include "fax_object.h"

#include "documents/receive_mode.h"

#include "comobject/file_names.h"
#include "platform/text.h"
#include "velim/fileformatstrategy.h"
#include "velim/faxdev.h"
#include "velim/streammgr.h"

#include <vector>

namespace {

using Kind = CObjectFramework::MemberKind;

}  // namespace

// The arguments are checked first, then the channel, then the list, so a caller who lacks both a
// channel and documents is told about the channel.
HRESULT CFaxObj::Send(VARIANT bPoll, VARIANT bHiRes) {
  return Member("Send", Kind::Method, [&] {
    bool poll = false, hiRes = false;
    if (!CheckOptionalBoolArg(bPoll, false, &poll) || !CheckOptionalBoolArg(bHiRes, false, &hiRes)) return;
    Trace().Method("Send", {{"bPoll", poll}, {"bHiRes", hiRes}});
    if (!CheckAssigned() || !CheckNotAsyncBusy()) return;
    // Without a document there is nothing the device could be given.
    if (!sendList_.Stream()) {
      Errors().Set(Cse::InvalidArg, "No files have been added to send.");
      return;
    }
    // Set anew for each Send before the transfer starts, so high resolution never carries over:
    // leaving out bHiRes switches it off again.
    Fax()->SetHiTextResolution(hiRes);
    if (!Fax()->Send(*sendList_.Stream(), poll)) return;
    // With async mode on this comes back at once, and the fax may still be running when the result
    // is traced.
    WaitStateChangeOrAsync();
    Trace().Result("Send");
  });
}

// The target is opened only after the argument, channel, busy and name checks, so a call refused
// by one of them leaves the path alone.
HRESULT CFaxObj::Receive(BSTR szFilename, VARIANT iPollMode) {
  return Member("Receive", Kind::Method, [&] {
    long pollMode = POLL_DISABLED;
    if (!CheckOptionalIntArg(iPollMode, POLL_DISABLED, &pollMode)) return;
    const std::string file = com::BstrToUtf8(szFilename);
    Trace().Method("Receive", {{"szFilename", file}, {"iPollMode", pollMode}});
    if (!CheckAssigned() || !CheckNotAsyncBusy()) return;
    if (!szFilename) {
      Errors().Set(Cse::InvalidArg, "Internal error.  Attempting to access a NULL filename.\n");
      return;
    }
    CFFSExt strategy;
    CStream* target = nullptr;
    if (!CStreamMgr::OpenFile(&target, ObjectFilePath(szFilename, true).c_str(), strategy, false)) return;
    if (Fax()->Receive(*target, ReceiveModeFor(pollMode))) WaitStateChangeOrAsync();
    // Gives back this method's reference whether or not the device accepted the receive; after a
    // successful open there is always one to give back.
    CStreamMgr::Close(target);
    Trace().Result("Receive");
  });
}

HRESULT CFaxObj::GetPageCount(LONG* result) {
  *result = 0;
  return Member("GetPageCount", Kind::Method, [&] {
    Trace().Method("GetPageCount");
    if (!CheckAssigned()) return;
    int count = 0;
    // If the device cannot answer, the 0 set at the start stands and is traced as the result.
    if (Fax()->GetPageCount(&count)) *result = count;
    Trace().Result("GetPageCount", static_cast<long>(*result));
  });
}

HRESULT CFaxObj::GetRemoteID(BSTR* result) {
  *result = nullptr;
  return Member("GetRemoteID", Kind::Method, [&] {
    Trace().Method("GetRemoteID");
    if (!CheckAssigned()) return;
    std::string id;
    int length = 0;
    // Asks twice: a null buffer gets the length, then a real one gets the text. A length of 8
    // makes a zeroed buffer of 9 bytes, which leaves room for the ending zero needed to read it as
    // a C string. If either call fails, id stays empty and that is no error.
    if (Fax()->GetRemoteId(nullptr, 0, &length) && length > 0) {
      std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
      int filled = 0;
      if (Fax()->GetRemoteId(buffer.data(), static_cast<int>(buffer.size()), &filled)) id = buffer.data();
    }
    *result = com::BstrFromU16(plat::AnsiToU16(id));
    // Even an empty ID is expected to give a string, so null is reported as out of memory.
    if (!*result) {
      Errors().Set(Cse::OutOfMemory, "DoGetRemoteID");
      return;
    }
    Trace().Result("GetRemoteID", id);
  });
}

// Answers from the state at this moment: true only while the channel is in DEVSTATE_Polled, and
// false again once it moves on.
HRESULT CFaxObj::IsPollingRequested(VARIANT_BOOL* result) {
  *result = VARIANT_FALSE;
  return Member("IsPollingRequested", Kind::Method, [&] {
    Trace().Method("IsPollingRequested");
    if (!CheckAssigned()) return;
    const bool polled = m_pDev->GetState() == DEVSTATE_Polled;
    *result = polled ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Result("IsPollingRequested", polled);
  });
}

HRESULT CFaxObj::IsPollingSupported(VARIANT_BOOL* result) {
  *result = VARIANT_FALSE;
  return Member("IsPollingSupported", Kind::Method, [&] {
    Trace().Method("IsPollingSupported");
    if (!CheckAssigned()) return;
    bool supported = false;
    // A failed query counts as not supported, whatever it may have left in the flag.
    if (!Fax()->IsPollingSupported(&supported)) supported = false;
    *result = supported ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Result("IsPollingSupported", supported);
  });
}

// The device setter comes in as a member pointer, so both text settings share one path of tracing
// and checks. The text goes to the device as ANSI, unlike file names, which are turned into UTF-8.
HRESULT CFaxObj::TextSetting(const char* name, const char* argName, BSTR text, bool (CFaxDev::*set)(const char*)) {
  return Member(name, Kind::Method, [&] {
    const std::string value = plat::U16ToAnsi(com::BstrView(text));
    Trace().Method(name, {{argName, value}});
    if (!CheckAssigned()) return;
    if (!(Fax()->*set)(value.c_str())) return;
    Trace().Result(name);
  });
}

HRESULT CFaxObj::SetHeaderText(BSTR szText) {
  return TextSetting("SetHeaderText", "szText", szText, &CFaxDev::SetHeaderText);
}

HRESULT CFaxObj::SetLocalID(BSTR LocalID) {
  return TextSetting("SetLocalID", "LocalID", LocalID, &CFaxDev::SetLocalId);
}

// ListenTo with the resource type fixed, so the caller gives just the trunk channel.
HRESULT CFaxObj::ListenToTrunk(LONG iChannelID) { return ListenToMember(RES_TYPE_Trunk, iChannelID); }

// GetInts with a parameter count of 0; the four zeros only fill the places. SetInt does the same
// with SetInts.
HRESULT CFaxObj::GetInt(LONG iRegId, LONG* result) { return GetIntsMember(iRegId, 0, 0, 0, 0, 0, result); }

HRESULT CFaxObj::SetInt(LONG iRegId, LONG iValue) { return SetIntsMember(iRegId, iValue, 0, 0, 0, 0, 0); }
