// Runs a peer's benchmark executable in a process of its own (a peer with its own thread pool
// must not share the library's process), with the arguments this run was given.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace pbench {

// Nothing when `path` is not an executable.
inline void runPeer(const char* path, const std::vector<char*>& given) {
  if (access(path, X_OK) != 0) return;
  std::fflush(stdout);
  std::vector<char*> args{const_cast<char*>(path)};
  args.insert(args.end(), given.begin() + 1, given.end());
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv(path, args.data());
    _exit(127);
  }
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
}

// The main of a benchmark with a peer: the benchmarks that registerAll adds, then the peer at
// `peer` (none when null) with the arguments this run was given.
inline int mainWithPeer(int argc, char** argv, void (*registerAll)(), const char* peer) {
  const std::vector<char*> given(argv, argv + argc);  // before the benchmark flags are taken out
  benchmark::Initialize(&argc, argv);
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (peer) runPeer(peer, given);
  return 0;
}

}  // namespace pbench
