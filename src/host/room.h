// Kestrune dedicated host: one room without a window. It owns the match (a World with no
// player of its own) and the session, steps the match at 60 Hz, logs joins, leaves, kicks,
// chat and match results, and runs the operator's commands.
//
//   DedicatedHost host(options);
//   if (!host.Start()) return 1;
//   while (running) {
//     host.Frame(NowSeconds());                   // pump, fixed steps, logging
//     while (HostReadLine(line)) running = host.Command(line, NowSeconds());
//     ...sleep to the next 1/60 s...
//   }
//   host.Stop();                                  // every peer is told the room closed
#pragma once
#include <memory>
#include <string>

#include "host/hostopts.h"
#include "net/session.h"
#include "sim/game.h"

class DedicatedHost {
 public:
  explicit DedicatedHost(const HostOptions& options);

  // Loads the models, builds the match and opens the room; false (with the reason in the
  // log) when the port cannot be had.
  bool Start();
  // One frame: the session's pump, then the match's fixed steps for the time since the
  // last frame (at most six), then the log of what happened.
  void Frame(double now);
  // One operator command; false when it asks the host to stop.
  bool Command(const std::string& line, double now);
  // Closes the room, telling every peer.
  void Stop();

  World& world() { return *world_; }
  NetSession& session() { return session_; }
  const HostOptions& options() const { return opt_; }

 private:
  void BuildMatch();
  void Status(double now);
  bool Kick(const std::string& arg, bool ban);
  bool NextMap(const std::string& arg);
  void LogMatchEnd();
  void LogNewChat();

  HostOptions opt_;
  std::unique_ptr<World> world_;  // large: kept off the stack
  NetSession session_;
  double lastFrame_ = -1;
  float acc_ = 0;
  bool wasOver_ = false;
  int chatSeen_ = 0;
  double openedAt_ = 0;
  // The figures of the last status line, for the rates of the next one.
  double statusAt_ = 0, statusCpu_ = 0;
  uint64_t statusBytes_ = 0;
};
