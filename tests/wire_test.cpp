// Tests of the session wire format: the exact bytes of every connection and control
// message, the header check, the readers' limits, the quantisations, text cleaning and the
// password hash.
#include "net/wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Turns hex text into bytes. Any character that is not a hex digit, such as the spaces used to
// group fields, is skipped. Digits pair up high nibble first, so "4B 54" gives 0x4B, 0x54, and a
// lone trailing digit is dropped.
Bytes Hex(const char* s) {
  Bytes out;
  int nib = -1;
  for (; *s; s++) {
    int v = *s >= '0' && *s <= '9' ? *s - '0' : *s >= 'A' && *s <= 'F' ? *s - 'A' + 10 : *s >= 'a' && *s <= 'f' ? *s - 'a' + 10 : -1;
    if (v < 0) continue;
    if (nib < 0) {
      nib = v;
    } else {
      out.push_back(static_cast<uint8_t>(nib << 4 | v));
      nib = -1;
    }
  }
  return out;
}

// A fixed text field of n bytes.
Bytes Field(const char* text, size_t n) {
  // The field is zero-filled, so a short text ends up NUL-padded. A text of n or more bytes fills
  // the field with no NUL at all, which the 24-byte reject case below relies on.
  Bytes b(n, 0);
  std::memcpy(b.data(), text, std::min(std::strlen(text), n));
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Fails the current test if the writer overflowed, then copies the len bytes it produced.
Bytes Of(const BufW& w) {
  EXPECT_TRUE(w.ok);
  return Bytes(w.data, w.data + w.len);
}

// Every message starts with these six bytes: the magic, version 7 and the type byte, so Header(13)
// ends in 0D.
Bytes Header(int type) { return Cat({Hex("4B54524E 07"), Bytes{static_cast<uint8_t>(type)}}); }

// ---- exact bytes ------------------------------------------------------------------------------

struct Layout {
  const char* name;
  // Writes one message into a fresh writer.
  std::function<void(BufW&)> write;
  // The complete expected message; the shortening test below also reads every prefix of it.
  Bytes want;
  // The expected length, compared with w.len on its own as well as through the bytes.
  int size;
};

// Each message type gets one case with every field set to a distinct value, so a swapped or
// misplaced field shows up as a byte mismatch.
std::vector<Layout> Layouts() {
  MsgDiscoverReply reply;
  // The clock bytes run 1 to 8, so the expected reply shows them copied in order.
  for (int i = 0; i < 8; i++) reply.clock[i] = static_cast<uint8_t>(i + 1);
  std::strcpy(reply.roomName, "Oda");
  reply.humans = 3;
  reply.players = 10;
  reply.killLimit = 30;
  reply.map = 4;
  reply.mode = 1;
  reply.locked = true;

  MsgConnect conn;
  std::strcpy(conn.name, "Ahmet");
  conn.skin[0] = 5, conn.skin[1] = 6, conn.skin[2] = 7;
  conn.loadout[0] = 0, conn.loadout[1] = 3, conn.loadout[2] = 9;
  conn.level = 12;
  conn.passHash = 0x11223344u;

  MsgAccept acc;
  acc.id = 3;
  acc.team = 1;
  acc.mode = 3;
  acc.teamSize = 5;
  acc.killLimit = 30;
  acc.timeLimit = 600;
  acc.botSkill = 2;
  acc.map = 8;
  std::strcpy(acc.roomName, "Ada");
  acc.brSeed = 0xA1B2C3D4u;
  acc.hostId = 0;

  MsgInput in;
  in.cmd.seq = 0x0102;
  in.cmd.forward = 1.0f;
  in.cmd.strafe = -0.5f;
  in.cmd.yaw = 1.0f;
  in.cmd.pitch = -0.5f;
  in.cmd.fire = 1;
  in.cmd.crouch = 1;
  in.cmd.sprint = 1;
  in.cmd.slot = 2;
  in.cmd.reloads = 3;
  in.cmd.uses = 4;
  in.cmd.heals = 5;
  in.cmd.drops = 250;
  in.hostTimeMs = 0x01020304u;
  in.heldMs = 65535;  // beyond the 65000 the field allows

  MsgChat chat;
  chat.seq = 0x0203;
  chat.from = 255;
  chat.teamOnly = 1;
  chat.text = "gg";

  // Multi-byte fields are little-endian: killLimit 30 is 1E 00, timeLimit 600 (0x258) is 58 02,
  // seq 0x0102 is 02 01, and the clock 1.5 is the double 0x3FF8000000000000 with its bytes
  // reversed. In the accept, 35 packs mode 3 in the high nibble and teamSize 5 in the low one. In
  // the input, forward 1.0 and strafe -0.5 become axis bytes 64 (100) and CE (-50), yaw and pitch
  // travel as raw floats, and heldMs 65535 is written as E8 FD, that is 65000. Connection lost
  // goes out with kick code 00.
  return {
      {"1 discovery request", [](BufW& w) { WriteDiscover(w, 1.5); }, Cat({Header(1), Hex("00000000 0000F83F")}), 14},
      {"2 discovery reply", [=](BufW& w) { WriteDiscoverReply(w, reply); },
       Cat({Header(2), Hex("0102030405060708"), Field("Oda", 24), Hex("03 0A 20 1E00 04 01 01")}), 46},
      {"3 connect request", [=](BufW& w) { WriteConnect(w, conn); },
       Cat({Header(3), Field("Ahmet", 16), Hex("050607 000309 0C 44332211")}), 33},
      {"4 accept", [=](BufW& w) { WriteAccept(w, acc); },
       Cat({Header(4), Hex("03 01 35 1E00 5802 02 08"), Field("Ada", 24), Hex("D4C3B2A1 00")}), 44},
      {"5 reject, full", [](BufW& w) { WriteReject(w, kRejectFull); }, Cat({Header(5), Hex("01"), Field("Oda dolu", 24)}), 31},
      {"5 reject, password", [](BufW& w) { WriteReject(w, kRejectPassword); },
       Cat({Header(5), Hex("02"), Field("Şifre yanlış", 24)}), 31},
      {"5 reject, banned", [](BufW& w) { WriteReject(w, kRejectBanned); },
       Cat({Header(5), Hex("03"), Field("Bu odadan yasaklandın", 24)}), 31},
      {"6 input", [=](BufW& w) { WriteInput(w, in); },
       Cat({Header(6), Hex("0201 64 CE 0000803F 000000BF 19 02 03 04 05 FA 04030201 E8FD")}), 30},
      {"8 leave", [](BufW& w) { WriteBare(w, kMsgLeave); }, Header(8), 6},
      {"9 host closed", [](BufW& w) { WriteBare(w, kMsgHostClosed); }, Header(9), 6},
      {"13 chat", [=](BufW& w) { WriteChat(w, chat); }, Cat({Header(13), Hex("0302 FF 01 6767 00")}), 13},
      {"14 kick, kicked", [](BufW& w) { WriteKick(w, kKickKicked); }, Cat({Header(14), Hex("00"), Field("Odadan atıldın", 24)}), 31},
      {"14 kick, banned", [](BufW& w) { WriteKick(w, kKickBanned); },
       Cat({Header(14), Hex("01"), Field("Odadan yasaklandın", 24)}), 31},
      {"14 kick, connection lost", [](BufW& w) { WriteKick(w, kKickLost); },
       Cat({Header(14), Hex("00"), Field("Bağlantı kayboldu", 24)}), 31},
  };
}

TEST(WireLayout, ExactBytesAndSizes) {
  for (const Layout& l : Layouts()) {
    BufW w;
    l.write(w);
    EXPECT_EQ(w.len, l.size) << l.name;
    EXPECT_EQ(Of(w), l.want) << l.name;
  }
  // The password text holds non-ASCII letters, so it takes 15 bytes; that still leaves room for
  // the NUL in its 24-byte field.
  EXPECT_EQ(std::strlen(kRejectText[kRejectPassword]), 15u) << "texts are UTF-8 and fit 23 bytes";
}

// Every message cut short by any number of bytes is ignored whole; the whole one is read.
TEST(WireLayout, EveryShortenedMessageIsIgnored) {
  for (const Layout& l : Layouts()) {
    // Cuts start at the header size so that CheckHeader always passes. For leave and host closed
    // the full size equals the header size, so the only length tried is the full one, and their
    // default branch leaves ok true.
    for (int n = kHeaderSize; n <= l.size; n++) {
      BufR r(l.want.data(), n);
      uint8_t type = 0;
      ASSERT_TRUE(CheckHeader(r, type)) << l.name;
      bool ok = true;
      switch (type) {
        case kMsgDiscover: {
          uint8_t clock[8];
          ok = ReadDiscover(r, clock);
          break;
        }
        case kMsgDiscoverReply: {
          MsgDiscoverReply m;
          ok = ReadDiscoverReply(r, m);
          break;
        }
        case kMsgConnect: {
          MsgConnect m;
          ok = ReadConnect(r, m);
          break;
        }
        case kMsgAccept: {
          MsgAccept m;
          ok = ReadAccept(r, m);
          break;
        }
        case kMsgReject: {
          MsgReject m;
          ok = ReadReject(r, m);
          break;
        }
        case kMsgInput: {
          MsgInput m;
          ok = ReadInput(r, m);
          break;
        }
        case kMsgChat: {
          MsgChat m;
          ok = ReadChat(r, m);
          break;
        }
        case kMsgKick: {
          MsgKick m;
          ok = ReadKick(r, m);
          break;
        }
        default:
          break;  // leave and host closed carry nothing
      }
      // A reader must fail on every prefix shorter than the message and succeed only at the full
      // length.
      EXPECT_EQ(ok, n == l.size) << l.name << " cut to " << n << " bytes";
    }
  }
}

TEST(WireLayout, RoundTrips) {
  BufW w;
  // 123.25 is exactly representable, so the clock must come back equal, not merely close.
  WriteDiscover(w, 123.25);
  BufR r(w.data, w.len);
  uint8_t type = 0, clock[8];
  ASSERT_TRUE(CheckHeader(r, type));
  ASSERT_TRUE(ReadDiscover(r, clock));
  // The reply is built from a World, so DiscoverReplyFor's counting, text cleaning and saturation
  // are exercised.
  World world;
  std::strcpy(world.cfg.roomName, "Gece \x01odası");
  world.cfg.killLimit = 70000;
  world.cfg.map = 5;
  world.cfg.mode = 2;
  world.players[0].active = 1;
  world.players[4].active = 1;
  world.players[4].bot = 1;
  // This reuses w. The later check that the first type is kMsgDiscoverReply requires each Write
  // call to start the buffer over.
  WriteDiscoverReply(w, DiscoverReplyFor(world, clock, false));
  BufR r2(w.data, w.len);
  MsgDiscoverReply rep;
  ASSERT_TRUE(CheckHeader(r2, type));
  ASSERT_EQ(type, kMsgDiscoverReply);
  ASSERT_TRUE(ReadDiscoverReply(r2, rep));
  EXPECT_EQ(DiscoverClock(rep), 123.25);
  EXPECT_STREQ(rep.roomName, "Gece odası") << "control bytes do not reach the room list";
  // players counts both active slots, including the bot in slot 4; humans must agree with
  // CountHumans.
  EXPECT_EQ(rep.players, 2);
  EXPECT_EQ(rep.humans, world.CountHumans());
  EXPECT_EQ(rep.capacity, 32);
  EXPECT_EQ(rep.killLimit, 65535) << "saturated, not wrapped";
  EXPECT_EQ(rep.map, 5);
  EXPECT_EQ(rep.mode, 2);
  EXPECT_FALSE(rep.locked);

  world.players[4].team = 1;
  world.cfg.teamSize = 16;
  world.localId = 0;
  world.brSeed = 99;
  // Builds the accept for slot 4, which takes its team and the host's teamSize and brSeed.
  WriteAccept(w, AcceptFor(world, 4));
  BufR r3(w.data, w.len);
  MsgAccept acc;
  ASSERT_TRUE(CheckHeader(r3, type));
  ASSERT_TRUE(ReadAccept(r3, acc));
  EXPECT_EQ(acc.id, 4);
  EXPECT_EQ(acc.team, 1);
  EXPECT_EQ(acc.teamSize, 16) << "a host's 16 travels as 0 and is read back as 16";
  EXPECT_EQ(acc.brSeed, 99u);
  GameConfig cfg;
  // AcceptToConfig copies the mode, the team size and the already cleaned room name into the
  // client's config.
  AcceptToConfig(acc, cfg);
  EXPECT_EQ(cfg.mode, 2);
  EXPECT_EQ(cfg.teamSize, 16);
  EXPECT_STREQ(cfg.roomName, "Gece odası");
}

// ---- header and readers ---------------------------------------------------------------------

TEST(WireRead, CheckHeaderTable) {
  struct Case {
    const char* name;
    Bytes data;
    bool ok;
  } cases[] = {
      {"header alone", Hex("4B54524E 07 08"), true},
      {"five bytes with magic and version", Hex("4B54524E 07"), false},
      {"version 6", Hex("4B54524E 06 01 00000000"), false},
      {"wrong magic", Hex("4B54524D 07 01"), false},
      {"hole-punch probe", Bytes{'P', 'N', 'C', 'H'}, false},
      {"STUN request", Hex("0001 0000 2112A442 000102030405060708090A0B"), false},
      {"empty", Bytes{}, false},
  };
  // The short, empty, wrong-version and foreign datagrams must all be refused. Only the accepted
  // header has a type to compare.
  for (const Case& c : cases) {
    BufR r(c.data.data(), static_cast<int>(c.data.size()));
    uint8_t type = 0;
    EXPECT_EQ(CheckHeader(r, type), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(type, 8) << c.name;
    }
  }
}

TEST(WireRead, ReaderPastTheEnd) {
  const uint8_t b[3] = {1, 2, 3};
  BufR r(b, 3);
  // The bytes 01 02 read as 0x0201, little-endian.
  EXPECT_EQ(r.U16(), 0x0201);
  // Only one byte remains, so the whole U32 fails and returns 0. The failure sticks: the next U8
  // also returns 0, even though a byte is left.
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.U8(), 0);
  // A double with only six of its bytes left reads as 0 (found by fuzzing: it used to read
  // its first four bytes and then fail).
  const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  BufR cut(six, 6);
  EXPECT_EQ(cut.F64(), 0.0);
  EXPECT_FALSE(cut.ok);
  // A negative size is clamped to 0, so every read fails at once.
  BufR neg(b, -5);
  EXPECT_EQ(neg.size, 0);
  EXPECT_EQ(neg.U8(), 0);
  EXPECT_FALSE(neg.ok);
}

TEST(WireRead, WriterOverflowDropsTheMessage) {
  BufW w;
  w.Header(kMsgSnapshot);
  // Header plus filler leaves exactly one byte free: kHeaderSize + (kMaxDatagram - kHeaderSize -
  // 1) = kMaxDatagram - 1.
  Bytes filler(kMaxDatagram - kHeaderSize - 1, 0);
  w.Bytes(filler.data(), static_cast<int>(filler.size()));
  EXPECT_TRUE(w.ok);
  w.U16(7);  // one byte left, two needed
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.len, kMaxDatagram - 1) << "nothing partial is written";
  UdpSocket sock;
  ASSERT_TRUE(sock.Open(0, false));
  // SendMsg refuses a writer whose ok flag is down.
  EXPECT_FALSE(SendMsg(sock, MakeAddr(kLoopbackIp, 9), w)) << "an overflowed message is never sent";
}

TEST(WireRead, AcceptModeAndTeamSizeTable) {
  struct Case {
    uint8_t byte;
    int mode, teamSize;
  } cases[] = {{0x35, 3, 5}, {0x45, 3, 5}, {0xF0, 3, 16}, {0x10, 1, 16}, {0x0F, 0, 15}, {0x21, 2, 1}, {0x40, 3, 16}};
  for (const Case& c : cases) {
    BufW w;
    WriteAccept(w, MsgAccept());
    // Offset 8 is the packed mode and team-size byte: it comes after the 6-byte header, the id and
    // the team.
    w.data[8] = c.byte;
    BufR r(w.data, w.len);
    uint8_t type;
    MsgAccept m;
    ASSERT_TRUE(CheckHeader(r, type));
    ASSERT_TRUE(ReadAccept(r, m)) << int(c.byte);
    EXPECT_EQ(m.mode, c.mode) << int(c.byte);
    EXPECT_EQ(m.teamSize, c.teamSize) << int(c.byte);
  }
  BufW w;
  MsgAccept bad;
  // Ids run 0 to 31, so 32 is the first id the reader must refuse.
  bad.id = 32;
  WriteAccept(w, bad);
  BufR r(w.data, w.len);
  uint8_t type;
  MsgAccept m;
  ASSERT_TRUE(CheckHeader(r, type));
  EXPECT_FALSE(ReadAccept(r, m)) << "an id above 31 is refused";
}

TEST(WireRead, TextFieldsArriveCleanAndCut) {
  // A reject whose message fills all 24 bytes arrives as its first 23.
  BufW w;
  WriteReject(w, kRejectFull);
  // Offset 7 is the header plus the reason byte. Filling all 24 text bytes leaves no NUL, and the
  // reader keeps 23 so that its copy stays terminated.
  std::memset(w.data + 7, 'x', 24);
  BufR r(w.data, w.len);
  uint8_t type;
  MsgReject rej;
  ASSERT_TRUE(CheckHeader(r, type));
  ASSERT_TRUE(ReadReject(r, rej));
  EXPECT_EQ(std::string(rej.text), std::string(23, 'x'));

  // A connect name: 16 bytes without NUL, control bytes, trailing spaces.
  struct Case {
    const char raw[16];
    const char* want;
  } cases[] = {
      {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}, "ABCDEFGHIJKLMNO"},
      {{'\x1b', '[', '3', '1', 'm', 'R', 'e', 'd', '\n', 0}, "[31mRed"},
      {{' ', 'A', 'l', 'i', ' ', ' ', 0}, " Ali"},
      {{'\x7f', '\t', 0}, ""},
  };
  // Each raw name is written as it is and cleaned by ReadConnect. Sixteen bytes with no NUL keep
  // 15. The escape and the newline are dropped, while the printable "[31m" stays. Trailing spaces
  // go but a leading one stays. DEL with a tab leaves nothing.
  for (const Case& c : cases) {
    MsgConnect conn;
    std::memcpy(conn.name, c.raw, 16);
    WriteConnect(w, conn);
    BufR rc(w.data, w.len);
    MsgConnect got;
    ASSERT_TRUE(CheckHeader(rc, type));
    ASSERT_TRUE(ReadConnect(rc, got));
    EXPECT_STREQ(got.name, c.want);
  }
}

TEST(WireRead, InputWithoutFiniteAnglesIsIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float yaw, pitch;
    bool ok;
  } cases[] = {{0.5f, -0.2f, true}, {nan, 0, false}, {0, nan, false}, {inf, 0, false}, {0, -inf, false}, {1e30f, 0, true}};
  for (const Case& c : cases) {
    MsgInput in;
    in.cmd.yaw = c.yaw;
    in.cmd.pitch = c.pitch;
    in.cmd.forward = 3;  // beyond the axis range
    BufW w;
    WriteInput(w, in);
    BufR r(w.data, w.len);
    uint8_t type;
    MsgInput got;
    ASSERT_TRUE(CheckHeader(r, type));
    // A NaN or infinite yaw or pitch makes the whole input refused. 1e30 is huge but finite, so it
    // passes, and it comes back unchanged because angles travel as raw floats.
    EXPECT_EQ(ReadInput(r, got), c.ok) << c.yaw << " " << c.pitch;
    if (c.ok) {
      EXPECT_EQ(got.cmd.yaw, c.yaw);
      // forward 3 is clamped when quantised: it travels as 100 and reads back as 1.0.
      EXPECT_EQ(got.cmd.forward, 1.0f);
    }
  }
  // A forged axis byte of -128 still decodes inside -1..1.
  MsgInput in;
  BufW w;
  WriteInput(w, in);
  // Offset 8 is the forward axis byte, after the 6-byte header and the 2-byte seq. -128 lies below
  // -100, yet it decodes to -1.0.
  w.data[8] = 0x80;
  BufR r(w.data, w.len);
  uint8_t type;
  MsgInput got;
  ASSERT_TRUE(CheckHeader(r, type));
  ASSERT_TRUE(ReadInput(r, got));
  EXPECT_EQ(got.cmd.forward, -1.0f);
}

TEST(WireRead, ChatLines) {
  // 150 printable bytes are cut to 100 before sending.
  MsgChat out;
  out.text = std::string(150, 'a');
  BufW w;
  WriteChat(w, out);
  // The 150-byte text is cut to 100 bytes when written; kSizeChatBase covers the rest of the
  // message.
  EXPECT_EQ(w.len, kSizeChatBase + 100);

  struct Case {
    const char* name;
    Bytes text;  // the bytes after offset 10
    bool ok;
    std::string want;
  } cases[] = {
      {"120 text bytes from a foreign sender", Cat({Bytes(120, 'b'), Bytes{0}}), true, std::string(100, 'b')},
      {"no NUL", Bytes(20, 'c'), false, ""},
      {"empty line", Bytes{0}, true, ""},
      {"control bytes and trailing spaces", Cat({Hex("41 07 42 0D0A 43 2020"), Bytes{0}}), true, "ABC"},
      {"bytes after the NUL are ignored", Cat({Hex("48 69 00 58 58")}), true, "Hi"},
  };
  for (const Case& c : cases) {
    // After the header come seq 7 (07 00), sender 5 and teamOnly 1, so the text starts at offset
    // 10.
    Bytes msg = Cat({Header(13), Hex("0700 05 01"), c.text});
    BufR r(msg.data(), static_cast<int>(msg.size()));
    uint8_t type;
    MsgChat m;
    ASSERT_TRUE(CheckHeader(r, type));
    // A line with no NUL is refused. Otherwise the text is read up to the NUL, stripped of control
    // bytes and trailing spaces, and cut to 100 bytes however much was sent. So 41 07 42 0D 0A 43
    // 20 20 becomes "ABC".
    EXPECT_EQ(ReadChat(r, m), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(m.text, c.want) << c.name;
      EXPECT_EQ(m.seq, 7) << c.name;
      EXPECT_EQ(m.from, 5) << c.name;
      EXPECT_EQ(m.teamOnly, 1) << c.name;
    }
  }
}

// ---- quantisation, text, password -----------------------------------------------------------

TEST(WireQuant, Table) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float pi = 3.14159265358979f;
  struct PosCase {
    float v;
    int16_t q;
  } pos[] = {{0, 0}, {1, 50}, {-1, -50}, {0.03125f, 2}, {-0.03125f, -2}, {700, 32767}, {-700, -32767}, {nan, 0}, {inf, 32767}, {-inf, -32767}};
  // Positions use 50 steps per unit, rounded: 0.03125 gives 1.5625, which rounds to 2. Beyond
  // ±655.34 they clamp to ±32767, so -32768 never appears. NaN gives 0, and infinities clamp.
  for (const PosCase& c : pos) EXPECT_EQ(QuantPos(c.v), c.q) << c.v;
  EXPECT_FLOAT_EQ(DequantPos(50), 1.0f);
  EXPECT_FLOAT_EQ(DequantPos(-32767), -655.34f);

  struct YawCase {
    float a;
    uint16_t q;
  } yaw[] = {{0, 32768}, {pi / 2, 49151}, {-pi / 2, 16384}, {nan, 32768}, {inf, 32768}};
  // A full turn maps onto 65536 steps, with angle 0 at the midpoint 32768; the quarter turn pi/2
  // lands here on 49151. NaN and infinity fall back to the step of angle 0.
  for (const YawCase& c : yaw) EXPECT_EQ(QuantYaw(c.a), c.q) << c.a;
  // Angles a whole number of turns apart land on the same step (give or take the rounding
  // of the float turn itself), however many turns: the wrap is a remainder, not a loop.
  for (float a : {0.3f, -2.0f, 3.0f})
    for (float turns : {1.0f, -1.0f, 5.0f, -40.0f})
      EXPECT_NEAR(QuantYaw(a + turns * 2 * pi), QuantYaw(a), 2) << a << " " << turns;
  // A finite but huge angle still wraps into 0..65535.
  EXPECT_LT(QuantYaw(1e30f), 65536);
  // Inside -pi..pi the round trip stays within 1e-4.
  EXPECT_NEAR(DequantYaw(QuantYaw(1.234f)), 1.234f, 1e-4f);
  EXPECT_NEAR(DequantYaw(QuantYaw(-3.0f)), -3.0f, 1e-4f);

  struct SmallCase {
    float v;
    int want;
  } pitch[] = {{0, 0}, {1.6f, 127}, {2, 127}, {-2, -127}, {0.8f, 64}, {nan, 0}};
  // Pitch uses 127 steps for 1.6. So 0.8 gives 63.5, which rounds to 64, and anything beyond ±1.6
  // clamps to ±127.
  for (const SmallCase& c : pitch) EXPECT_EQ(QuantPitch(c.v), c.want) << c.v;
  EXPECT_FLOAT_EQ(DequantPitch(127), 1.6f);
  SmallCase axis[] = {{0.25f, 25}, {1.5f, 100}, {-1.5f, -100}, {-0.125f, -13}, {nan, 0}};
  // Axes use 100 steps per unit, clamped to ±100. -0.125 gives -12.5, which rounds away from zero
  // to -13.
  for (const SmallCase& c : axis) EXPECT_EQ(QuantAxis(c.v), c.want) << c.v;
  // The decoder clamps as well: -128 and 127 both lie outside ±100 and decode to -1.0 and 1.0.
  EXPECT_EQ(DequantAxis(-128), -1.0f);
  EXPECT_EQ(DequantAxis(127), 1.0f);
  SmallCase frac[] = {{0.5f, 128}, {2, 255}, {-1, 0}, {nan, 0}};
  // Fractions use 255 steps, so 0.5 gives 127.5, which rounds to 128. Values outside 0..1 clamp to
  // 0 or 255.
  for (const SmallCase& c : frac) EXPECT_EQ(QuantFrac(c.v), c.want) << c.v;
  EXPECT_EQ(SatByte(-5), 0);
  EXPECT_EQ(SatByte(300), 255);
  EXPECT_EQ(SatByte(7), 7);
}

TEST(WireText, CleanTextTable) {
  struct Case {
    std::string in;
    size_t limit;
    std::string want;
  } cases[] = {
      {"merhaba", 100, "merhaba"},
      {"  iki  ", 100, "  iki"},
      {"a\tb\nc\x7f" "d", 100, "abcd"},
      {"abcdefgh", 4, "abcd"},
      {"ab  cd", 4, "ab"},
      {"\x01\x02xyz", 2, "xy"},
      {"şş", 3, "ş\xC5"},  // the cut is by bytes
      {"", 16, ""},
  };
  // Control bytes are dropped before the byte limit applies, so "\x01\x02xyz" with limit 2 keeps
  // "xy". Trailing spaces are trimmed after the cut: "ab  cd" is cut to "ab  " and ends as "ab".
  // Leading spaces stay, and the cut can split a UTF-8 letter.
  for (const Case& c : cases) EXPECT_EQ(CleanText(c.in, c.limit), c.want) << c.in;
}

TEST(WireText, PasswordHash) {
  // An empty password hashes to 0, and each non-empty one tried below hashes to something else.
  EXPECT_EQ(PasswordHash(""), 0u);
  // What peers compare: pinned, so that a change of salt or order cannot slip in unnoticed.
  EXPECT_EQ(PasswordHash("kale"), 0x4BB1164Au);
  EXPECT_NE(PasswordHash("kale"), PasswordHash("Kale"));
  // Host and client clean the same way before hashing, so stray bytes do not lock anyone out.
  EXPECT_EQ(PasswordHash(CleanText("kale  \n", kPasswordMax)), PasswordHash(CleanText("kale", kPasswordMax)));
  // Twenty 'p's cleaned with kPasswordMax hash like sixteen, so the cut happens before hashing.
  EXPECT_EQ(PasswordHash(CleanText(std::string(20, 'p'), kPasswordMax)), PasswordHash(std::string(16, 'p')));
  for (const char* p : {"a", "1234", " ", "şifre"}) EXPECT_NE(PasswordHash(p), 0u) << p;
}

}  // namespace
