#include <pthread.h>

#include <string>

#include "platform/thread_name.h"

namespace ririzuv {

void NameCurrentThread(std::string_view name) {
  // The kernel keeps 15 bytes and the terminating NUL; a longer name is refused outright.
  const std::string kept(name.substr(0, 15));
  pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace ririzuv
