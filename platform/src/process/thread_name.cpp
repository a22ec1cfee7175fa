/*
 * Names the calling thread, cut to the 15 bytes Linux allows.
 */
#include "platform/thread_name.h"

#include <pthread.h>

void plat::NameThisThread(const std::string& name) {
  ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}
