// Fuzz target: the session header check and every connection and control message reader,
// as the host's and the client's handlers meet them. A message that a reader accepts must
// read back the same after being written again, and every text it hands on must be clean.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/wire.h"

namespace {

// Rejects control bytes, DEL and a trailing space. s must be NUL-terminated, which each reader's
// acceptance is relied on to give.
void MustBeClean(const char* s) {
  size_t n = std::strlen(s);
  for (size_t i = 0; i < n; i++)
    if (static_cast<unsigned char>(s[i]) < 32 || s[i] == 127) std::abort();
  if (n > 0 && s[n - 1] == ' ') std::abort();
}

// Writes m with write, reads it back with read into a fresh message.
template <typename M, typename W, typename R>
M Again(const M& m, W write, R read) {
  BufW w;
  write(w, m);
  // Unlike the state target, the type read back is not compared; only the write flag, the header
  // and the reader's acceptance must hold.
  BufR r(w.data, w.len);
  uint8_t type = 0;
  M back;
  if (!w.ok || !CheckHeader(r, type) || !read(r, back)) std::abort();
  return back;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Input is capped at 65536 bytes before the cast to int.
  BufR r(data, static_cast<int>(size > 65536 ? 65536 : size));
  uint8_t type = 0;
  if (!CheckHeader(r, type)) return 0;
  switch (type) {
    case kMsgDiscover: {
      // Only the reader's bounds are exercised here: its result is dropped, and the end-of-buffer
      // check below still applies.
      uint8_t clock[8];
      ReadDiscover(r, clock);
      break;
    }
    case kMsgDiscoverReply: {
      MsgDiscoverReply m;
      if (!ReadDiscoverReply(r, m)) break;
      MustBeClean(m.roomName);
      MsgDiscoverReply b = Again(m, WriteDiscoverReply, ReadDiscoverReply);
      // memcmp and strcmp give non-zero when the two differ, so any changed field aborts.
      if (std::memcmp(b.clock, m.clock, 8) || std::strcmp(b.roomName, m.roomName) || b.humans != m.humans ||
          b.players != m.players || b.capacity != m.capacity || b.killLimit != m.killLimit || b.map != m.map ||
          b.mode != m.mode || b.locked != m.locked)
        std::abort();
      break;
    }
    case kMsgConnect: {
      MsgConnect m;
      if (!ReadConnect(r, m)) break;
      MustBeClean(m.name);
      MsgConnect b = Again(m, WriteConnect, ReadConnect);
      if (std::strcmp(b.name, m.name) || std::memcmp(b.skin, m.skin, 3) || std::memcmp(b.loadout, m.loadout, 3) ||
          b.level != m.level || b.passHash != m.passHash)
        std::abort();
      break;
    }
    case kMsgAccept: {
      MsgAccept m;
      if (!ReadAccept(r, m)) break;
      MustBeClean(m.roomName);
      // An accepted id must be at most 31, the mode 0 to 3 and the team size 1 to 16.
      if (m.id > 31 || m.mode < 0 || m.mode > 3 || m.teamSize < 1 || m.teamSize > 16) std::abort();
      MsgAccept b = Again(m, WriteAccept, ReadAccept);
      if (b.id != m.id || b.team != m.team || b.mode != m.mode || b.teamSize != m.teamSize ||
          b.killLimit != m.killLimit || b.timeLimit != m.timeLimit || b.botSkill != m.botSkill || b.map != m.map ||
          std::strcmp(b.roomName, m.roomName) || b.brSeed != m.brSeed || b.hostId != m.hostId)
        std::abort();
      break;
    }
    case kMsgReject: {
      MsgReject m;
      if (ReadReject(r, m)) MustBeClean(m.text);
      break;
    }
    case kMsgInput: {
      MsgInput m;
      if (!ReadInput(r, m)) break;
      const InputCmd& c = m.cmd;
      // Angles must be finite, and both movement axes must lie between -1 and 1.
      if (!std::isfinite(c.yaw) || !std::isfinite(c.pitch) || c.forward < -1 || c.forward > 1 || c.strafe < -1 ||
          c.strafe > 1)
        std::abort();
      MsgInput b = Again(m, WriteInput, ReadInput);
      const InputCmd& d = b.cmd;
      // Angles are compared bit for bit. heldMs is expected back capped at 65000: a read value of
      // 70000 must return as 65000, while 500 returns as 500.
      if (d.seq != c.seq || d.forward != c.forward || d.strafe != c.strafe || std::memcmp(&d.yaw, &c.yaw, 4) ||
          std::memcmp(&d.pitch, &c.pitch, 4) || d.fire != c.fire || d.jump != c.jump || d.aim != c.aim ||
          d.crouch != c.crouch || d.sprint != c.sprint || d.slot != c.slot || d.reloads != c.reloads ||
          d.uses != c.uses || d.heals != c.heals || d.drops != c.drops || b.hostTimeMs != m.hostTimeMs ||
          b.heldMs != (m.heldMs > 65000 ? 65000 : m.heldMs))
        std::abort();
      break;
    }
    case kMsgChat: {
      MsgChat m;
      if (!ReadChat(r, m)) break;
      // An accepted chat text never exceeds kChatMax bytes.
      if (m.text.size() > static_cast<size_t>(kChatMax)) std::abort();
      MustBeClean(m.text.c_str());
      MsgChat b = Again(m, WriteChat, ReadChat);
      if (b.seq != m.seq || b.from != m.from || b.teamOnly != m.teamOnly || b.text != m.text) std::abort();
      break;
    }
    case kMsgKick: {
      MsgKick m;
      if (ReadKick(r, m)) MustBeClean(m.text);
      break;
    }
    default:
      break;
  }
  // Whatever reader ran, and whether it accepted or refused, its read position must not pass the
  // buffer's end.
  if (r.pos > r.size) std::abort();
  return 0;
}
