// Peers that run in a process of their own (Debian's Python interpreter, where its python3-*
// modules import, or a peer program): the seconds they print, and a manually timed benchmark
// body around them.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace zvqr::bench {

// Runs a shell command and reads the number of seconds it prints; -1 when that fails.
inline double processSeconds(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return -1;
  double seconds = -1;
  if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
  pclose(p);
  return seconds;
}

// A Python script run by /usr/bin/python3 with the given arguments.
inline double pythonPeerSeconds(const char* script, const std::string& args) {
  const char* python = "/usr/bin/python3";
  if (FILE* probe = std::fopen(python, "r")) std::fclose(probe);
  else return -1;
  std::string quoted;
  for (const char* c = script; *c; ++c) quoted += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
  return processSeconds(std::string(python) + " -c '" + quoted + "' " + args);
}

// One manually timed iteration of a peer: its seconds, `items` per iteration, or a skip when
// the peer is not available.
inline void runPeer(benchmark::State& state, const std::function<double()>& peer,
                    const std::string& label, int64_t items) {
  state.SetLabel(label);
  for (auto _ : state) {
    const double seconds = peer();
    if (seconds <= 0) {
      state.SkipWithError("the peer is not available");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * items);
}

}  // namespace zvqr::bench
