// Kestrune match state: commands, events, players, vehicles, items and the World.
#pragma once
#include <cstdint>
#include <string>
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

// The name field up to its NUL (the field may be full, without one).
std::string PlayerName(const Player& p);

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

// The gun of each gun-game rung, first to last; a player on rung n holds kGgLadder[n].
constexpr int kGgRungs = 13;
extern const uint8_t kGgLadder[kGgRungs];
// Bot first names, handed out in order: the n-th bot since Init is "Bot " + kBotNames[n % 22].
constexpr int kBotNameCount = 22;
extern const char* const kBotNames[kBotNameCount];
// Name given to a human who joins without one.
constexpr const char* kDefaultPlayerName = "Oyuncu";

class World {
 public:
  World();

  // ---- The match (rules.cpp) ----------------------------------------------------------
  // Starts a new match: rebuilds the map, frees every player slot, clears vehicles, items
  // and events, and seeds the generator from the clock. cfg is taken as sent by a host
  // and brought into range first (map 0..8, mode 0..3, bot skill 0..2, team size 1..16,
  // kill and time limits 1..100000; battle royale always plays map 8). seed is the
  // battle-royale seed a host hands to its clients; 0 lets this World choose. remote,
  // predictLocal and localId are left as the caller set them.
  void Init(const GameConfig& cfg, uint32_t seed);
  // The next match on the same map and settings with the same players: scores cleared,
  // dropped items gone, everybody spawned again in id order.
  void ResetMatch();
  // Ends the match: decides the winner when no kill has decided it (team deathmatch: the
  // team ahead, -1 on a draw; otherwise the Leader) and starts the pause before the next.
  void EndMatch();
  // Fills the lowest free slot with a bot of that team (0 or 1): random skins, loadout
  // and level, the next name, spawned at once. The new id, or -1 when every slot is taken.
  int AddBot(int team);
  // Admits a human. team -1 (or anything but 0 and 1) joins the side with fewer humans.
  // In team deathmatch a side holds at most 16 humans; a full side sends the player to
  // the other, and -1 comes back when both are full. With no free slot a bot makes room
  // (a dead one first, lowest id first; in team deathmatch one of the joining team).
  // The name loses its control bytes and is cut to 15 bytes on a character boundary;
  // empty or null becomes "Oyuncu". Returns the id, or -1.
  int AddHuman(const char* name, int team);
  // Frees the slot (leaving any vehicle quietly); ids outside 0..31 are ignored.
  void RemovePlayer(int id);
  // Adds or removes bots so that every team deathmatch side has teamSize players, and the
  // other modes 2 * teamSize in all. Humans are never removed; surplus bots go dead ones
  // first, lowest id first.
  void BalanceBots();
  // A new life: resets the body, the weapons and the bot's working state, picks the
  // least crowded spawn of the player's team (battle royale: the aircraft, or waiting for
  // the next match once it has flown past) and pushes a Spawn event when alive.
  void SpawnPlayer(Player& p);
  // The guns of slots 0..2 (three gun indexes); a gun that does not belong to its slot
  // becomes that slot's default. Ids outside 0..31 and a null pointer are ignored. In gun
  // game a living player keeps the gun of its rung in hand.
  void SetLoadout(int id, const uint8_t* guns);
  // Puts the gun of the player's gun-game rung into its slot with a full magazine, in hand.
  void ApplyGg(Player& p);
  // One fixed step of the whole match, in this order: clock and event ageing; the mode's
  // timers (battle royale: BrUpdate); vehicles; dropped items; then each active player in
  // id order, bots deciding first (UpdateBot), every player then running PlayerTick.
  // A network replica (remote) is never stepped.
  void Update(float dt);
  // One player's step: respawn timer while dead; otherwise view from the command (a yaw
  // is wrapped into [-pi, pi], pitch clamped to +-1.5, NaN or infinite angles ignored),
  // weapon switch, reload, battle-royale actions and healing, movement, attack.
  void PlayerTick(Player& p, float dt);

  // Records one event for the effects, the sounds, the kill feed and the network.
  void PushEvent(uint8_t kind, uint8_t a, uint8_t b, uint8_t c, Vec3 p0, Vec3 p1);
  // Drops events older than 0.7 s from `events`.
  void AgeEvents();

  int CountTeam(int team, bool humansOnly) const;
  int CountHumans() const;
  int AliveCount() const;
  int Leader() const;
  int GgSteps() const { return kGgRungs; }

  // ---- Weapons and combat (combat.cpp) ------------------------------------------------
  // Ids and indexes outside their arrays are ignored.
  void Fire(Player& p);
  void Melee(Player& p, bool heavy);
  // Credits a death; cause is the gun index, kCauseZone or kCauseVehicleExplosion. A killer
  // id outside the player slots makes it the victim's own death.
  void Kill(int killer, int victim, int cause, bool head);
  // Damage from a bullet, a knife or a crash; a vehicle that reaches 0 health explodes.
  void DamageVehicle(int index, int damage, int attacker);

  // ---- Battle royale (br.cpp) ----------------------------------------------------------
  // A new battle royale from brSeed: countdown, aircraft route, full zone, ground loot,
  // vehicles on their spots; the dropped items of the last match are gone.
  void BrStart();
  // The mode's step: countdown, flight, the zone's waits and shrinks and its damage, and
  // the end when one player is left (or after the pause, the next match).
  void BrUpdate(float dt);
  // A player in the aircraft, in free fall or under the parachute.
  void BrPlayerAir(Player& p, float dt);
  // The ground loot of brSeed; a replica runs it to get the same items as its host.
  void GenLoot();
  // The use key on foot: picks up the nearest item, or enters the nearest vehicle.
  void BrUse(Player& p);
  // Gives an item; false (and nothing changes) when the player cannot take it, or when
  // kind or value are not those of an item.
  bool BrGiveItem(Player& p, uint8_t kind, uint8_t value);
  // Drops the gun of slot 0..2 in front of the player; other slots and empty ones are ignored.
  void BrDropGun(Player& p, int slot);
  // Puts an item on the ground in a free drop slot (or the one closest to vanishing).
  // Kinds and values that are no item are ignored.
  void SpawnDrop(uint8_t kind, uint8_t value, Vec3 pos);
  // Item ids: 0..loot.size()-1 loot, kDropIdBase + k drop slot k. False for an id that is
  // not a lying item (taken, vanished, negative or out of range).
  bool ItemInfo(int id, uint8_t& kind, uint8_t& value, Vec3& pos) const;
  // The id of the nearest lying item within radius (loot counts height at half weight,
  // dropped items lie on the ground and count only x and z), or -1.
  int NearestItem(const Vec3& pos, float radius) const;
  // Marks a loot item taken or back on the ground; other ids are ignored.
  void SetTaken(int id, bool taken);

  // ---- Vehicles (vehicle.cpp) -----------------------------------------------------------
  // One step of a vehicle: driving from the seat-0 player's command, collision with the
  // map, crash damage, running players over.
  void UpdateVehicle(Vehicle& v, float dt);
  // Takes the first free seat of vehicle index; nothing happens when there is none.
  void EnterVehicle(Player& p, int index);
  // Leaves the vehicle to the first free side; quiet leaves push no event.
  void ExitVehicle(Player& p, bool quiet);
  // Where a seat is in the world; the seat index wraps around the vehicle's seats.
  Vec3 SeatPos(const Vehicle& v, int seat) const;
  // The vehicle with a free seat nearest to pos (its size taken off the distance) within
  // maxDist, or -1.
  int NearestVehicle(const Vec3& pos, float maxDist) const;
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
  // Zone damage not yet taken from each player: the fraction of a health point.
  float zoneDebt[kMaxPlayers] = {};
};
