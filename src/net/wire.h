// Kestrune session wire format: the frame header, the bounds-checked reader and writer,
// the quantisations, text cleaning, the room password hash, and the connection and
// control messages (discovery, connect, accept, reject, input, leave, host closed, chat,
// kick). The state messages (snapshot, world, items, roster) build on the same pieces.
//
// Every datagram is one message of at most 1472 bytes, little-endian throughout, starting
// with the 6-byte header "KTRN", version 7, type. A receiver does:
//
//   BufR r(data, len);
//   uint8_t type;
//   if (!CheckHeader(r, type)) return;          // foreign bytes, probes, STUN: dropped
//   if (type == kMsgConnect) {
//     MsgConnect m;
//     if (!ReadConnect(r, m)) return;           // short or out of limits: ignored whole
//     ...
//   }
//
// and a sender builds into a BufW and sends only when `ok` held (SendMsg does both).
#pragma once
#include <cstdint>
#include <string>

#include "net/netsock.h"
#include "sim/game.h"

constexpr uint8_t kProtoVersion = 7;
constexpr int kMaxDatagram = 1472;
constexpr int kHeaderSize = 6;
constexpr int kTextField = 24;  // fixed text fields: at most 23 bytes of text arrive
constexpr int kChatMax = 100;   // bytes of one chat line
constexpr int kPasswordMax = 16;
constexpr uint16_t kGamePort = 27015;
constexpr uint16_t kRelayPort = 27099;

enum MsgType : uint8_t {
  kMsgDiscover = 1,
  kMsgDiscoverReply = 2,
  kMsgConnect = 3,
  kMsgAccept = 4,
  kMsgReject = 5,
  kMsgInput = 6,
  kMsgSnapshot = 7,
  kMsgLeave = 8,
  kMsgHostClosed = 9,
  kMsgWorld = 10,
  kMsgItems = 11,
  kMsgRoster = 12,
  kMsgChat = 13,
  kMsgKick = 14,
};

// Sizes of the fixed-size messages, header included.
constexpr int kSizeDiscover = 14;
constexpr int kSizeDiscoverReply = 46;
constexpr int kSizeConnect = 33;
constexpr int kSizeAccept = 44;
constexpr int kSizeReject = 31;
constexpr int kSizeInput = 30;
constexpr int kSizeBare = 6;  // leave, host closed
constexpr int kSizeKick = 31;
constexpr int kSizeChatBase = 11;  // plus the text's bytes

// The hole-punch probe: four bytes without a header, dropped by every receiver.
constexpr char kPunchProbe[4] = {'P', 'N', 'C', 'H'};

// Writer: a 1472-byte buffer. A write that does not fit is not made and clears `ok`;
// a message whose `ok` is false must not be sent (it would go out truncated).
struct BufW {
  uint8_t data[kMaxDatagram];
  int len = 0;
  bool ok = true;

  void Bytes(const void* p, int n);
  void U8(uint8_t v) { Bytes(&v, 1); }
  void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
  void U16(uint16_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v);
  void F32(float v);
  void F64(double v);
  // A fixed text field: the text up to its NUL, at most `field` bytes, then zeros.
  void Text(const char* s, int field);
  // "KTRN", the version and the type; starts the message over.
  void Header(uint8_t type);
};

// Reader: reading past the end yields 0 and clears `ok`.
struct BufR {
  const uint8_t* data;
  int size;
  int pos = 0;
  bool ok = true;

  BufR(const void* d, int n) : data(static_cast<const uint8_t*>(d)), size(n < 0 ? 0 : n) {}
  int Left() const { return size - pos; }
  // Copies n bytes, or zeros and clears ok when fewer are left.
  void Bytes(void* out, int n);
  uint8_t U8();
  int8_t I8() { return static_cast<int8_t>(U8()); }
  uint16_t U16();
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32();
  float F32();
  double F64();
  // A fixed text field into out[field]; the last byte is forced to 0.
  void Text(char* out, int field);
};

// True when the datagram has at least the 6 header bytes, the magic and version 7; the type
// is read into `type` and the reader stands after the header.
bool CheckHeader(BufR& r, uint8_t& type);

// Quantisations ("round" is half away from zero; NaN counts as 0, infinities clamp).
int16_t QuantPos(float v);  // 2 cm steps, ±655.34 m
float DequantPos(int16_t q);
uint16_t QuantYaw(float a);  // wrapped into [-pi, pi] by remainder, 65536 steps
float DequantYaw(uint16_t q);
int8_t QuantPitch(float p);  // ±1.6 rad in 127 steps
float DequantPitch(int8_t q);
int8_t QuantAxis(float v);  // -1..1 in hundredths
float DequantAxis(int8_t q);
uint8_t QuantFrac(float v);  // 0..1 in 255 steps
float DequantFrac(uint8_t b);
uint8_t SatByte(int v);  // clamped to 0..255
// round(v) clamped to [lo, hi]; NaN gives 0 (clamped). The other quantisers use it.
int QuantClamp(double v, int lo, int hi);

// The text's bytes in order without those below 32 and 127, stopping once `limit` bytes
// are kept, then without trailing spaces. The cut is by bytes (a letter may be split).
std::string CleanText(const std::string& text, size_t limit);
// The room password as peers compare it: 0 for an empty password, else 32-bit FNV-1a over a
// fixed salt and the password (never 0). Callers hash CleanText(password, 16).
// This is an access gate between players, not a secret: the hash travels in the clear, is
// the same for every room with that password, and anyone who captures it can join.
uint32_t PasswordHash(const std::string& password);

// ---- connection and control messages ----------------------------------------------------
// Each WriteX starts a new message in w (header included); each ReadX reads the rest of a
// message after CheckHeader and is false when bytes are missing or a limit is broken.
// Texts read from the network come out cleaned (CleanText), so they are safe to show.

// 1 discovery request: the sender's clock (NowSeconds), echoed back unchanged.
void WriteDiscover(BufW& w, double clock);
bool ReadDiscover(BufR& r, uint8_t clock[8]);

// 2 discovery reply.
struct MsgDiscoverReply {
  uint8_t clock[8] = {};  // the request's clock bytes
  char roomName[kTextField] = {};
  uint8_t humans = 0;
  uint8_t players = 0;  // occupied slots, bots included
  uint8_t capacity = kMaxPlayers;
  uint16_t killLimit = 0;
  uint8_t map = 0;
  uint8_t mode = 0;
  bool locked = false;  // the room has a password
};
MsgDiscoverReply DiscoverReplyFor(const World& w, const uint8_t clock[8], bool locked);
void WriteDiscoverReply(BufW& w, const MsgDiscoverReply& m);
bool ReadDiscoverReply(BufR& r, MsgDiscoverReply& m);
// The echoed clock as the requester wrote it.
double DiscoverClock(const MsgDiscoverReply& m);

// 3 connect request.
struct MsgConnect {
  char name[16] = {};  // at most 15 bytes arrive
  uint8_t skin[3] = {0, 1, 2};
  uint8_t loadout[3] = {0, 1, 2};
  uint8_t level = 1;
  uint32_t passHash = 0;
};
void WriteConnect(BufW& w, const MsgConnect& m);
bool ReadConnect(BufR& r, MsgConnect& m);

// 4 accept.
struct MsgAccept {
  uint8_t id = 0;  // the joining player's id, at most 31
  uint8_t team = 0;
  int32_t mode = 0;
  int32_t teamSize = 5;  // 1..16 (travels in four bits; 16 travels as 0)
  uint16_t killLimit = 0;
  uint16_t timeLimit = 0;
  uint8_t botSkill = 0;
  uint8_t map = 0;
  char roomName[kTextField] = {};
  uint32_t brSeed = 0;
  uint8_t hostId = 0;  // 255 when the host has no player (a dedicated host)
};
MsgAccept AcceptFor(const World& w, int id);
// The match settings of an accept, as the client's World::Init takes them.
void AcceptToConfig(const MsgAccept& m, GameConfig& cfg);
void WriteAccept(BufW& w, const MsgAccept& m);
bool ReadAccept(BufR& r, MsgAccept& m);

// 5 reject.
enum RejectReason : uint8_t { kRejectFull = 1, kRejectPassword = 2, kRejectBanned = 3 };
extern const char* const kRejectText[4];  // by reason; [0] is empty
struct MsgReject {
  uint8_t reason = 0;
  char text[kTextField] = {};
};
void WriteReject(BufW& w, uint8_t reason);
bool ReadReject(BufR& r, MsgReject& m);

// 6 input: one command plus the round-trip timing.
struct MsgInput {
  InputCmd cmd;
  uint32_t hostTimeMs = 0;  // of the last snapshot applied; 0 before the first
  uint16_t heldMs = 0;      // since that snapshot was applied, at most 65000
};
void WriteInput(BufW& w, const MsgInput& m);
// False also when yaw or pitch is not a finite number.
bool ReadInput(BufR& r, MsgInput& m);

// 8 leave, 9 host closed: the header alone.
void WriteBare(BufW& w, uint8_t type);

// 13 chat.
struct MsgChat {
  uint16_t seq = 0;    // 0 from a client
  uint8_t from = 0;    // sender's id, 255 for a system line; 0 from a client
  uint8_t teamOnly = 0;
  std::string text;    // at most 100 bytes
};
constexpr uint8_t kChatSystem = 255;
// Writes CleanText(text, 100).
void WriteChat(BufW& w, const MsgChat& m);
// False when the text has no NUL; keeps at most 100 bytes of it.
bool ReadChat(BufR& r, MsgChat& m);

// 14 kick.
enum KickReason : uint8_t { kKickKicked = 0, kKickBanned = 1, kKickLost = 2 };
extern const char* const kKickText[3];  // by KickReason
struct MsgKick {
  uint8_t banned = 0;
  char text[kTextField] = {};
};
void WriteKick(BufW& w, KickReason why);
bool ReadKick(BufR& r, MsgKick& m);

// Sends the message when it was built whole; false when it overflowed or the send failed.
bool SendMsg(UdpSocket& sock, const Addr& to, const BufW& w);
