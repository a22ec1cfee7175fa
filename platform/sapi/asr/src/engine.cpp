/*
 * Runs posted jobs one after another on a single detached thread and keeps idle decoders for
 * reuse. Post queues a job under the lock and wakes the thread, while Run also blocks until the
 * job is done. The idle list has no lock, so Take, Give and Warm belong inside jobs.
 */
#include "engine.h"

#include <pocketsphinx.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace spasr {

struct Engine::Impl {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  std::vector<ps_decoder_t*> idle;
  std::thread thread;

  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock l(lock);
        wake.wait(l, [&] { return !jobs.empty(); });
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      // The lock is released by now, so a job may itself call Post.
      job();
    }
  }
};

Engine::Engine() : impl_(new Impl) {
  // The engine serves the process until it ends.
  impl_->thread = std::thread([this] { impl_->Loop(); });
  impl_->thread.detach();
}

Engine& Engine::Get() {
  static Engine* engine = new Engine;
  return *engine;
}

void Engine::Post(std::function<void()> job) {
  {
    std::lock_guard l(impl_->lock);
    impl_->jobs.push_back(std::move(job));
  }
  impl_->wake.notify_one();
}

// The captures by reference hold because the caller waits. Never call this from inside a job: the
// one engine thread would wait for itself.
void Engine::Run(const std::function<void()>& job) {
  std::promise<void> done;
  Post([&] {
    job();
    done.set_value();
  });
  done.get_future().wait();
}

std::string Engine::ModelDir() {
  const char* dir = std::getenv("QEL_SPHINX_MODEL");
  return dir && *dir ? dir : "/usr/share/pocketsphinx/model/en-us";
}

// A decoder taken here belongs to the caller until Give. A null result may be passed to Give,
// which ignores it.
ps_decoder_t* Engine::Take() {
  if (!impl_->idle.empty()) {
    ps_decoder_t* d = impl_->idle.back();
    impl_->idle.pop_back();
    return d;
  }
  const std::string model = ModelDir();
  const std::string hmm = model + "/en-us", dict = model + "/cmudict-en-us.dict";
  // A low word insertion penalty keeps telephone-band noise from becoming
  // extra words.
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(), "-logfn",
                                 "/dev/null", "-wip", "1e-3", nullptr);
  if (!config) return nullptr;
  ps_decoder_t* d = ps_init(config);
  // The decoder keeps its own reference to the configuration.
  cmd_ln_free_r(config);
  return d;
}

void Engine::Warm() {
  if (impl_->idle.empty()) Give(Take());
}

void Engine::Give(ps_decoder_t* decoder) {
  if (decoder) impl_->idle.push_back(decoder);
}

}  // namespace spasr
