// A host that loads the library with dlopen, uses it in threads, and unloads it while one of them
// still runs: that thread's end must not call into the unloaded library. Exits 0 when all went
// well.
//
//   unload_while_threads_run PATH-OF-LIBKOVRASDK

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::printf("%s\n", dlerror());
    return 1;
  }
  // kovra_api::testing::LiveStrings(): a reading registers the reading thread.
  using Reading = int (*)();
  const auto liveStrings =
      reinterpret_cast<Reading>(dlsym(library, "_ZN9kovra_api7testing11LiveStringsEv"));
  if (liveStrings == nullptr) return 1;
  int first = -1;
  std::thread([&] { first = liveStrings(); }).join();
  bool read = false;
  std::thread late([&] {
    read = liveStrings() == first;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  dlclose(library);
  late.join();
  if (!read) std::printf("the two readings differ\n");
  return read ? 0 : 1;
}
