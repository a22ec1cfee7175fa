// The PocketSphinx engine: one thread of its own runs every engine call,
// since the library's state is shared by the whole process. Decoders are
// pooled (a decoder loads the acoustic model once and serves one utterance
// at a time).
#pragma once
#include <functional>
#include <string>

struct ps_decoder_s;

namespace spasr {

class Engine {
 public:
  static Engine& Get();
  // Queues 'job' for the engine thread.
  void Post(std::function<void()> job);
  // Runs 'job' on the engine thread and waits for it.
  void Run(const std::function<void()>& job);

  // Engine thread only: a decoder from the pool (null when none can be made)
  // and its return.
  ps_decoder_s* Take();
  void Give(ps_decoder_s* decoder);
  // Engine thread only: makes sure one decoder waits in the pool.
  void Warm();
  // The model folder the decoders load (settable for a site's own model).
  static std::string ModelDir();

 private:
  Engine();
  struct Impl;
  Impl* impl_;
};

}  // namespace spasr
