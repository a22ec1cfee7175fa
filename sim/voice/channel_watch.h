// Who follows what a voice channel does: the call generator times its calls
// by it. Each call comes with the board locked, at the moment it happens.
#pragma once

namespace simboard {

class VoiceChannel;
enum class OpKind;

class ChannelWatch {
 public:
  virtual ~ChannelWatch() = default;
  // A function (play, record, digits, ...) starts.
  virtual void Started(VoiceChannel& channel, OpKind kind) = 0;
  // A function started asynchronously ended: its completion event is posted.
  virtual void Ended(VoiceChannel& channel, OpKind kind) = 0;
  // A hook switch to 'state' (DX_ONHOOK, DX_OFFHOOK) is asked for, and is done.
  virtual void HookStarted(VoiceChannel& channel, int state) = 0;
  virtual void HookEnded(VoiceChannel& channel, int state) = 0;
};

}  // namespace simboard
