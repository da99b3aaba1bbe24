// Kestrune World: construction, the event queues and the counting operations.
#include "sim/game.h"

#include <cstring>

// memchr searches only the 16 bytes of the field, so a name that fills it with no NUL is taken
// whole.
std::string PlayerName(const Player& p) {
  const void* nul = std::memchr(p.name, 0, sizeof p.name);
  return std::string(p.name, nul ? static_cast<size_t>(static_cast<const char*>(nul) - p.name) : sizeof p.name);
}

World::World() = default;

void World::PushEvent(uint8_t kind, uint8_t a, uint8_t b, uint8_t c, Vec3 p0, Vec3 p1) {
  GameEvent e;
  e.seq = nextEventSeq;
  // 0 is never a sequence number: 65535 is followed by 1.
  nextEventSeq = nextEventSeq == 65535 ? 1 : static_cast<uint16_t>(nextEventSeq + 1);
  e.kind = kind;
  e.a = a;
  e.b = b;
  e.c = c;
  e.p0 = p0;
  e.p1 = p1;
  // The stamp is the World clock, the same value AgeEvents measures age against.
  e.time = clock;
  events.push_back(e);
  history.push_back(e);
  // Only matters when nobody drains the queue: keep the newest.
  if (history.size() > 256) history.erase(history.begin(), history.begin() + 128);
}

void World::AgeEvents() {
  // Only the run of old events at the front is removed: the scan stops at the first event 0.7 s
  // old or younger.
  size_t n = 0;
  while (n < events.size() && clock - events[n].time > 0.7) n++;
  if (n > 0) events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(n));
}

int World::CountTeam(int team, bool humansOnly) const {
  int n = 0;
  for (const Player& p : players)
    if (p.active && p.team == team && (!humansOnly || !p.bot)) n++;
  return n;
}

int World::CountHumans() const {
  int n = 0;
  for (const Player& p : players)
    if (p.active && !p.bot) n++;
  return n;
}

int World::AliveCount() const {
  int n = 0;
  for (const Player& p : players)
    if (p.active && p.alive) n++;
  return n;
}

int World::Leader() const {
  int best = -1;
  long long bestScore = 0;
  for (int i = 0; i < kMaxPlayers; i++) {
    const Player& p = players[i];
    if (!p.active) continue;
    long long score = p.kills;
    // Rung outweighs kills: rung 3 with 2 kills scores 3002, above rung 2 with 40 kills at 2040.
    if (cfg.mode == kModeGg) score = static_cast<long long>(p.ggLevel) * 1000 + p.kills;
    // A tie goes to fewer deaths; on equal deaths the lower id keeps the lead. With no active
    // player the result is -1.
    if (best < 0 || score > bestScore ||
        (score == bestScore && p.deaths < players[best].deaths)) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}
