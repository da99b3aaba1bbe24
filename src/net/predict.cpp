// Kestrune client-side motion: prediction, reconciliation and interpolation (see predict.h).
#include "net/predict.h"

#include <algorithm>

#include "sim/physics.h"

namespace {

// Newer in the 16-bit sequence space: the signed difference is positive.
bool SeqNewer(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)) > 0; }

constexpr float kBodyPosLimit = 100000;  // metres; every map lies well inside
constexpr float kBodySpeedLimit = 1000;  // m/s

}  // namespace

void PrunePending(std::deque<InputCmd>& pending, uint16_t ack) {
  pending.erase(std::remove_if(pending.begin(), pending.end(), [&](const InputCmd& c) { return !SeqNewer(c.seq, ack); }),
                pending.end());
}

ReconcileResult ReconcileLocal(const Map& map, Player& p, const HostBody& host, std::deque<InputCmd>& pending) {
  ReconcileResult res;
  // What the host has run is done with: only the inputs after it are replayed, and the
  // older ones leave the list now rather than when it overflows.
  PrunePending(pending, host.lastInputSeq);
  // The host's numbers are finite (the reader saw to that) but may be anything: bounded
  // here, 180 replayed ticks cannot run them past the range of a float.
  auto bound = [](float v, float limit) { return std::clamp(v, -limit, limit); };
  Vec3 pos{bound(host.pos.x, kBodyPosLimit), bound(host.pos.y, kBodyPosLimit), bound(host.pos.z, kBodyPosLimit)};
  Vec3 vel{bound(host.vel.x, kBodySpeedLimit), bound(host.vel.y, kBodySpeedLimit), bound(host.vel.z, kBodySpeedLimit)};
  bool onGround = host.onGround;
  float crouch = std::clamp(host.crouch, 0.0f, 1.0f);
  for (const InputCmd& c : pending) {
    StepMove(map, pos, vel, onGround, crouch, c, kTickDt);
    res.replays++;
  }
  res.replayed = pos;
  res.error = Length(pos - p.pos);
  // Written so that a position that is not a number is placed rather than blended.
  if (!(res.error <= kReconcileSnap)) {
    res.snapped = true;
    p.pos = p.curPos = p.prevPos = pos;
  } else {
    p.pos = p.pos + (pos - p.pos) * kReconcileBlend;
    p.curPos = p.pos;
  }
  p.vel = vel;
  p.onGround = onGround ? 1 : 0;
  p.crouch = p.crouch + (crouch - p.crouch) * kReconcileCrouchBlend;
  return res;
}

void InterpolateTo(Vec3& prevPos, Vec3& curPos, Vec3& pos, double& tickTime, float& tickDt, const Vec3& received,
                   bool snap, double now, float interval) {
  if (snap) {
    prevPos = curPos = received;
  } else {
    prevPos = DrawnPos(prevPos, curPos, tickTime, tickDt, now);
    curPos = received;
  }
  pos = received;
  tickTime = now;
  tickDt = interval;
}

Vec3 DrawnPos(const Vec3& prevPos, const Vec3& curPos, double tickTime, float tickDt, double now) {
  float t = 1;
  if (tickDt > 0.0001f) t = std::clamp(static_cast<float>((now - tickTime) / tickDt), 0.0f, 1.0f);
  return prevPos + (curPos - prevPos) * t;
}

bool PredictLocal(World& world, const InputCmd& cmd, double now) {
  if (!world.predictLocal || world.matchOver || world.localId < 0 || world.localId >= kMaxPlayers) return false;
  Player& p = world.players[world.localId];
  if (!p.active || !p.alive) return false;
  p.prevPos = p.pos;
  bool onGround = p.onGround != 0;
  StepMove(world.map, p.pos, p.vel, onGround, p.crouch, cmd, kTickDt);
  p.onGround = onGround ? 1 : 0;
  // The sprint flag as the host sets it (it only shows; the speed is StepMove's).
  p.sprinting = cmd.sprint && cmd.forward > 0.3f && p.crouch < 0.3f && !cmd.aim && p.onGround ? 1 : 0;
  p.curPos = p.pos;
  p.tickTime = now;
  p.tickDt = kTickDt;
  return true;
}
