#pragma once

// Runs work(thread) in that many threads, released together once all of them have started, and
// waits for them.

#include <atomic>
#include <thread>
#include <vector>

namespace support {

template <class Work>
void RunTogether(int threads, const Work& work) {
  std::atomic<int> starting{threads};
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      starting.fetch_sub(1);
      while (starting.load() > 0) std::this_thread::yield();
      work(t);
    });
  }
  for (std::thread& thread : running) thread.join();
}

}  // namespace support
