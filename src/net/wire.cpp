// Kestrune session wire format (see wire.h).
#include "net/wire.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t kMagic[4] = {'K', 'T', 'R', 'N'};
// Shared by every build that must talk to another: changing it splits the player base.
constexpr char kPasswordSalt[5] = {'k', 's', 't', 'r', 'n'};
constexpr double kPi = 3.14159265358979323846;

// A fixed text field as it arrives: forced NUL, then cleaned.
void CleanField(char* text, int field) {
  std::string s = CleanText(text, static_cast<size_t>(field - 1));
  std::memset(text, 0, static_cast<size_t>(field));
  std::memcpy(text, s.data(), s.size());
}

// Up to field - 1 bytes of a NUL-terminated text, zero-padded to field.
void CopyName(char* out, int field, const char* in) {
  std::memset(out, 0, static_cast<size_t>(field));
  for (int i = 0; i < field - 1 && in[i]; i++) out[i] = in[i];
}

}  // namespace

// ---- writer and reader ----------------------------------------------------------------------

void BufW::Bytes(const void* p, int n) {
  // The bound is written as n > kMaxDatagram - len so that len + n is never formed. A refused
  // write leaves len where it was and clears ok, so every later write still lands at the same
  // place and the message stays unsendable until Header starts it over.
  if (n < 0 || n > kMaxDatagram - len) {
    ok = false;
    return;
  }
  // memcpy is skipped for n = 0, so an empty write may pass a null pointer.
  if (n > 0) std::memcpy(data + len, p, static_cast<size_t>(n));
  len += n;
}

void BufW::U16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Bytes(b, 2);
}

void BufW::U32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  Bytes(b, 4);
}

void BufW::F32(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  U32(u);
}

void BufW::F64(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  // The low word goes first, which keeps the eight bytes little-endian as BufR::F64 reassembles
  // them.
  U32(static_cast<uint32_t>(u));
  U32(static_cast<uint32_t>(u >> 32));
}

void BufW::Text(const char* s, int field) {
  // The zero-filled buffer supplies the padding. A text of exactly `field` bytes goes out with no
  // NUL, and the reader's forced last byte cuts it back to field - 1.
  uint8_t f[256] = {};
  if (field < 0 || field > 256) {
    ok = false;
    return;
  }
  for (int i = 0; s && i < field && s[i]; i++) f[i] = static_cast<uint8_t>(s[i]);
  Bytes(f, field);
}

void BufW::Header(uint8_t type) {
  // Resetting len and ok here lets one BufW be reused after an overflowed message.
  len = 0;
  ok = true;
  Bytes(kMagic, 4);
  U8(kProtoVersion);
  U8(type);
}

void BufR::Bytes(void* out, int n) {
  // On a short read pos jumps to the end, so every later read also fails and yields zeros. A
  // message cut mid-record therefore fails as a whole at the caller's single ok test.
  if (n < 0 || n > size - pos) {
    ok = false;
    pos = size;
    if (n > 0) std::memset(out, 0, static_cast<size_t>(n));
    return;
  }
  if (n > 0) std::memcpy(out, data + pos, static_cast<size_t>(n));
  pos += n;
}

uint8_t BufR::U8() {
  uint8_t b = 0;
  Bytes(&b, 1);
  return b;
}

uint16_t BufR::U16() {
  uint8_t b[2];
  Bytes(b, 2);
  // Little-endian: bytes 0x34 0x12 give 0x1234.
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t BufR::U32() {
  uint8_t b[4];
  Bytes(b, 4);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

float BufR::F32() {
  uint32_t u = U32();
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

double BufR::F64() {
  // All eight bytes at once: a double cut short reads as 0, not as its first half.
  uint8_t b[8];
  Bytes(b, 8);
  uint64_t u = 0;
  for (int i = 7; i >= 0; i--) u = u << 8 | b[i];
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

void BufR::Text(char* out, int field) {
  Bytes(out, field);
  // The forced NUL bounds every received text field, so CleanField's CleanText never runs past the
  // field.
  if (field > 0) out[field - 1] = 0;
}

bool CheckHeader(BufR& r, uint8_t& type) {
  // The size test comes first, so memcmp and data[4] only touch bytes that exist. The type is then
  // read as byte 5.
  if (r.size < kHeaderSize || std::memcmp(r.data, kMagic, 4) != 0 || r.data[4] != kProtoVersion) return false;
  r.pos = 5;
  type = r.U8();
  return true;
}

// ---- quantisation ---------------------------------------------------------------------------

int QuantClamp(double v, int lo, int hi) {
  // NaN becomes 0 before clamping. Infinities fall into the lo/hi tests, so the int cast below
  // only sees in-range values.
  if (std::isnan(v)) v = 0;
  if (v <= lo) return lo;
  if (v >= hi) return hi;
  // Half away from zero; the value is inside int range here.
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// 2 cm steps: 1.0 m becomes 50, and 700 m becomes 35000, which clamps to 32767, read back as
// 655.34 m.
int16_t QuantPos(float v) { return static_cast<int16_t>(QuantClamp(static_cast<double>(v) / 0.02, -32767, 32767)); }
float DequantPos(int16_t q) { return static_cast<float>(q * 0.02); }

uint16_t QuantYaw(float a) {
  double y = std::isfinite(a) ? static_cast<double>(a) : 0.0;
  // A remainder, not repeated subtraction: a wild angle costs no more than a small one.
  y = std::fmod(y + kPi, 2 * kPi);
  // fmod keeps the sign of its first argument, so negative angles need one more turn.
  if (y < 0) y += 2 * kPi;
  return static_cast<uint16_t>(QuantClamp(y / (2 * kPi) * 65535.0, 0, 65535));
}
float DequantYaw(uint16_t q) { return static_cast<float>(q / 65535.0 * 2 * kPi - kPi); }

int8_t QuantPitch(float p) {
  // The angle is clamped to ±1.6 before scaling, so 1.6 rad and anything above it both become 127.
  double v = std::isnan(p) ? 0.0 : std::fmax(-1.6, std::fmin(1.6, static_cast<double>(p)));
  return static_cast<int8_t>(QuantClamp(v / 1.6 * 127.0, -127, 127));
}
float DequantPitch(int8_t q) { return static_cast<float>(q / 127.0 * 1.6); }

int8_t QuantAxis(float v) { return static_cast<int8_t>(QuantClamp(static_cast<double>(v) * 100.0, -100, 100)); }
float DequantAxis(int8_t q) {
  float v = q / 100.0f;
  // An int8 of -128 would read as -1.28; it is clamped to -1.
  return v < -1 ? -1.0f : v > 1 ? 1.0f : v;
}

// 0.5 becomes 127.5, which rounds to 128 and reads back as about 0.502.
uint8_t QuantFrac(float v) { return static_cast<uint8_t>(QuantClamp(static_cast<double>(v) * 255.0, 0, 255)); }
float DequantFrac(uint8_t b) { return b / 255.0f; }

uint8_t SatByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// ---- text and password ----------------------------------------------------------------------

std::string CleanText(const std::string& text, size_t limit) {
  std::string out;
  for (char c : text) {
    // The limit is tested before each kept byte, so exactly `limit` bytes can survive. Skipped
    // control bytes do not count toward it.
    if (out.size() >= limit) break;
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

uint32_t PasswordHash(const std::string& password) {
  if (password.empty()) return 0;
  // These are the standard 32-bit FNV-1a offset basis and prime.
  uint32_t h = 2166136261u;
  auto mix = [&](unsigned char b) {
    h ^= b;
    h *= 16777619u;
  };
  // The salt array holds exactly its five letters with no NUL, so all five are mixed in before the
  // password.
  for (char c : kPasswordSalt) mix(static_cast<unsigned char>(c));
  for (char c : password) mix(static_cast<unsigned char>(c));
  // A hash that happens to be 0 is moved to 1, keeping 0 to mean "no password".
  return h ? h : 1u;
}

// ---- messages -------------------------------------------------------------------------------

const char* const kRejectText[4] = {"", "Oda dolu", "Şifre yanlış", "Bu odadan yasaklandın"};
const char* const kKickText[3] = {"Odadan atıldın", "Odadan yasaklandın", "Bağlantı kayboldu"};

void WriteDiscover(BufW& w, double clock) {
  w.Header(kMsgDiscover);
  w.F64(clock);
}

bool ReadDiscover(BufR& r, uint8_t clock[8]) {
  // The clock stays as raw bytes, so the reply echoes exactly what was sent without a float round
  // trip. DiscoverClock decodes it later.
  r.Bytes(clock, 8);
  return r.ok;
}

MsgDiscoverReply DiscoverReplyFor(const World& w, const uint8_t clock[8], bool locked) {
  MsgDiscoverReply m;
  std::memcpy(m.clock, clock, 8);
  CopyName(m.roomName, kTextField, w.cfg.roomName);
  int active = 0;
  // `players` counts every active slot, bots included, while `humans` comes from CountHumans.
  for (const Player& p : w.players) active += p.active ? 1 : 0;
  m.humans = SatByte(w.CountHumans());
  m.players = SatByte(active);
  m.capacity = kMaxPlayers;
  // A negative kill limit goes out as 0, and one above 65535 saturates.
  m.killLimit = static_cast<uint16_t>(w.cfg.killLimit < 0 ? 0 : w.cfg.killLimit > 65535 ? 65535 : w.cfg.killLimit);
  m.map = SatByte(w.cfg.map);
  m.mode = SatByte(w.cfg.mode);
  m.locked = locked;
  return m;
}

void WriteDiscoverReply(BufW& w, const MsgDiscoverReply& m) {
  w.Header(kMsgDiscoverReply);
  w.Bytes(m.clock, 8);
  w.Text(m.roomName, kTextField);
  w.U8(m.humans);
  w.U8(m.players);
  w.U8(m.capacity);
  w.U16(m.killLimit);
  w.U8(m.map);
  w.U8(m.mode);
  w.U8(m.locked ? 1 : 0);
}

bool ReadDiscoverReply(BufR& r, MsgDiscoverReply& m) {
  r.Bytes(m.clock, 8);
  r.Text(m.roomName, kTextField);
  m.humans = r.U8();
  m.players = r.U8();
  m.capacity = r.U8();
  m.killLimit = r.U16();
  m.map = r.U8();
  m.mode = r.U8();
  m.locked = (r.U8() & 1) != 0;
  if (!r.ok) return false;
  CleanField(m.roomName, kTextField);
  return true;
}

double DiscoverClock(const MsgDiscoverReply& m) {
  BufR r(m.clock, 8);
  return r.F64();
}

void WriteConnect(BufW& w, const MsgConnect& m) {
  w.Header(kMsgConnect);
  w.Text(m.name, 16);
  w.Bytes(m.skin, 3);
  w.Bytes(m.loadout, 3);
  w.U8(m.level);
  w.U32(m.passHash);
}

bool ReadConnect(BufR& r, MsgConnect& m) {
  r.Text(m.name, 16);
  r.Bytes(m.skin, 3);
  r.Bytes(m.loadout, 3);
  m.level = r.U8();
  m.passHash = r.U32();
  if (!r.ok) return false;
  // A name is shown to every player of the room: no control bytes, no trailing spaces.
  CleanField(m.name, 16);
  return true;
}

MsgAccept AcceptFor(const World& w, int id) {
  MsgAccept m;
  m.id = SatByte(id);
  // An id outside 0..31 is still sent (saturated), but with team 0 instead of indexing players out
  // of range.
  m.team = id >= 0 && id < kMaxPlayers ? SatByte(w.players[id].team) : 0;
  m.mode = w.cfg.mode;
  m.teamSize = w.cfg.teamSize;
  m.killLimit = static_cast<uint16_t>(w.cfg.killLimit < 0 ? 0 : w.cfg.killLimit > 65535 ? 65535 : w.cfg.killLimit);
  m.timeLimit = static_cast<uint16_t>(w.cfg.timeLimit < 0 ? 0 : w.cfg.timeLimit > 65535 ? 65535 : w.cfg.timeLimit);
  m.botSkill = SatByte(w.cfg.botSkill);
  m.map = SatByte(w.cfg.map);
  CopyName(m.roomName, kTextField, w.cfg.roomName);
  m.brSeed = w.brSeed;
  // A host without a player of its own (the dedicated host) names none rather than player 0.
  m.hostId = w.localId >= 0 && w.localId < kMaxPlayers ? static_cast<uint8_t>(w.localId) : 255;
  return m;
}

void AcceptToConfig(const MsgAccept& m, GameConfig& cfg) {
  cfg.mode = m.mode;
  cfg.teamSize = m.teamSize;
  cfg.killLimit = m.killLimit;
  cfg.timeLimit = m.timeLimit;
  cfg.botSkill = m.botSkill;
  cfg.map = m.map;
  CopyName(cfg.roomName, kTextField, m.roomName);
}

void WriteAccept(BufW& w, const MsgAccept& m) {
  w.Header(kMsgAccept);
  w.U8(m.id);
  w.U8(m.team);
  // Mode takes the high nibble, clamped to 0..15. Team size takes the low nibble, so 16 & 15 = 0,
  // which ReadAccept turns back into 16.
  const int mode = m.mode < 0 ? 0 : m.mode > 15 ? 15 : m.mode;
  w.U8(static_cast<uint8_t>(mode << 4 | (m.teamSize & 15)));
  w.U16(m.killLimit);
  w.U16(m.timeLimit);
  w.U8(m.botSkill);
  w.U8(m.map);
  w.Text(m.roomName, kTextField);
  w.U32(m.brSeed);
  w.U8(m.hostId);
}

bool ReadAccept(BufR& r, MsgAccept& m) {
  m.id = r.U8();
  m.team = r.U8();
  const uint8_t mt = r.U8();
  m.killLimit = r.U16();
  m.timeLimit = r.U16();
  m.botSkill = r.U8();
  m.map = r.U8();
  r.Text(m.roomName, kTextField);
  m.brSeed = r.U32();
  m.hostId = r.U8();
  // An id above 31 rejects the whole accept, so a client can index players with it.
  if (!r.ok || m.id > 31) return false;
  // A byte above 63 has a high nibble of 4 or more, and such modes all read as 3.
  m.mode = mt > 63 ? 3 : mt >> 4;
  // Four bits carry 1..15; a host's 16 arrives as 0 (no host sends a team size of 0).
  m.teamSize = (mt & 15) == 0 ? 16 : (mt & 15);
  CleanField(m.roomName, kTextField);
  return true;
}

void WriteReject(BufW& w, uint8_t reason) {
  w.Header(kMsgReject);
  w.U8(reason);
  // The reason < 4 test keeps the table index in range. An unknown reason sends an empty text.
  w.Text(reason < 4 ? kRejectText[reason] : "", kTextField);
}

bool ReadReject(BufR& r, MsgReject& m) {
  m.reason = r.U8();
  r.Text(m.text, kTextField);
  if (!r.ok) return false;
  CleanField(m.text, kTextField);
  return true;
}

void WriteInput(BufW& w, const MsgInput& m) {
  const InputCmd& c = m.cmd;
  w.Header(kMsgInput);
  w.U16(c.seq);
  w.I8(QuantAxis(c.forward));
  w.I8(QuantAxis(c.strafe));
  w.F32(c.yaw);
  w.F32(c.pitch);
  w.U8(static_cast<uint8_t>((c.fire ? 1 : 0) | (c.jump ? 2 : 0) | (c.aim ? 4 : 0) | (c.crouch ? 8 : 0) |
                            (c.sprint ? 16 : 0)));
  w.U8(c.slot);
  w.U8(c.reloads);
  w.U8(c.uses);
  w.U8(c.heals);
  w.U8(c.drops);
  w.U32(m.hostTimeMs);
  // heldMs saturates at 65000 instead of wrapping in 16 bits.
  w.U16(m.heldMs > 65000 ? 65000 : m.heldMs);
}

bool ReadInput(BufR& r, MsgInput& m) {
  InputCmd c;
  c.seq = r.U16();
  c.forward = DequantAxis(r.I8());
  c.strafe = DequantAxis(r.I8());
  c.yaw = r.F32();
  c.pitch = r.F32();
  const uint8_t b = r.U8();
  c.fire = b & 1;
  c.jump = (b >> 1) & 1;
  c.aim = (b >> 2) & 1;
  c.crouch = (b >> 3) & 1;
  c.sprint = (b >> 4) & 1;
  c.slot = r.U8();
  c.reloads = r.U8();
  c.uses = r.U8();
  c.heals = r.U8();
  c.drops = r.U8();
  const uint32_t t = r.U32();
  const uint16_t held = r.U16();
  // The decoded fields land in m only after every check passes, so a rejected input leaves m as it
  // was.
  if (!r.ok || !std::isfinite(c.yaw) || !std::isfinite(c.pitch)) return false;
  m.cmd = c;
  m.hostTimeMs = t;
  m.heldMs = held;
  return true;
}

void WriteBare(BufW& w, uint8_t type) { w.Header(type); }

void WriteChat(BufW& w, const MsgChat& m) {
  const std::string text = CleanText(m.text, kChatMax);
  w.Header(kMsgChat);
  w.U16(m.seq);
  w.U8(m.from);
  w.U8(m.teamOnly);
  // The text is followed by one NUL. The header, seq, from, teamOnly and that NUL make the 11-byte
  // kSizeChatBase.
  w.Bytes(text.data(), static_cast<int>(text.size()));
  w.U8(0);
}

bool ReadChat(BufR& r, MsgChat& m) {
  m.seq = r.U16();
  m.from = r.U8();
  m.teamOnly = r.U8();
  if (!r.ok) return false;
  const uint8_t* text = r.data + r.pos;
  // The NUL is searched for only within the bytes left in the datagram, so an unterminated line is
  // refused rather than read past.
  const void* nul = std::memchr(text, 0, static_cast<size_t>(r.Left()));
  if (!nul) return false;
  const int n = static_cast<int>(static_cast<const uint8_t*>(nul) - text);
  // At most 100 bytes of a longer line are kept, and they are cleaned like a line typed here.
  const size_t keep = n < kChatMax ? static_cast<size_t>(n) : static_cast<size_t>(kChatMax);
  m.text = CleanText(std::string(reinterpret_cast<const char*>(text), keep), kChatMax);
  // pos moves past the full received text and its NUL, even when only its first 100 bytes were
  // kept.
  r.pos += n + 1;
  return true;
}

void WriteKick(BufW& w, KickReason why) {
  w.Header(kMsgKick);
  w.U8(why == kKickBanned ? 1 : 0);
  // The range test keeps the kKickText index valid for any KickReason value.
  w.Text(why <= kKickLost ? kKickText[why] : "", kTextField);
}

bool ReadKick(BufR& r, MsgKick& m) {
  m.banned = r.U8();
  r.Text(m.text, kTextField);
  if (!r.ok) return false;
  CleanField(m.text, kTextField);
  return true;
}

bool SendMsg(UdpSocket& sock, const Addr& to, const BufW& w) {
  if (!w.ok) return false;
  // A message whose build overflowed is never sent. A negative Send result counts as failure.
  return sock.Send(to, w.data, w.len) >= 0;
}
