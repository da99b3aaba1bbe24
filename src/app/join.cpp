// Kestrune joining a room from the lobbies (see join.h).
#include "app/join.h"

#include <algorithm>
#include <cstring>

#include "online/cloud.h"
#include "profile/profile.h"
#include "sim/types.h"

namespace {

JoinPrompt g_prompt;
JoinNet g_net;

void WipePassword() {
  // volatile: the wipe is not optimised away although the buffer is not read afterwards.
  volatile char* p = g_prompt.password;
  for (size_t i = 0; i < sizeof g_prompt.password; i++) p[i] = 0;
}

void OpenPrompt(int source, int index) {
  WipePassword();
  g_prompt.open = true;
  g_prompt.source = source;
  g_prompt.index = index;
  g_prompt.addr = Addr{};
  g_prompt.room = OnlineRoom{};
  g_prompt.focus = true;
  g_prompt.fresh = true;
}

// Before a join from the menus: the chat of an earlier room is not shown in the next.
void FreshSession(App& a) {
  a.session.chat.clear();
  a.session.chatCount = 0;
}

}  // namespace

JoinWho JoinWhoOf(const App& a) {
  JoinWho w;
  w.name = g_cloud.loggedIn && !g_cloud.user.empty() ? g_cloud.user : a.settings.name;
  const Profile& p = a.store.prof;
  std::memcpy(w.skins, p.equippedSkin, 3);
  std::memcpy(w.loadout, p.equippedGun, 3);
  w.level = LevelFromXp(p.xp);
  return w;
}

JoinPrompt& Prompt() { return g_prompt; }

void JoinSetNet(const JoinNet& net) { g_net = net; }

void OpenPromptLan(int index, const Addr& addr) {
  OpenPrompt(0, index);
  g_prompt.addr = addr;
}

void OpenPromptOnline(int index, const OnlineRoom& room) {
  OpenPrompt(1, index);
  g_prompt.room = room;
}

void OpenPromptAddr(const Addr& addr) {
  OpenPrompt(2, -1);
  g_prompt.addr = addr;
}

void ClosePrompt() {
  WipePassword();
  g_prompt.open = false;
  g_prompt.focus = false;
}

bool JoinAddr(NetSession& s, const JoinWho& who, const Addr& a, const std::string& password) {
  return s.Connect(a, who.name.c_str(), who.skins, who.level, kDirectTimeout, who.loadout, password);
}

bool JoinOnlineOpts(NetSession& s, const JoinWho& who, OnlineRoom r, const std::string& password,
                    const JoinNet& net, std::string& message) {
  message.clear();
  const auto clock = [&net] { return net.clock ? net.clock() : NowSeconds(); };
  const double start = clock();
  // 1. Our own public address, learnt on the socket the join will use.
  Addr me;
  const bool haveMe = net.publicAddr ? net.publicAddr(s, me) : s.ClientPublicAddr(me);
  // 2. The candidates; a relay listed by name is looked up now, within the join's time.
  ConnectOpts o;
  o.addrs = RoomJoinAddrs(r);
  const bool relay = r.rid != 0 && (net.resolveRelay ? net.resolveRelay(r, kRelayResolveMs)
                                                     : ResolveRoomRelay(r, kRelayResolveMs));
  if (relay && r.relay.ip != 0) {
    o.relay = r.relay;
    o.relayRoom = static_cast<uint32_t>(r.rid);
  }
  o.scanPorts = true;
  o.password = password;
  // 3. The host opens its NAT towards us when the backend passes our address on.
  if (haveMe && me.ip != 0 && r.pub.ip != 0) {
    if (net.sendPunch) net.sendPunch(r.id, me);
    else g_cloud.SendPunch(r.id, me);
  } else if (o.relay.ip == 0) {
    message = kRoomMsgNoStunJoin;
    return false;
  }
  // 4. Every path at once (the session staggers the scan and the relay).
  const double left = std::max(1.0, kOnlineJoinTimeout - (clock() - start));
  if (!s.Connect(o, who.name.c_str(), who.skins, who.level, left, who.loadout)) {
    message = s.status;
    return false;
  }
  return true;
}

bool JoinAddr(App& a, const Addr& addr, const std::string& password) {
  FreshSession(a);
  if (JoinAddr(a.session, JoinWhoOf(a), addr, password)) {
    TraceLog(LOG_INFO, "Kestrune: baglaniliyor %s:%d", IpToString(addr.ip).c_str(), addr.port);
    return true;
  }
  ShowToast(a, a.session.status, 4);
  return false;
}

bool JoinOnlineOpts(App& a, const OnlineRoom& r, const std::string& password) {
  FreshSession(a);
  std::string message;
  if (JoinOnlineOpts(a.session, JoinWhoOf(a), r, password, g_net, message)) {
    TraceLog(LOG_INFO, "Kestrune: online odaya baglaniliyor (%s)", r.id.c_str());
    return true;
  }
  TraceLog(LOG_WARNING, "Kestrune: online oda: %s", message.c_str());
  ShowToast(a, message, 4);
  return false;
}

void RequestJoinLan(App& a, int index) {
  const std::vector<LanRoom>& rooms = a.session.lanRooms;
  if (index < 0 || index >= static_cast<int>(rooms.size())) return;
  const LanRoom& room = rooms[static_cast<size_t>(index)];
  if (room.locked) OpenPromptLan(index, room.addr);
  else JoinAddr(a, room.addr, "");
}

void RequestJoinOnline(App& a, int index) {
  const std::vector<OnlineRoom>& rooms = g_cloud.rooms;
  if (index < 0 || index >= static_cast<int>(rooms.size())) return;
  const OnlineRoom& room = rooms[static_cast<size_t>(index)];
  if (room.locked) OpenPromptOnline(index, room);
  else JoinOnlineOpts(a, room, "");
}

void PromptJoin(App& a) {
  if (!g_prompt.open) return;
  const std::string password(g_prompt.password, strnlen(g_prompt.password, sizeof g_prompt.password));
  const int source = g_prompt.source;
  const Addr addr = g_prompt.addr;
  OnlineRoom room = g_prompt.room;
  ClosePrompt();
  if (source == 1) {
    for (const OnlineRoom& now : g_cloud.rooms)
      if (!room.id.empty() && now.id == room.id) room = now;
    JoinOnlineOpts(a, room, password);
  } else if (source == 0 || !password.empty()) {
    JoinAddr(a, addr, password);
  }
}
