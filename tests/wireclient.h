// A headless client that speaks the session's wire format over a real UDP socket: it joins
// a room, sends inputs and chat, leaves, and records everything the host sends back, read
// with the same readers the game uses. The host tests drive rooms with it (in-process and
// the dedicated host as a separate program); the host benchmark measures with it.
//
// It keeps no World: it checks what arrives rather than replaying the match.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/netsock.h"
#include "net/state.h"
#include "net/wire.h"

class WireClient {
 public:
  // Opens the client's socket on a system-chosen port; with `impair`, through the lossy line.
  bool Open(const Addr& host, const NetImpair* impair = nullptr) {
    server = host;
    if (!sock.Open(0, false)) return false;
    if (impair) sock.SetImpair(*impair, *impair);
    return true;
  }

  void SendConnect(const char* name, const std::string& password = "", uint8_t level = 7) {
    MsgConnect m;
    std::strncpy(m.name, name, sizeof m.name - 1);
    m.passHash = PasswordHash(CleanText(password, kPasswordMax));
    m.level = level;
    BufW w;
    WriteConnect(w, m);
    Send(w);
  }

  // Asks every 0.3 s, as the game does, until an accept or a reject arrives or ms pass.
  bool Join(const char* name, const std::string& password = "", int ms = 3000) {
    const double end = Wall() + ms / 1000.0;
    double lastAsk = -1;
    while (Wall() < end && !accepted && !rejected) {
      if (Wall() - lastAsk >= 0.3) {
        lastAsk = Wall();
        SendConnect(name, password);
      }
      Pump();
      Sleep(1);
    }
    return accepted;
  }

  // One input; it carries the host time of the newest snapshot (when `echo` is on) so the
  // host measures the round trip and trusts this address.
  void SendInput(InputCmd cmd) {
    MsgInput m;
    cmd.seq = ++seq;
    m.cmd = cmd;
    if (haveSnap && echo) {
      m.hostTimeMs = snapTime;
      const double held = (Wall() - snapRecv) * 1000;
      m.heldMs = static_cast<uint16_t>(held < 0 ? 0 : held > 65000 ? 65000 : held + 0.5);
    }
    BufW w;
    WriteInput(w, m);
    Send(w);
  }

  void SendChat(const std::string& text, bool teamOnly = false) {
    MsgChat m;
    m.teamOnly = teamOnly ? 1 : 0;
    m.text = text;
    BufW w;
    WriteChat(w, m);
    Send(w);
    Send(w);
  }

  void SendLeave() {
    BufW w;
    WriteBare(w, kMsgLeave);
    for (int i = 0; i < 3; i++) Send(w);
  }

  // Reads everything pending from the host. Returns the number of datagrams.
  int Pump() {
    int got = 0;
    uint8_t buf[2048];
    for (;;) {
      Addr from;
      const int n = sock.Recv(from, buf, sizeof buf);
      if (n == -1) break;
      if (n < 0 || !SameEndpoint(from, server)) continue;
      got++;
      bytesIn += static_cast<uint64_t>(n);
      datagramsIn++;
      Handle(buf, n);
    }
    return got;
  }

  // Pumps until pred holds or ms of wall time pass.
  bool WaitFor(const std::function<bool()>& pred, int ms) {
    const double end = Wall() + ms / 1000.0;
    do {
      Pump();
      if (pred()) return true;
      Sleep(1);
    } while (Wall() < end);
    Pump();
    return pred();
  }

  // The chat lines received with this text (repeats included).
  int ChatCount(const std::string& text) const {
    int n = 0;
    for (const MsgChat& c : chats) n += c.text == text ? 1 : 0;
    return n;
  }

  const SnapPlayer* SnapOf(int pid) const {
    for (int i = 0; i < snap.playerCount; i++)
      if (snap.players[i].id == pid) return &snap.players[i];
    return nullptr;
  }

  static double Wall() {
    using C = std::chrono::steady_clock;
    static const C::time_point t0 = C::now();
    return std::chrono::duration<double>(C::now() - t0).count();
  }
  static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  UdpSocket sock;
  Addr server;
  bool echo = true;
  uint16_t seq = 0;

  bool accepted = false;
  MsgAccept accept;
  int acceptCount = 0;
  bool rejected = false;
  MsgReject reject;
  int closedCount = 0;  // host-closed messages
  int kickCount = 0;
  MsgKick kick;

  int snapshots = 0, worlds = 0, items = 0, rosters = 0, chatMsgs = 0;
  int unreadable = 0;  // state messages a reader refused: must stay 0 with a sound host
  bool haveSnap = false;
  uint32_t snapTime = 0;
  double snapRecv = 0;
  MsgSnapshot snap;
  std::vector<uint32_t> snapTimes;  // of every snapshot applied
  MsgWorldState worldState;
  MsgItems itemsMsg;
  MsgRoster roster;
  std::vector<MsgChat> chats;
  uint64_t bytesIn = 0, datagramsIn = 0;

 private:
  void Send(const BufW& w) { SendMsg(sock, server, w); }

  void Handle(const uint8_t* data, int n) {
    BufR r(data, n);
    uint8_t type = 0;
    if (!CheckHeader(r, type)) return;
    switch (type) {
      case kMsgAccept:
        if (ReadAccept(r, accept)) {
          accepted = true;
          acceptCount++;
        }
        break;
      case kMsgReject:
        if (ReadReject(r, reject)) rejected = true;
        break;
      case kMsgSnapshot: {
        MsgSnapshot s;
        if (!ReadSnapshot(r, s)) {
          unreadable++;
          break;
        }
        snapshots++;
        if (haveSnap && !HostTimeNewer(s.hostTimeMs, snapTime)) break;
        snap = s;
        haveSnap = true;
        snapTime = s.hostTimeMs;
        snapRecv = Wall();
        snapTimes.push_back(s.hostTimeMs);
        break;
      }
      case kMsgWorld:
        if (ReadWorldState(r, worldState))
          worlds++;
        else
          unreadable++;
        break;
      case kMsgItems:
        if (ReadItems(r, itemsMsg))
          items++;
        else
          unreadable++;
        break;
      case kMsgRoster:
        if (ReadRoster(r, roster))
          rosters++;
        else
          unreadable++;
        break;
      case kMsgChat: {
        MsgChat c;
        if (ReadChat(r, c)) {
          chats.push_back(c);
          chatMsgs++;
        }
        break;
      }
      case kMsgHostClosed: closedCount++; break;
      case kMsgKick:
        if (ReadKick(r, kick)) kickCount++;
        break;
      default: break;
    }
  }
};
