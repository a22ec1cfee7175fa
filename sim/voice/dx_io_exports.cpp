// The voice library (libdxxmt.so): plays, records, stopping, and the user
// I/O routines.
#include <cstring>
#include <map>

#include "voice/dx_support.h"
#include "voice/file_io.h"

using namespace simboard;

namespace {

// Shared by the plays that bring their own I/O table. A null xpb leaves the format to the mode
// word. VoiceCall has already recorded EDX_BADDEV when the handle is no voice channel, so -1 is
// enough here.
int PlayOn(int chdev, const DX_IOTT* iott, const DV_TPT* tpt, const DX_XPB* xpb, unsigned mode) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  return v.Finish(v.channel->Play(chdev, iott, tpt, xpb, mode, v.UserIo()), mode);
}

// Same path as PlayOn; slots is null except for dx_mreciottdata, which names the time slots to
// record.
int RecordOn(int chdev, const DX_IOTT* iott, const DV_TPT* tpt, const DX_XPB* xpb, unsigned mode, const SC_TSINFO* slots) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  return v.Finish(v.channel->Record(chdev, iott, tpt, xpb, mode, slots, v.UserIo()), mode);
}

// A play or record of a named file: the file stays open while the function runs.
int WithFile(int chdev, const char* name, bool record, const DV_TPT* tpt, const DX_XPB* xpb, unsigned mode, bool wave) {
  // The handle is checked before the file is opened, so a bad handle can't create or empty a
  // recording.
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // 0x180 joins the read bit 0x100 and the write bit 0x80, which Open turns into 0440 | 0200 =
  // 0640, less the umask, for a new file. An existing file is cut to zero length by a record.
  int fd = fileio::Open(name, record ? fileio::kWrOnly | fileio::kCreat | fileio::kTrunc : fileio::kRdOnly, 0x180);
  // A null name also ends up here, because Open refuses it; the substitute text keeps std::string
  // from being built on a null pointer.
  if (fd < 0) return v.board.devices().SetError(chdev, EDX_SYSTEM, std::string("Cannot open ") + (name ? name : "(null)")), -1;
  DX_IOTT entry{};
  entry.io_type = IO_DEV | IO_EOT | (wave ? IO_WAV : 0);
  entry.io_fhandle = fd;
  entry.io_length = -1;
  int r = record ? v.channel->Record(chdev, &entry, tpt, xpb, mode, nullptr, v.UserIo())
                 : v.channel->Play(chdev, &entry, tpt, xpb, mode, v.UserIo());
  // A function that did not start won't close the file later, so it is closed here; the comma
  // expression still returns the start's own result.
  if (r != 0) return fileio::Close(fd), r;
  // From here the channel owns the descriptor. This must come before Finish, and the file must not
  // be closed here, since an asynchronous call returns while the function still uses it.
  v.channel->CloseWhenDone(fd);
  return v.Finish(r, mode);
}

}  // namespace

namespace simboard {
// Looking up a handle creates an all-zero entry if it has none. Map nodes do not move, so the
// reference stays valid when other handles are added.
StatusValues& StatusOverride(long h) {
  static std::map<long, StatusValues> overrides;
  return overrides[h];
}
}  // namespace simboard

extern "C" {

int dx_play(int chdev, DX_IOTT* iott, DV_TPT* tpt, unsigned short mode) { return PlayOn(chdev, iott, tpt, nullptr, mode); }
int dx_playiottdata(int chdev, DX_IOTT* iott, DV_TPT* tpt, DX_XPB* xpb, unsigned short mode) {
  // Without this check a null xpb would pass as a dx_play and take its format from the mode.
  if (!xpb) {
    Access a;
    return a.board.devices().SetError(chdev, EDX_XPBPARM), -1;
  }
  return PlayOn(chdev, iott, tpt, xpb, mode);
}
int dx_rec(int chdev, DX_IOTT* iott, DV_TPT* tpt, unsigned short mode) { return RecordOn(chdev, iott, tpt, nullptr, mode, nullptr); }
int dx_reciottdata(int chdev, DX_IOTT* iott, DV_TPT* tpt, DX_XPB* xpb, unsigned short mode) {
  if (!xpb) {
    Access a;
    return a.board.devices().SetError(chdev, EDX_XPBPARM), -1;
  }
  return RecordOn(chdev, iott, tpt, xpb, mode, nullptr);
}
int dx_mreciottdata(int chdev, DX_IOTT* iott, DV_TPT* tpt, DX_XPB* xpb, unsigned short mode, SC_TSINFO* slots) {
  if (!xpb || !slots) {
    Access a;
    return a.board.devices().SetError(chdev, EDX_BADPARM), -1;
  }
  return RecordOn(chdev, iott, tpt, xpb, mode, slots);
}

int dx_playf(int chdev, const char* name, DV_TPT* tpt, unsigned short mode) {
  return WithFile(chdev, name, false, tpt, nullptr, mode, false);
}
int dx_recf(int chdev, const char* name, DV_TPT* tpt, unsigned short mode) {
  return WithFile(chdev, name, true, tpt, nullptr, mode, false);
}
int dx_playvox(int chdev, const char* name, DV_TPT* tpt, DX_XPB* xpb, unsigned short mode) {
  return WithFile(chdev, name, false, tpt, xpb, mode, false);
}
int dx_recvox(int chdev, const char* name, DV_TPT* tpt, DX_XPB* xpb, unsigned short mode) {
  return WithFile(chdev, name, true, tpt, xpb, mode, false);
}
int dx_playwav(int chdev, const char* name, DV_TPT* tpt, unsigned short mode) {
  DX_XPB wave{FILE_FORMAT_WAVE, 0, 0, 0};
  return WithFile(chdev, name, false, tpt, &wave, mode, true);
}
int dx_recwav(int chdev, const char* name, DV_TPT* tpt, DX_XPB* xpb, unsigned short mode) {
  // Works on a copy, so the caller's block keeps its own wFileFormat; without one the recording is
  // 8-bit PCM at 8 kHz.
  DX_XPB wave = xpb ? *xpb : DX_XPB{FILE_FORMAT_WAVE, DATA_FORMAT_PCM, DRT_8KHZ, 8};
  wave.wFileFormat = FILE_FORMAT_WAVE;
  return WithFile(chdev, name, true, tpt, &wave, mode, true);
}

int dx_stopch(int chdev, unsigned short) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  return v.channel->Stop(chdev);
}

int dx_pause(int chdev) {
  VoiceCall v(chdev);
  return v.channel ? v.channel->Pause(chdev, true) : -1;
}
int dx_resume(int chdev) {
  VoiceCall v(chdev);
  return v.channel ? v.channel->Pause(chdev, false) : -1;
}

int dx_setuio(DX_UIO uioblk) {
  Access a;
  GlobalUserIo() = uioblk;
  return 0;
}

int dx_setdevuio(int chdev, DX_UIO* devuiop, DX_UIO** retuiop) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!devuiop) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  if (retuiop) {
    // The routines in force before, kept where the caller can read them.
    static thread_local DX_UIO previous;
    // Read before the new routines are stored below, or the caller would get those back. The block
    // belongs to the thread, and its next call with a retuiop overwrites it.
    previous = v.UserIo();
    *retuiop = &previous;
  }
  v.device->uio = *devuiop;
  v.device->uioSet = true;
  return 0;
}

int dx_clrtpt(DV_TPT* tptp, int size) {
  if (!tptp || size < 1) return -1;
  for (int i = 0; i < size; ++i) {
    // Type and link are saved around the memset so that a chained table stays chained. The caller
    // must pass no more than the array's length as size.
    uint16_t type = tptp[i].tp_type;
    DV_TPT* next = tptp[i].tp_nextp;
    std::memset(&tptp[i], 0, sizeof tptp[i]);
    tptp[i].tp_type = type;
    tptp[i].tp_nextp = next;
  }
  return 0;
}
}
