// Kestrune client-side motion: the own player predicted tick by tick and corrected against
// the host, and everybody else drawn between the host's messages.
//
// Prediction: the client moves its own player with the same StepMove the host runs, once
// per input tick, before the input goes out, so the player's own movement answers at once.
// When a snapshot brings the host's state of that player (position, velocity, ground, crouch
// and the seq of the last input it reflects), the client starts from it, replays the inputs
// the host has not seen yet, and compares: a replay within 2.5 m pulls the shown position
// 0.35 of the way towards it (a small error fades over a few snapshots instead of jerking);
// a larger one places the player outright (something happened the client could not know,
// such as a car).
//
// Interpolation: other players and vehicles are drawn from where they are drawn now to the
// newest received position over one snapshot interval, a constant-delay interpolation
// without extrapolation; a jump of more than 12 m (players) or 10 m (vehicles), or a body
// that was not there before, is placed outright.
#pragma once
#include <deque>

#include "sim/game.h"

constexpr float kReconcileSnap = 2.5f;     // metres: beyond this the own player is placed
constexpr float kReconcileBlend = 0.35f;   // of the way to the replay, per snapshot
constexpr float kReconcileCrouchBlend = 0.5f;
constexpr float kRemoteSnapDist = 12.0f;   // horizontal metres a player may move between messages
constexpr float kVehicleSnapDist = 10.0f;
// For the figures only: a correction under a centimetre is not seen; one over ten is.
constexpr float kCorrectionMin = 0.01f;
constexpr float kBigCorrection = 0.10f;

// The host's word on the own body.
struct HostBody {
  Vec3 pos, vel;
  bool onGround = true;
  float crouch = 0;
  uint16_t lastInputSeq = 0;  // the last input whose effect pos and vel include
};

struct ReconcileResult {
  Vec3 replayed;      // where the host's state plus the unseen inputs lead
  float error = 0;    // distance from the predicted position to that
  bool snapped = false;
  int replays = 0;    // inputs replayed
};

// Drops every pending input that is not newer than `ack` (the last one the host applied),
// in the 16-bit sequence space.
void PrunePending(std::deque<InputCmd>& pending, uint16_t ack);

// Drops every pending input that is not newer than the host's (signed 16-bit difference,
// so the count may wrap), replays the rest from the host's state with StepMove, and moves
// p's pos, curPos (and, when placed outright, prevPos), vel, onGround and crouch by the
// rules above. The view angles are not touched.
ReconcileResult ReconcileLocal(const Map& map, Player& p, const HostBody& host, std::deque<InputCmd>& pending);

// Takes a newly received position for a body drawn between messages: from where it is
// drawn right now (prevPos towards curPos by the time since tickTime) on to `received`,
// over `interval` seconds from now; with `snap`, placed there outright. pos becomes the
// received position.
void InterpolateTo(Vec3& prevPos, Vec3& curPos, Vec3& pos, double& tickTime, float& tickDt, const Vec3& received,
                   bool snap, double now, float interval);

// Where such a body is drawn at `now`.
Vec3 DrawnPos(const Vec3& prevPos, const Vec3& curPos, double tickTime, float tickDt, double now);

// The own player's move for one input tick on a client, before the input is sent: when the
// player is active, alive, the match is running and the World predicts it (predictLocal),
// StepMove with the command over 1/60 s, the sprint flag as the host sets it, and the
// drawing fields as a simulated tick leaves them. False when nothing was predicted.
bool PredictLocal(World& world, const InputCmd& cmd, double now);
