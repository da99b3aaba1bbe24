// Kestrune match flow on this machine (see game.h).
//
// Sections: starting and leaving a match; the pure parts (steps, commands, kill texts);
// the frame's input; UpdateGame; ProcessEvents; camera; drawing (scene stand-in, chat,
// results, pause).
#include "app/game.h"
#include "ui/menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "gfx/render.h"
#include "gfx/scene.h"
#include "app/netplay.h"
#include "net/nat.h"
#include "online/cloud.h"
#include "profile/profile.h"
#include "sim/guns.h"
#include "ui/ui.h"

namespace {

constexpr float kPi = 3.14159265f;

bool ValidId(int id) { return id >= 0 && id < kMaxPlayers; }

// Null when localId is outside 0..kMaxPlayers-1 or names an inactive slot; every caller that
// dereferences the local player checks this first or has already checked it this frame.
const Player* LocalPlayer(const App& a) {
  const int id = a.world.localId;
  if (!ValidId(id) || !a.world.players[id].active) return nullptr;
  return &a.world.players[id];
}
Player* LocalPlayer(App& a) {
  // The mutable overload reuses the const lookup so both apply the same checks.
  return const_cast<Player*>(LocalPlayer(static_cast<const App&>(a)));
}

// Eye height is 1.62 above the feet, dropping by 0.46 times crouch, so 1.16 with crouch at 1.
Vec3 EyePos(const Player& p) { return p.pos + Vec3{0, 1.62f - 0.46f * p.crouch, 0}; }

// The gun in the player's hand; slots and guns out of range fall back to the knife.
int HeldGun(const Player& p) {
  // Slots index the four-entry loadout, so anything outside 0..3 or a gun id past kGunCount reads
  // as the knife.
  if (p.slot < 0 || p.slot > 3) return kKnife;
  const int g = p.loadout[p.slot];
  return g < kGunCount ? g : kKnife;
}

// Guns of loadout slot 2 get the strong zoom, the scope and the heavy shot sound elsewhere in this
// file.
bool Marksman(int gun) { return gun >= 0 && gun < kGunCount && kGuns[gun].slot == 2; }

void CopyText(char* out, int size, const char* text) {
  // snprintf with "%s" cuts the text to size-1 bytes and still terminates it, so a long banner
  // never overruns the HUD buffers.
  std::snprintf(out, static_cast<size_t>(size), "%s", text);
}

}  // namespace

// ---- Starting and leaving ----------------------------------------------------------------

void ShowToast(App& a, const std::string& text, float seconds) {
  a.toast = text;
  a.toastT = seconds;
  a.toastDur = seconds;
}

void ResetBgWorld(World& w) {
  // After a client session the World was a replica; the menu's match runs its own rules.
  w.remote = false;
  // Host and client sessions turn prediction and replication settings on the World; the background
  // match must own its simulation again.
  w.predictLocal = true;
  GameConfig cfg;
  cfg.teamSize = 3;
  // Limits this large keep the menu's background match running rather than ending it.
  cfg.killLimit = 100000;
  cfg.timeLimit = 100000;
  cfg.botSkill = 1;
  cfg.mode = kModeTdm;
  // Picks one of maps 0..3 from the clock.
  cfg.map = static_cast<int>(NowMillis() % 4);
  w.Init(cfg, 0);
  // Three bots a side and nobody else.
  w.BalanceBots();
  // Slot 0 is the viewpoint; no human was added, so the menu's camera follows a bot.
  w.localId = 0;
}

void ResetBgWorld(App& a) {
  ResetBgWorld(a.world);
  // The App overload also drops the step accumulator, effects and HUD state left by the previous
  // match.
  a.bgAcc = 0;
  a.fx.Clear();
  a.hud.Reset();
}

bool StartLocal(App& a) {
  GameConfig cfg = a.settings.setup;
  // Battle royale allows teams of up to 16 and always uses map 8; other modes allow up to 8.
  if (cfg.mode == kModeBr) {
    cfg.teamSize = std::clamp(cfg.teamSize, 1, 16);
    cfg.map = 8;
  } else {
    cfg.teamSize = std::clamp(cfg.teamSize, 1, 8);
    const int choice = a.settings.map;
    // Choices 0..7 are used as given, 8 maps to 7, and anything else (such as -1) takes a random
    // map from the low three bits, 0..7.
    if (choice >= 0 && choice <= 7) cfg.map = choice;
    else if (choice == 8) cfg.map = 7;  // the island belongs to battle royale
    else cfg.map = static_cast<int>(a.appRng.Next() & 7u);
  }
  World& w = a.world;
  w.remote = false;
  w.predictLocal = true;
  a.net = 0;
  w.Init(cfg, 0);
  // A logged-in cloud user plays under the account name rather than the local setting.
  const std::string name = g_cloud.loggedIn && !g_cloud.user.empty() ? g_cloud.user : a.settings.name;
  // A team choice only counts in team deathmatch and only as 0 or 1; -1 lets AddHuman place the
  // player.
  const int team = cfg.mode == kModeTdm && a.teamChoice >= 0 && a.teamChoice <= 1 ? a.teamChoice : -1;
  int id = w.AddHuman(name.c_str(), team);
  // When the chosen team is refused, one retry lets AddHuman place the player itself.
  if (id < 0) id = w.AddHuman(name.c_str(), -1);
  if (!ValidId(id)) {
    // Nobody to play: the menu comes back rather than a match without its player.
    ExitToMenu(a, "Maça katılınamadı");
    return false;
  }
  w.localId = id;
  Player& p = w.players[id];
  for (int s = 0; s < 3; s++) p.skin[s] = a.store.prof.equippedSkin[s];
  w.SetLoadout(id, a.store.prof.equippedGun);
  p.level = static_cast<uint8_t>(LevelFromXp(a.store.prof.xp));
  // Bots are balanced after the human joins, so the human fills a place a bot would otherwise
  // take.
  w.BalanceBots();
  a.session.chat.clear();
  a.session.chatCount = 0;
  a.m.viewPitch = 0;
  // The view starts along the spawn's facing.
  a.m.viewYaw = p.yaw;
  EnterGame(a);
  // Settings are written only once a match has really started.
  SaveSettings(a.settings);
  TraceLog(LOG_INFO, "Kestrune: mac basladi (mod %d, harita %d, oyuncu %d, konum %.2f %.2f %.2f, bakis %.3f)",
           cfg.mode, cfg.map, id, p.pos.x, p.pos.y, p.pos.z, p.yaw);
  return true;
}

// Rebuilds MatchState from scratch but carries over held test keys, camera mode and view angles;
// they are read out before the reset, since the assignment would wipe them.
void EnterGame(App& a) {
  SceneResetViewmodel();
  a.fx.Clear();
  a.hud.Reset();
  MatchState& m = a.m;
  const int held = m.heldBits, cam = m.camMode;
  const float yaw = m.viewYaw, pitch = m.viewPitch;
  m = MatchState{};
  m.heldBits = held;
  m.camMode = cam;
  m.viewYaw = yaw;
  m.viewPitch = pitch;
  m.fovShown = a.settings.fov;
  a.hud.crossStyle = a.settings.cross;
  a.hud.crossSize = a.settings.crossScale;
  // UiScreenChanged runs only on a real screen change, not when restarting within the game screen.
  if (a.screen != kScreenGame) UiScreenChanged();
  a.screen = kScreenGame;
  m.wantCursor = true;
  // The first mouse delta after capturing the cursor is dropped in UpdateGameWith, so the jump
  // from capture does not turn the view.
  m.ignoreMouse = true;
}

void ExitToMenu(App& a, const char* message) {
  // A room on the public list goes off it (nothing when none was published).
  g_cloud.RoomClose();
  // net 1 is hosting (session and port mapping are stopped), net 2 is a client connection.
  if (a.net == 1) {
    a.session.StopHost(a.world);
    NatMapStop();
  } else if (a.net == 2) {
    a.session.ClientDisconnect();
  }
  a.net = 0;
  a.m.paused = false;
  a.m.chatOpen = false;
  a.m.leave = false;
  ResetBgWorld(a);
  if (a.screen != kScreenMenu) UiScreenChanged();
  a.screen = kScreenMenu;
  a.m.wantCursor = false;
  if (message && *message) ShowToast(a, message, 4);
  a.m.rewards = MatchRewards{};
  a.m.matchKillXp = 0;
  // Profile changes from the match (kill XP, rewards) are written when leaving, only if something
  // changed.
  if (a.store.dirty) SaveProf(a.store);
}

void LogMatchState(const App& a) {
  const Player* p = LocalPlayer(a);
  if (a.screen != kScreenGame || !p) {
    TraceLog(LOG_INFO, "Kestrune: durum: menu (ekran %d)", a.screen);
    return;
  }
  // The slot is clamped so the ammo array is never indexed out of range in the log line.
  const int slot = std::clamp(p->slot, 0, 3);
  TraceLog(LOG_INFO,
           "Kestrune: durum: konum %.2f %.2f %.2f bakis %.3f %.3f can %d yuva %d mermi %d atis %d "
           "oldurme %d olum %d sohbet %d duraklama %d",
           p->pos.x, p->pos.y, p->pos.z, a.m.viewYaw, a.m.viewPitch, p->hp, slot, p->ammo[slot],
           a.m.shotsFired, p->kills, p->deaths, static_cast<int>(a.session.chat.size()),
           a.m.paused ? 1 : 0);
}

// ---- Pure parts ------------------------------------------------------------------------------

InputCmd BuildCmd(MatchState& m, const FrameInput& in, bool locked) {
  // Reload, use, heal and drop are running totals copied into every command, so a step that misses
  // a key press still carries the count.
  InputCmd c;
  c.yaw = m.viewYaw;
  c.pitch = m.viewPitch;
  c.slot = static_cast<uint8_t>(m.wishSlot & 3);
  c.reloads = m.reloads;
  c.uses = m.uses;
  c.heals = m.heals;
  c.drops = m.drops;
  // While paused or chatting, movement, fire and aim stay zero but the view angles and counters
  // are still sent.
  if (!locked) {
    c.forward = static_cast<float>(in.forward) - static_cast<float>(in.back);
    c.strafe = static_cast<float>(in.right) - static_cast<float>(in.left);
    c.jump = in.jump;
    c.fire = in.fire || m.queuedFire;
    c.aim = in.aim;
    c.crouch = in.crouch;
    // Sprinting only counts while moving forward, so sideways or backward Shift does nothing.
    c.sprint = in.sprint && c.forward > 0.1f;
  }
  // Held test bits apply even when locked; the sprint bit also forces forward movement.
  if (m.heldBits & kKeysCrouch) c.crouch = 1;
  if (m.heldBits & kKeysSprint) {
    c.sprint = 1;
    c.forward = 1;
  }
  if (m.heldBits & kKeysForward) c.forward = 1;
  if (m.heldBits & kKeysFire) c.fire = 1;
  // A queued click fires in the first step only: with two steps in a frame and a click already
  // released, the first command fires and the second follows in.fire, which is 0.
  m.queuedFire = false;
  return c;
}

// Streaks 3, 5, 7 and 10 have their own text; past 10 every multiple of 5 (15, 20…) repeats one
// line; any other count gives "".
const char* StreakText(int s) {
  switch (s) {
    case 3: return "3 SERİ";
    case 5: return "5 SERİ - DURDURULAMAZ";
    case 7: return "7 SERİ - EFSANE";
    case 10: return "10 SERİ - TANRI GİBİ";
    default: return s > 10 && s % 5 == 0 ? "SERİ DEVAM EDİYOR" : "";
  }
}

const char* MultiText(int count) {
  static const char* const kMulti[] = {"", "", "ÇİFT ÖLDÜRME", "ÜÇLÜ ÖLDÜRME", "DÖRTLÜ ÖLDÜRME",
                                       "ÇILGIN ÖLDÜRME"};
  if (count < 2) return "";
  // Counts of 0 and 1 have no text; 6 or more reuse the count-5 text.
  return kMulti[std::min(count, 5)];
}

// With both texts each fills a line (multi 2, streak 3); with one, the second line shows the
// headshot word when head is set; with neither both stay empty and it returns false, so no banner
// is timed.
bool KillBanner(int multi, int streak, bool head, char* banner, char* banner2, int size) {
  const char* mt = MultiText(multi);
  const char* st = StreakText(streak);
  banner[0] = 0;
  banner2[0] = 0;
  if (*mt && *st) {
    CopyText(banner, size, mt);
    CopyText(banner2, size, st);
  } else if (*mt || *st) {
    CopyText(banner, size, *mt ? mt : st);
    CopyText(banner2, size, head ? "KAFADAN" : "");
  } else {
    return false;
  }
  return true;
}

// The second modulo folds negatives back: slot 0 with -1 notch gives (-1+4)%4 = 3.
int WheelSlot(int slot, int notches) { return (((slot + notches) % 4) + 4) % 4; }

// Converts a horizontal angle to the vertical one the camera needs: 90 at 1280x720 gives tan 45 =
// 1, divided by 1.778 is 0.5625, atan 29.4, so 58.7 degrees; a zero size uses aspect 1.
float VerticalFov(float horizontalDeg, int width, int height) {
  const float aspect = height > 0 && width > 0 ? static_cast<float>(width) / height : 1.0f;
  const float h = horizontalDeg * kPi / 180;
  return 2 * std::atan(std::tan(h / 2) / aspect) * 180 / kPi;
}

// ---- The frame's input -------------------------------------------------------------------------

namespace {

FrameInput ReadFrameInput() {
  FrameInput in;
  in.forward = IsKeyDown(KEY_W);
  in.back = IsKeyDown(KEY_S);
  in.left = IsKeyDown(KEY_A);
  in.right = IsKeyDown(KEY_D);
  in.jump = IsKeyDown(KEY_SPACE);
  in.fire = IsMouseButtonDown(MOUSE_BUTTON_LEFT);
  in.firePressed = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
  in.aim = IsMouseButtonDown(MOUSE_BUTTON_RIGHT);
  in.crouch = IsKeyDown(KEY_LEFT_CONTROL) || IsKeyDown(KEY_C);
  in.sprint = IsKeyDown(KEY_LEFT_SHIFT);
  in.scores = IsKeyDown(KEY_TAB);
  // Later checks win, so 4 or V overrides 1..3 in the same frame; with none pressed slotPressed
  // keeps its default.
  if (IsKeyPressed(KEY_ONE)) in.slotPressed = 0;
  if (IsKeyPressed(KEY_TWO)) in.slotPressed = 1;
  if (IsKeyPressed(KEY_THREE)) in.slotPressed = 2;
  if (IsKeyPressed(KEY_FOUR) || IsKeyPressed(KEY_V)) in.slotPressed = 3;
  in.reload = IsKeyPressed(KEY_R);
  in.use = IsKeyPressed(KEY_E);
  in.heal = IsKeyPressed(KEY_H);
  in.drop = IsKeyPressed(KEY_G);
  in.map = IsKeyPressed(KEY_M);
  in.inspect = IsKeyPressed(KEY_F);
  in.escape = IsKeyPressed(KEY_ESCAPE);
  in.enter = IsKeyPressed(KEY_ENTER);
  in.chatAll = IsKeyPressed(KEY_T);
  in.chatTeam = IsKeyPressed(KEY_Y);
  in.backspace = IsKeyPressedRepeat(KEY_BACKSPACE);
  in.wheel = GetMouseWheelMove();
  const Vector2 d = GetMouseDelta();
  in.dx = d.x;
  in.dy = d.y;
  // Drains the whole character queue each frame, keeping only printable ASCII 32..126.
  for (int c = GetCharPressed(); c != 0; c = GetCharPressed()) {
    // Chat lines are plain ASCII: everything else would reach the peers as bytes they may
    // not draw.
    if (c >= 32 && c <= 126) in.typed.push_back(static_cast<char>(c));
  }
  return in;
}

void SendChat(App& a) {
  MatchState& m = a.m;
  if (m.chatText.empty()) return;
  Player* p = LocalPlayer(a);
  // Networked chat goes through the session only when a local player exists; otherwise the line is
  // added locally, named from settings with no team.
  if ((a.net == 1 || a.net == 2) && p) {
    a.session.SendChat(a.world, m.chatText, m.chatTeam);
  } else {
    a.session.PushChat(p ? p->name : a.settings.name, m.chatText, p ? p->team : -1, m.chatTeam);
  }
}

// The chat box and the pause key; true while the chat consumed this frame's keys.
void HandleChatAndPause(App& a, const FrameInput& in) {
  MatchState& m = a.m;
  // While chat is open every key goes to the text, capped at kChatInputMax; Escape closes the box
  // without pausing, since the function returns before the pause check.
  if (m.chatOpen) {
    for (char c : in.typed)
      if (static_cast<int>(m.chatText.size()) < kChatInputMax) m.chatText.push_back(c);
    if (in.backspace && !m.chatText.empty()) m.chatText.pop_back();
    if (in.enter) {
      if (!m.chatText.empty()) TraceLog(LOG_INFO, "Kestrune: sohbet: %s", m.chatText.c_str());
      SendChat(a);
      m.chatOpen = false;
      m.chatText.clear();
    } else if (in.escape) {
      m.chatOpen = false;
      m.chatText.clear();
    }
    return;
  }
  // Chat cannot open while paused; Enter and T open all-chat, Y alone opens team chat.
  if (!m.paused && (in.enter || in.chatAll || in.chatTeam)) {
    m.chatOpen = true;
    m.chatTeam = in.chatTeam && !in.chatAll && !in.enter;
    m.chatText.clear();
    return;
  }
  if (in.escape) {
    m.paused = !m.paused;
    TraceLog(LOG_INFO, "Kestrune: %s", m.paused ? "duraklatildi" : "devam");
    // The cursor is released while paused; on resume the next mouse delta is dropped.
    m.wantCursor = !m.paused;
    if (m.wantCursor) m.ignoreMouse = true;
  }
}

void AgeFeedback(App& a, float dt) {
  HudState& h = a.hud;
  MatchState& m = a.m;
  // Exponential decays use exp(-k·dt), so fading does not depend on frame rate: the kick halves in
  // about ln2/5.5 ≈ 0.13 s.
  h.hitT = std::max(0.0f, h.hitT - dt);
  h.hurtFlash = std::max(0.0f, h.hurtFlash - 1.6f * dt);
  h.kick *= std::exp(-5.5f * dt);
  m.shake *= std::exp(-14 * dt);
  h.bannerT = std::max(0.0f, h.bannerT - dt);
  m.multiT = std::max(0.0f, m.multiT - dt);
  // When the burst window expires the burst count resets, so the next shot's kick starts from the
  // base again.
  m.burstT -= dt;
  if (m.burstT <= 0) {
    m.burstT = 0;
    m.burstCount = 0;
  }
  h.gunKick = std::max(0.0f, h.gunKick - 9 * dt);
  // The weapon lags behind the turning view and settles back.
  const float dYaw = WrapAngle(m.viewYaw - m.lastYaw);
  const float dPitch = m.viewPitch - m.lastPitch;
  const float decay = std::exp(-10 * dt);
  // Each frame adds at most 0.04 of sway and the total stays within ±0.12.
  h.swayYaw = std::clamp(h.swayYaw * decay + std::clamp(dYaw * 0.6f, -0.04f, 0.04f), -0.12f, 0.12f);
  h.swayPitch =
      std::clamp(h.swayPitch * decay + std::clamp(dPitch * 0.6f, -0.04f, 0.04f), -0.12f, 0.12f);
  m.lastYaw = m.viewYaw;
  m.lastPitch = m.viewPitch;
  if (const Player* p = LocalPlayer(a)) {
    // Bob only advances on foot, on the ground and outside the plane, scaled by horizontal speed.
    if (p->alive && p->onGround && p->vehicle < 0 && p->air == 0)
      h.bobPhase += HLength(p->vel) * dt * (p->sprinting ? 1.7f : 2.0f);
    if (h.inspectT > 0) {
      h.inspectT += dt;
      // Inspect ends after 2.5 s, on entering a vehicle or on death.
      if (h.inspectT > 2.5f || p->vehicle >= 0 || !p->alive) h.inspectT = 0;
    }
  }
  h.AgeLists(dt);
}

// Aiming targets 0.24 of the base field of view for slot-2 guns and 0.85 for others, the knife
// does not zoom, and sprinting adds 4; the shown value closes min(1,14·dt) of the gap per frame,
// about 23% at 60 frames per second.
void UpdateFov(App& a, const FrameInput& in, float dt) {
  const float base = a.settings.fov;
  float target = base;
  if (const Player* p = LocalPlayer(a)) {
    const bool onFoot = p->alive && p->vehicle < 0 && p->air == 0;
    const int gun = HeldGun(*p);
    if (onFoot && in.aim && !a.m.paused && !a.m.chatOpen && gun != kKnife)
      target *= Marksman(gun) ? 0.24f : 0.85f;
    if (onFoot && p->sprinting) target += 4;
  }
  a.m.fovShown += (target - a.m.fovShown) * std::min(1.0f, 14 * dt);
}

}  // namespace

// ---- UpdateGame ----------------------------------------------------------------------------

void UpdateGame(App& a, float dt, double now) {
  const FrameInput in = ReadFrameInput();
  // UpdateGameWith takes the input as a value, so the whole frame runs without reading devices.
  UpdateGameWith(a, in, dt, now);
  // The cursor follows what the match wants (captured while playing, free in the pause).
  if (a.m.wantCursor && !IsCursorHidden()) DisableCursor();
  else if (!a.m.wantCursor && IsCursorHidden()) EnableCursor();
}

void UpdateGameWith(App& a, const FrameInput& in, float dt, double now) {
  World& w = a.world;
  MatchState& m = a.m;
  // The host pumps the network before the steps; a client frame stops when NetplayClientPump
  // returns false.
  if (a.net == 1) a.session.HostPump(w, now);
  if (a.net == 2 && !NetplayClientPump(a, now)) return;
  if (m.leave) {
    ExitToMenu(a, "");
    return;
  }
  // Past this check the local player exists for the rest of the frame, which the later
  // dereferences rely on.
  if (!LocalPlayer(a)) {
    ExitToMenu(a, "Oyuncu bulunamadi");
    return;
  }

  HandleChatAndPause(a, in);
  // Locking blocks gameplay keys; mouse look below only checks the pause, so the view still turns
  // while chatting.
  const bool locked = m.paused || m.chatOpen;
  a.hud.showScores = !locked && in.scores;
  if (!locked) {
    // A click is queued so a press that ends between fixed steps still fires once.
    if (in.firePressed) m.queuedFire = true;
    if (in.slotPressed >= 0 && in.slotPressed <= 3) m.wishSlot = in.slotPressed;
    // Wheel up selects the previous slot, wheel down the next.
    if (in.wheel > 0) m.wishSlot = WheelSlot(m.wishSlot, -1);
    else if (in.wheel < 0) m.wishSlot = WheelSlot(m.wishSlot, 1);
    if (in.reload) m.reloads++;
    if (in.use) m.uses++;
    if (in.heal) m.heals++;
    if (in.drop) m.drops++;
    if (in.map) a.hud.mapOpen = !a.hud.mapOpen;
    // A tiny positive time starts the inspect, which AgeFeedback then advances.
    if (in.inspect && a.hud.inspectT <= 0) a.hud.inspectT = 0.001f;
  }

  // Battle royale: with nothing owned the hand holds the knife; the first gun picked up
  // goes into the hand.
  {
    const Player& p = *LocalPlayer(a);
    if (w.cfg.mode == kModeBr) {
      // With nothing owned the hand goes to slot 3 (the knife); on the frame the first gun arrives
      // the wish follows the slot the simulation chose.
      if (p.owned == 0) m.wishSlot = 3;
      else if (m.prevOwned == 0) m.wishSlot = std::clamp(p.slot, 0, 3);
      m.prevOwned = p.owned;
    } else {
      // -1 outside battle royale keeps a later switch into that mode from reading the previous
      // count.
      m.prevOwned = -1;
    }
  }

  // Mouse look.
  if (m.wantCursor && !m.paused) {
    float dx = in.dx, dy = in.dy;
    if (m.ignoreMouse) {
      dx = dy = 0;
      m.ignoreMouse = false;
    }
    // Non-finite deltas are discarded so they never reach the view angles.
    if (!std::isfinite(dx) || !std::isfinite(dy)) dx = dy = 0;
    // stillT measures how long the mouse has rested, for the vehicle drift at the end of the
    // frame.
    if (std::fabs(dx) + std::fabs(dy) > 0.5f) m.stillT = 0;
    else m.stillT += dt;
    const float base = std::max(1.0f, a.settings.fov);
    // Sensitivity scales with zoom: fov 90 shown at 21.6 gives 0.24, clamped to 0.25, so the look
    // turns four times slower.
    const float k = 0.0022f * a.settings.sens * std::clamp(m.fovShown / base, 0.25f, 1.0f);
    m.viewYaw = WrapAngle(m.viewYaw - dx * k);
    // Pitch stops short of straight up or down.
    m.viewPitch = std::clamp(m.viewPitch - dy * k, -1.5f, 1.5f);
  }
  {
    const Player& p = *LocalPlayer(a);
    // On the first alive frame after a respawn the view snaps to the spawn facing and leftover
    // recoil and shake are cleared.
    if (p.alive && !m.seenAlive) {
      m.viewYaw = p.yaw;
      m.viewPitch = 0;
      m.lastYaw = m.viewYaw;
      m.lastPitch = 0;
      a.hud.kick = 0;
      m.burstCount = 0;
      m.shake = 0;
    }
    m.seenAlive = p.alive != 0;
  }

  // Fixed steps.
  const int steps = FixedSteps(m.stepAcc, dt, kMatchMaxSteps);
  for (int i = 0; i < steps; i++) {
    const InputCmd cmd = BuildCmd(m, in, locked);
    // A client hands each command to the netplay code instead of stepping the world itself.
    if (a.net == 2) {
      NetplayClientTick(a, cmd, now);
      continue;
    }
    w.players[w.localId].cmd = cmd;
    w.Update(kTickDt);
  }
  NetplayAfterSteps(a);

  // Runs after the steps, so every event those steps produced is handled this frame.
  ProcessEvents(a, true);

  // The end of a match: rewards once, the panel until the next match starts.
  if (w.matchOver && !m.wasOver && LocalPlayer(a)) {
    const MatchReward r = ProfMatchEnd(a.store, a.appRng, w, m.matchKillXp);
    m.rewards.shown = true;
    m.rewards.won = r.won;
    m.rewards.killXp = r.killXp;
    m.rewards.matchXp = r.matchXp;
    m.rewards.coins = r.coins;
    m.rewards.caseKind = r.caseKind;
    m.matchKillXp = 0;
    TraceLog(LOG_INFO, "Kestrune: mac bitti (%s, xp %u+%u, jeton %u, kasa %d)",
             r.won ? "kazandi" : "kaybetti", r.killXp, r.matchXp, r.coins, r.caseKind);
  } else if (!w.matchOver && m.wasOver) {
    m.rewards = MatchRewards{};
  }
  m.wasOver = w.matchOver;

  const Player& p = *LocalPlayer(a);
  // The reload sound plays on the rising edge of reloadT only, and cancels an inspect.
  if (p.reloadT > 0 && !m.reloadSeen) {
    TraceLog(LOG_INFO, "Kestrune: sarjor degisiyor (yuva %d)", p.slot);
    SfxPlay2D(SfxReload, 0.7f);
    a.hud.inspectT = 0;
  }
  m.reloadSeen = p.reloadT > 0;
  if (p.slot != m.lastSlot) {
    // A lastSlot below 0 means no slot seen yet, so the first value is stored without a log line.
    if (m.lastSlot >= 0) TraceLog(LOG_INFO, "Kestrune: silah yuvasi %d", p.slot);
    m.lastSlot = p.slot;
  }

  UpdateAnimations(w, dt, now);
  a.fx.Update(dt);
  AgeFeedback(a, dt);
  UpdateFov(a, in, dt);

  // In a vehicle the view drifts back behind it once the mouse rests.
  if (p.alive && p.vehicle >= 0 && p.vehicle < kMaxVehicles && m.stillT > 1.2f) {
    const Vehicle& v = w.vehicles[p.vehicle];
    m.viewYaw = WrapAngle(m.viewYaw + WrapAngle(v.yaw - m.viewYaw) * std::min(1.0f, 2.2f * dt));
    m.viewPitch += (-0.16f - m.viewPitch) * std::min(1.0f, 2 * dt);
  }
}

// ---- ProcessEvents --------------------------------------------------------------------------

namespace {

// The sound follows the gun's loadout slot: 0 light, 2 heavy, any other rifle.
SfxId ShotSound(int gun) {
  switch (kGuns[gun].slot) {
    case 0: return SfxShotLight;
    case 2: return SfxShotHeavy;
    default: return SfxShotRifle;
  }
}

void Debris(Effects& fx, Vec3 at) {
  // Up to 46 pieces per explosion, fewer once the shared list reaches kMaxParticles; about 35% are
  // orange embers, the rest grey.
  for (int i = 0; i < 46 && static_cast<int>(fx.particles.size()) < kMaxParticles; i++) {
    Particle p;
    p.pos = at + Vec3{0, 0.8f, 0};
    p.vel = Vec3{(fx.R() - 0.5f) * 14, 3 + fx.R() * 9, (fx.R() - 0.5f) * 14};
    p.maxLife = p.life = 1.2f + fx.R() * 1.3f;
    p.size = 0.08f + fx.R() * 0.18f;
    const uint8_t shade = static_cast<uint8_t>(30 + fx.R() * 60);
    const bool ember = fx.R() < 0.35f;
    p.r = ember ? 255 : shade;
    p.g = ember ? static_cast<uint8_t>(120 + fx.R() * 80) : shade;
    p.b = ember ? 30 : shade;
    fx.particles.push_back(p);
  }
}

}  // namespace

void ProcessEvents(App& a, bool sounds) {
  World& w = a.world;
  MatchState& m = a.m;
  HudState& h = a.hud;
  // With no local player the id is -1, so no event counts as "mine" and the ear stays unset.
  const int local = LocalPlayer(a) ? w.localId : -1;
  Vec3 ear;
  if (local >= 0) ear = EyePos(w.players[local]);
  const float earYaw = m.viewYaw;
  const bool tdm = w.cfg.mode == kModeTdm;

  // Every event is handled once: the history is cleared after the loop.
  for (const GameEvent& e : w.history) {
    switch (e.kind) {
      case kEvShot: {
        if (!ValidId(e.a) || e.b >= kGunCount) break;
        a.fx.AddShot(e);
        const bool mine = e.a == local;
        if (sounds) {
          if (e.b == kKnife) {
            // For the knife, low bits of e.c equal to 1 mean the swing struck, adding the stab
            // sound at the impact point.
            const bool struck = (e.c & 3) == 1;
            if (mine) {
              SfxPlay2D(SfxSwing, 0.8f);
              if (struck) SfxPlay2D(SfxStab, 0.9f);
            } else {
              SfxPlay3D(SfxSwing, e.p0, ear, earYaw, 0.8f);
              if (struck) SfxPlay3D(SfxStab, e.p1, ear, earYaw, 0.9f);
            }
          } else if (mine) {
            SfxPlay2D(ShotSound(e.b), 0.8f);
          } else {
            SfxPlay3D(ShotSound(e.b), e.p0, ear, earYaw, 1.0f);
          }
        }
        if (mine) m.shotsFired++;
        if (mine && e.b != kKnife) {
          // The same kick the simulation gives the shot, shown on the view.
          const Player& p = w.players[local];
          const GunDef& g = kGuns[e.b];
          const bool marksman = g.slot == 2;
          const bool multi = g.pellets > 1;
          const float cap = (multi ? 0.06f : 0.0f) + (marksman ? 0.34f : 0.26f);
          // Standing with no burst and recoil 0.05, k = 2.3 × 0.05 = 0.115, and 0.0828 when
          // aiming; full crouch takes 25% off and each burst shot adds 10%, up to ten.
          float k = (1 - 0.25f * p.crouch) * (1 + 0.1f * static_cast<float>(std::min(m.burstCount, 10))) *
                    2.3f * g.recoil;
          if (p.cmd.aim) k *= 0.72f;
          h.kick = std::min(cap, h.kick + k);
          m.burstCount++;
          // The burst window lasts one fire interval plus 0.32 s, so steady fire keeps building
          // the kick.
          m.burstT = g.interval + 0.32f;
          h.gunKick = 1;
          m.shake = std::min(0.08f, m.shake + k * 0.35f);
          h.inspectT = 0;
        }
        break;
      }
      case kEvHit: {
        if (!ValidId(e.b)) break;
        // Only hits by the local player on someone else show the marker; e.c of 1 marks a
        // headshot.
        if (local >= 0 && e.a == local && e.b != local) {
          h.hitT = 0.2f;
          h.killMark = false;
          h.hitHead = e.c == 1;
          if (sounds) SfxPlay2D(e.c == 1 ? SfxHitStrong : SfxHit, 0.8f);
        }
        if (local >= 0 && e.b == local) {
          h.hurtFlash = 0.7f;
          // The hurt arrow points at the attacker's position, or at the event's own point when the
          // attacker id is invalid.
          const Vec3 from = ValidId(e.a) ? w.players[e.a].pos : e.p0;
          h.AddHurt(HudHurtAngle(m.viewYaw, w.players[local].pos, from), 1);
          if (sounds) SfxPlay2D(SfxHurt, 0.8f);
        }
        break;
      }
      case kEvKill: {
        if (!ValidId(e.b)) break;
        // The low five bits hold the cause and bit 5 the headshot; causes 30 and above show no
        // killer name.
        const int cause = e.c & 31;
        const bool head = (e.c & 32) != 0;
        const Player& victim = w.players[e.b];
        const bool killerKnown = ValidId(e.a);
        const char* killerName = cause >= 30 || !killerKnown ? "-" : w.players[e.a].name;
        int kc, vc;
        // In team deathmatch the feed colours follow teams; otherwise only the local player is
        // marked.
        if (tdm) {
          kc = killerKnown ? (w.players[e.a].team == 1 ? 1 : 0) : 0;
          vc = victim.team == 1 ? 1 : 0;
        } else {
          kc = killerKnown && e.a == local ? 1 : 0;
          vc = e.b == local ? 1 : 0;
        }
        h.AddFeed(killerName, victim.name, kc, vc, cause, head, 5);
        // With sounds off, the feed still grows but streaks, profile kills and XP are not counted.
        if (!sounds || local < 0) break;
        const KillCount k = ProfOnKill(a.store, a.appRng, m.streak, w, e);
        if (k.localDied) SfxPlay2D(SfxDeath, 0.9f);
        if (k.streakReset) {
          m.multiCount = 0;
          m.multiT = 0;
          h.bannerT = 0;
        }
        if (k.localKill) {
          h.hitT = 0.45f;
          h.killMark = true;
          h.hitHead = k.head;
          // Kills within 4 s of the previous one extend the multi-kill count; later ones start
          // again at 1.
          m.multiCount = m.multiT > 0 ? m.multiCount + 1 : 1;
          m.multiT = 4;
          if (KillBanner(m.multiCount, m.streak, k.head, h.banner, h.banner2, kHudTextMax))
            h.bannerT = 2.6f;
          m.matchKillXp += static_cast<uint32_t>(k.xp);
        }
        break;
      }
      case kEvPickup:
        if (sounds && local >= 0 && e.a == local) SfxPlay2D(SfxClick, 0.8f);
        break;
      case kEvVehicleExplode:
        // Vehicle ids past kMaxVehicles are ignored.
        if (e.a >= kMaxVehicles) break;
        Debris(a.fx, e.p0);
        if (sounds) SfxPlay3D(SfxShotHeavy, e.p0, ear, earYaw, 1.6f);
        break;
      case kEvZone:
        if (!sounds) break;
        // e.b of 0 announces a new safe zone, any other value a shrinking one.
        ShowToast(a, e.b == 0 ? "Yeni güvenli bölge belirlendi" : "Bölge küçülüyor!", 4);
        SfxPlayZone();
        break;
      default: break;
    }
  }
  w.history.clear();
}

// ---- Camera ----------------------------------------------------------------------------------

Vec3 OrbitCam(const Map& map, Vec3 target, float yaw, float pitch, float maxDist) {
  // back is the opposite of Forward; the ray from the target stops 0.35 short of geometry, stays
  // within 0.6..maxDist, and the camera never drops below height 0.4.
  pitch = std::clamp(pitch, -1.2f, 1.2f);
  const Vec3 back{std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  const float d = std::clamp(map.RayCast(target, back, maxDist) - 0.35f, 0.6f, maxDist);
  Vec3 c = target + back * d;
  c.y = std::max(c.y, 0.4f);
  return c;
}

namespace {

Vector3 V(Vec3 v) { return Vector3{v.x, v.y, v.z}; }

Vec3 Forward(float yaw, float pitch) {
  return Vec3{-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

// Position between the last two ticks for drawing.
Vec3 Lerped(Vec3 prev, Vec3 cur, double tickTime, float tickDt, double now) {
  // A zero or non-finite tick length returns the current position.
  if (!(tickDt > 0)) return cur;
  // A tick at 10.00 with tickDt 0.05 drawn at 10.02 gives t = 0.4.
  const float t = std::clamp(static_cast<float>((now - tickTime) / tickDt), 0.0f, 1.0f);
  return prev + (cur - prev) * t;
}

}  // namespace

GameView ComputeGameView(const App& a, double now, int width, int height) {
  GameView v;
  const World& w = a.world;
  const MatchState& m = a.m;
  // Recoil raises the drawn pitch only; shake adds two sine wobbles of different frequencies.
  float yaw = m.viewYaw, pitch = m.viewPitch + a.hud.kick;
  if (m.shake > 0.0005f) {
    yaw += std::sin(61 * static_cast<float>(now)) * m.shake / 2;
    pitch += std::sin(1.3f + 47 * static_cast<float>(now)) * m.shake / 2;
  }
  pitch = std::clamp(pitch, -1.55f, 1.55f);
  v.viewYaw = yaw;
  v.viewPitch = pitch;
  v.cam.up = Vector3{0, 1, 0};
  v.cam.fovy = VerticalFov(m.fovShown, width, height);
  const Player* pp = LocalPlayer(a);
  // Without a local player a fixed overview camera is used.
  if (!pp) {
    v.cam.position = Vector3{0, 10, 20};
    v.cam.target = Vector3{0, 0, 0};
    return v;
  }
  const Player& p = *pp;
  const Vec3 f = Forward(yaw, pitch);
  Vec3 pos, target;
  // Cases are tried in order: vehicle, plane (air 1), falling or parachute (air 2 or 3), camMode 1
  // third person, first person, then dead.
  if (p.alive && p.vehicle >= 0 && p.vehicle < kMaxVehicles) {
    const Vehicle& veh = w.vehicles[p.vehicle];
    const bool bike = veh.kind == 1;
    const Vec3 at = Lerped(veh.prevPos, veh.curPos, veh.tickTime, veh.tickDt, now) +
                    Vec3{0, bike ? 1.7f : 2.0f, 0};
    pos = OrbitCam(w.map, at, yaw, pitch, bike ? 5.5f : 7.5f);
    target = at;
    v.thirdPerson = true;
  } else if (p.alive && p.air == 1) {
    // The plane camera sits 38 units back along the view and 6 up.
    pos = w.planePos - f * 38 + Vec3{0, 6, 0};
    target = w.planePos;
    v.thirdPerson = true;
  } else if (p.alive && (p.air == 2 || p.air == 3)) {
    const bool chute = p.air == 3;
    const Vec3 at = p.pos + Vec3{0, chute ? 2.6f : 1.0f, 0};
    pos = at - f * (chute ? 8.0f : 5.5f);
    target = at;
    v.thirdPerson = true;
  } else if (p.alive && m.camMode == 1) {
    const Vec3 at = p.pos + Vec3{0, 1, 0};
    pos = OrbitCam(w.map, at, yaw + 0.7f, -0.12f, 3.2f);
    target = at;
    v.thirdPerson = true;
  } else if (p.alive) {
    pos = Lerped(p.prevPos, p.curPos, p.tickTime, p.tickDt, now) + Vec3{0, 1.62f - 0.46f * p.crouch, 0};
    target = pos + f;
    v.viewmodel = true;
  } else {
    // deathT runs 0..1 as the body falls; a replica's value is kept in that range.
    const float d = std::isfinite(p.deathT) ? std::clamp(p.deathT, 0.0f, 1.0f) : 1.0f;
    const Vec3 df = Forward(yaw, pitch - 0.25f * d);
    // At d = 1 the eye is 0.9 above the body and 1.8 behind it, tilted 0.25 further down.
    pos = p.pos + Vec3{0, 1.6f - 0.7f * d, 0} - df * (1.8f * d);
    target = pos + df;
  }
  const float base = std::max(1.0f, a.settings.fov);
  // The scope shows for slot-2 guns once the shown field of view is under half the base, and the
  // viewmodel is hidden then.
  if (p.alive && p.vehicle < 0 && p.air == 0 && Marksman(HeldGun(p)) && m.fovShown < base * 0.5f)
    v.scoped = true;
  if (v.scoped) v.viewmodel = false;
  v.cam.position = V(pos);
  v.cam.target = V(target);
  return v;
}

// ---- Drawing -------------------------------------------------------------------------------

namespace {

void DrawChat(const App& a, int sw, int sh, double now) {
  // Sizes scale with height against 720, never below 0.6.
  const float s = std::max(0.6f, sh / 720.0f);
  const MatchState& m = a.m;
  const auto& chat = a.session.chat;
  const int n = static_cast<int>(chat.size());
  const int first = std::max(0, n - 8);
  float y = sh - 250 * s;
  const float size = 16 * s;
  // Oldest at the top: the block ends 250 units above the bottom edge.
  int shown = 0;
  for (int i = first; i < n; i++) {
    const double age = now - chat[i].time;
    if (m.chatOpen || age < 14) shown++;
  }
  y -= shown * (size + 10 * s);
  for (int i = first; i < n; i++) {
    const ChatLine& l = chat[i];
    const double age = now - l.time;
    float alpha = 1;
    if (!m.chatOpen) {
      // With the box closed lines last 14 s and fade over the last 3.
      if (age >= 14) continue;
      if (age > 11) alpha = static_cast<float>((14 - age) / 3);
    }
    char line[200];
    Color col{230, 230, 235, 255};
    // A line without a name is a system message, drawn in yellow.
    if (l.name.empty()) {
      std::snprintf(line, sizeof line, "%s", l.text.c_str());
      col = Color{255, 220, 120, 255};
    } else {
      std::snprintf(line, sizeof line, "%s%s: %s", l.teamOnly ? "[Takım] " : "", l.name.c_str(),
                    l.text.c_str());
      if (a.world.cfg.mode == kModeTdm && (l.team == 0 || l.team == 1)) col = kTeamCol[l.team];
    }
    const float tw = TxtW(line, size);
    DrawRectangleRounded(Rectangle{16 * s - 6 * s, y - 3 * s, tw + 12 * s, size + 6 * s}, 0.3f, 6,
                         Fade(Color{8, 10, 16, 200}, alpha));
    Txt(line, 16 * s, y, size, Fade(col, alpha));
    y += size + 10 * s;
  }
  if (m.chatOpen) {
    const Rectangle box{16 * s, sh - 250 * s + 8 * s, 420 * s, 32 * s};
    DrawRectangleRounded(box, 0.25f, 6, Color{8, 10, 16, 230});
    DrawRectangleRoundedLinesEx(box, 0.25f, 6, 1.5f * s, Color{236, 160, 40, 255});
    std::string text = m.chatTeam ? "[Takım] " : "[Herkes] ";
    text += m.chatText;
    // The caret blinks on a half-second cycle.
    if (std::fmod(UiClock(), 0.5f) < 0.25f) text += "|";
    Txt(text.c_str(), box.x + 8 * s, box.y + 7 * s, 16 * s, kWhite);
  }
}

void DrawResults(const App& a, int sw, int sh) {
  const MatchRewards& r = a.m.rewards;
  // The panel only appears after the match is over and its rewards were granted.
  if (!a.world.matchOver || !r.shown) return;
  const float s = std::max(0.6f, sh / 720.0f);
  const Rectangle box{sw / 2.0f - 220 * s, sh * 0.58f, 440 * s, 180 * s};
  DrawRectangleRounded(box, 0.08f, 8, Color{14, 16, 22, 235});
  const float cx = sw / 2.0f;
  float y = box.y + 16 * s;
  TxtC("MAÇ ÖDÜLLERİ", cx, y, 24 * s, kAccent);
  y += 36 * s;
  char line[128];
  std::snprintf(line, sizeof line, "XP: +%u (öldürme) +%u (maç)", r.killXp, r.matchXp);
  TxtC(line, cx, y, 18 * s, kWhite);
  y += 28 * s;
  std::snprintf(line, sizeof line, "Jeton: +%u", r.coins);
  TxtC(line, cx, y, 18 * s, Color{255, 215, 100, 255});
  y += 28 * s;
  // A case kind outside 0..kCaseKinds-1 shows the "no case" line.
  if (r.caseKind >= 0 && r.caseKind < kCaseKinds) {
    std::snprintf(line, sizeof line, "KASA DÜŞTÜ: %s", kCases[r.caseKind].name);
    TxtC(line, cx, y, 18 * s, Color{140, 230, 140, 255});
  } else {
    TxtC("Bu maç kasa düşmedi", cx, y, 18 * s, Color{140, 146, 156, 255});
  }
  y += 28 * s;
  const int level = LevelFromXp(a.store.prof.xp);
  std::snprintf(line, sizeof line, "Sv %d  •  %s", level, RankName(level));
  TxtC(line, cx, y, 16 * s, Color{170, 180, 196, 255});
}

}  // namespace

void DrawGame(App& a, double now) {
  const int sw = GetScreenWidth(), sh = GetScreenHeight();
  const GameView view = ComputeGameView(a, now, sw, sh);
  SceneView sv;
  sv.cam = view.cam;
  sv.localId = a.world.localId;
  const Player* p = LocalPlayer(a);
  sv.slot = p ? std::clamp(p->slot, 0, 3) : 1;
  sv.yaw = a.m.viewYaw;
  sv.pitch = a.m.viewPitch;
  const float base = std::max(1.0f, a.settings.fov);
  // ads runs 0..1 over the first 15% of zoom: base 90 shown at 76.5 gives 1.
  sv.ads = std::clamp((base - a.m.fovShown) / (0.15f * base), 0.0f, 1.0f);
  sv.thirdPerson = view.thirdPerson;
  sv.viewmodel = view.viewmodel;
  DrawScene(a.world, sv, a.fx, a.hud, now);
  DrawHud(a.world, a.hud, a.fx, a.world.localId, now, view.cam, view.scoped);
  DrawChat(a, sw, sh, now);
  DrawResults(a, sw, sh);
  // The pause menu is drawn last, over everything else.
  if (a.m.paused) DrawPause(a, sw, sh, std::max(0.6f, sh / 720.0f));
}
