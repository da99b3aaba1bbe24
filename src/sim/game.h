// Kestrune match state: commands, events, players, vehicles, items and the World.
#pragma once
#include <cstdint>
#include <vector>

#include "map/map.h"
#include "sim/types.h"

enum Mode : int32_t { kModeTdm = 0, kModeFfa = 1, kModeGg = 2, kModeBr = 3 };

constexpr int kMaxPlayers = 32;
constexpr int kMaxVehicles = 24;
constexpr int kMaxDrops = 48;
constexpr int kMaxLoot = 1024;
constexpr int kMaxHumansPerTeam = 16;
constexpr float kTickDt = 1.0f / 60.0f;

// Kill causes beyond the gun indexes 0..15.
constexpr int kCauseZone = 30;  // the zone, or a vehicle impact
constexpr int kCauseVehicleExplosion = 31;

// One tick of a player's intent.
struct InputCmd {
  uint16_t seq = 0;
  float forward = 0;
  float strafe = 0;
  float yaw = 0;
  float pitch = 0;
  uint8_t fire = 0;
  uint8_t jump = 0;
  uint8_t aim = 0;
  uint8_t crouch = 0;
  uint8_t sprint = 0;
  uint8_t slot = 1;
  // Press counters: the simulation acts when one differs from what it last saw.
  uint8_t reloads = 0;
  uint8_t uses = 0;
  uint8_t heals = 0;
  uint8_t drops = 0;
};

struct GameConfig {
  int32_t teamSize = 5;
  int32_t killLimit = 30;
  int32_t timeLimit = 600;
  int32_t botSkill = 1;
  int32_t map = 0;
  int32_t mode = 0;
  char roomName[24] = "Kestrune Odasi";
};

enum EventKind : uint8_t {
  kEvShot = 1,
  kEvHit = 2,
  kEvKill = 3,
  kEvSpawn = 4,
  kEvPickup = 5,
  kEvDrop = 6,
  kEvVehicleExplode = 7,
  kEvVehicleSeat = 8,
  kEvAir = 9,
  kEvZone = 10,
};

struct GameEvent {
  uint16_t seq = 0;
  uint8_t kind = 0;
  uint8_t a = 0;
  uint8_t b = 0;
  uint8_t c = 0;
  Vec3 p0;
  Vec3 p1;
  double time = 0;
};

struct Player {
  uint8_t active = 0;
  uint8_t bot = 0;
  uint8_t alive = 0;
  uint8_t onGround = 1;
  int32_t id = 0;
  int32_t team = 0;
  char name[16] = {};
  uint8_t skin[3] = {0, 1, 2};
  uint8_t loadout[4] = {0, 1, 2, 15};
  uint8_t level = 1;
  Vec3 pos;
  Vec3 vel;
  float yaw = 0, pitch = 0;
  int32_t hp = 100;
  int32_t slot = 1;
  int32_t ammo[4] = {13, 30, 5, 0};
  float fireCd = 0;
  float reloadT = 0;
  float respawnT = 0;
  float spawnProt = 0;
  float kickPitch = 0, kickYaw = 0;
  int32_t burst = 0;
  float burstT = 0;
  int32_t kills = 0, deaths = 0;
  int32_t ggLevel = 0;
  uint8_t prevFire = 0, prevJump = 0;
  uint8_t seenReload = 0, seenUse = 0, seenHeal = 0, seenDrop = 0;
  uint16_t lastInputSeq = 0;
  InputCmd cmd;
  // Bot working state.
  std::vector<Vec3> path;
  int64_t pathIdx = 0;
  float repathT = 0;
  float thinkT = 0;
  float reactT = 0;
  float lostT = 0;
  float strafeT = 0;
  float strafeDir = 1;
  float jitterT = 0, aimOffYaw = 0, aimOffPitch = 0;
  float burstOnT = 0, burstOffT = 0;
  float weaponT = 0;
  float stuckT = 0;
  float chaseT = 0;
  float stuckCount = 0;
  int32_t target = -1;
  float dropAt = 0;
  float lootT = 0;
  int32_t lootTarget = -1;
  uint8_t hasSeen = 0;
  uint8_t hasGoal = 0;
  uint8_t engaged = 0;
  Vec3 goal;
  Vec3 lastSeen;
  Vec3 stuckRef;
  // Body and battle royale state.
  float crouch = 0;
  uint8_t sprinting = 0;
  float sprintRecover = 0;
  uint8_t air = 0;  // 0 on foot, 1 aircraft, 2 free fall, 3 parachute
  int8_t vehicle = -1;
  uint8_t seat = 0;
  uint8_t owned = 7;
  int32_t armor = 0;
  uint8_t helmet = 0;
  uint8_t medkits = 0, bandages = 0;
  int32_t reserve[4] = {0, 0, 0, 0};
  float healT = 0;
  int32_t healKind = 0;
  int32_t place = 0;
  // Render interpolation and presentation.
  Vec3 prevPos;
  Vec3 curPos;
  double tickTime = 0;
  float tickDt = kTickDt;
  float walkPhase = 0;
  float deathT = 0;
  int32_t killer = -1;
  uint8_t ping = 0;
};

struct Vehicle {
  uint8_t active = 0;
  uint8_t wreck = 0;
  uint8_t kind = 0;  // 0 car, 1 motorbike
  Vec3 pos;
  Vec3 vel;
  float yaw = 0;
  float speed = 0;
  float steer = 0;
  float spin = 0;
  float wreckT = 0;
  int32_t hp = 400;
  int8_t seats[4] = {-1, -1, -1, -1};
  int32_t lastHitBy = -1;
  Vec3 prevPos, curPos;
  double tickTime = 0;
  float tickDt = kTickDt;
};

struct DroppedItem {
  uint8_t active = 0;
  uint8_t spare = 0;
  uint16_t id = 0;
  uint8_t kind = 0;
  uint8_t value = 0;
  Vec3 pos;  // y is always 0
  float life = 0;
};

struct LootItem {
  uint8_t kind = 0;
  uint8_t value = 0;
  Vec3 pos;
  uint8_t taken = 0;
};

// The gun of each gun-game rung, first to last.
extern const uint8_t kGgLadder[13];

class World {
 public:
  World();

  // Records one event for the effects, the sounds, the kill feed and the network.
  void PushEvent(uint8_t kind, uint8_t a, uint8_t b, uint8_t c, Vec3 p0, Vec3 p1);
  // Drops events older than 0.7 s from `events`.
  void AgeEvents();
  // One fixed step of the match; does nothing on a network replica.
  void Update(float dt);

  int CountTeam(int team, bool humansOnly) const;
  int CountHumans() const;
  int AliveCount() const;
  int Leader() const;
  int GgSteps() const { return 13; }

  // Weapons and combat (combat.cpp), and the match, battle-royale and vehicle operations
  // they reach into. Ids and indexes outside their arrays are ignored.
  void Fire(Player& p);
  void Melee(Player& p, bool heavy);
  // Credits a death; cause is the gun index, kCauseZone or kCauseVehicleExplosion. A killer
  // id outside the player slots makes it the victim's own death.
  void Kill(int killer, int victim, int cause, bool head);
  void EndMatch();
  void ApplyGg(Player& p);
  void SpawnDrop(uint8_t kind, uint8_t value, Vec3 pos);
  void ExitVehicle(Player& p, bool quiet);
  void DamageVehicle(int index, int damage, int attacker);
  void ExplodeVehicle(int index);

  Map map;
  Player players[kMaxPlayers];
  GameConfig cfg;
  int32_t teamScore[2] = {0, 0};
  float timeLeft = 600;
  bool matchOver = false;
  int32_t winner = -1;
  float restartT = 0;
  bool remote = false;
  bool predictLocal = true;
  int32_t localId = 0;
  std::vector<GameEvent> events;
  std::vector<GameEvent> history;
  uint16_t nextEventSeq = 1;
  Rng rng;
  double clock = 0;
  uint8_t brPhase = 0;
  float brTimer = 0;
  bool planeOn = false;
  Vec3 planePos;
  Vec3 planeDir;
  float planeYaw = 0;
  float planeDist = 0, planeRoute = 0;
  uint8_t zoneStage = 0;
  bool zoneMoving = false;
  float zoneTimer = 0;
  float zoneCenter[2] = {0, 0};
  float zoneRadius = 300;
  float zoneTarget[2] = {0, 0};
  float zoneTargetRadius = 300;
  float zoneFrom[2] = {0, 0};
  float zoneFromRadius = 300;
  int32_t brAlive = 0;
  uint32_t brSeed = 1;
  Vehicle vehicles[kMaxVehicles];
  DroppedItem drops[kMaxDrops];
  std::vector<LootItem> loot;
  uint16_t nextDropId = 1;
  int32_t botsMade = 0;
};
