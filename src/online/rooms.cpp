// Kestrune online rooms: the room calls of Cloud, their bodies and answers, the relay id,
// and publishing a hosted room.
#include "online/rooms.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "net/nat.h"
#include "net/session.h"
#include "net/wire.h"
#include "online/cloud.h"

const char* const kRoomMsgSessionOver = "Oturum süresi doldu, tekrar giriş yap";
const char* const kRoomMsgNoStunHost = "İnternet adresi öğrenilemedi (STUN). Ayarlar'dan bir rol sunucusu gir";
const char* const kRoomMsgNoStunJoin = "İnternet adresi öğrenilemedi (STUN). Ağın UDP'yi engelliyor olabilir";
const char* const kRoomMsgPublished = "Oda internette yayında";
const char* const kRoomMsgPublishedRelay = "Oda rol sunucusu üzerinden yayında";

namespace {

// Map and mode ids at or past these counts make RoomFromJson drop the room.
constexpr int kMapIds = 9;  // maps 0..8
constexpr int kModes = 4;   // modes 0..3

bool Is2xx(int status) { return status >= 200 && status <= 299; }
bool Is4xx(int status) { return status >= 400 && status <= 499; }

// A value that is not a string reads as a reference to a static empty string. Callers can keep the
// reference without a copy, and a missing field never fails.
const std::string& StrOf(const Json& j) {
  static const std::string kEmpty;
  return j.IsString() ? j.str : kEmpty;
}

bool DottedIp(const Json& j, uint32_t& ip) { return j.IsString() && ParseIPv4(j.str.c_str(), ip); }

// The body of calls that need only the session token: for the token abc it is {"p_token":"abc"},
// with JsonEscape adding the quotes.
std::string TokenBody(const std::string& t) { return "{\"p_token\":" + JsonEscape(t) + "}"; }

// This process's relay id. 0 means RoomRelayId has not made one yet, which works because
// RelayIdStep never returns 0.
uint32_t g_relayId = 0;

// The relay as the list shows it to players: the setting's host (or, when the backend would
// not take that name, the address it resolved to) and always the port, since players read a
// relay without a port as none.
std::string PublishedRelayText(const std::string& setting, const Addr& relay) {
  // Only the part before the last colon is kept. Without a colon, rfind gives npos and the whole
  // setting is taken as the host.
  const size_t colon = setting.rfind(':');
  std::string host = setting.substr(0, colon);
  // Only spaces are trimmed, so " myrelay :5000" gives "myrelay". A setting of spaces alone leaves
  // an empty host, which RelayTextSyntax rejects in favour of the dotted address.
  const size_t a = host.find_first_not_of(' ');
  const size_t b = host.find_last_not_of(' ');
  host = a == std::string::npos ? std::string() : host.substr(a, b - a + 1);
  // The port is the one ParseHostPort settled on, so a setting without a port still publishes one:
  // "myrelay" becomes "myrelay:" followed by kRelayPort.
  std::string text = host + ":" + std::to_string(relay.port);
  std::string h;
  uint16_t p = 0;
  // A host with other bytes (an underscore, say), or a text longer than kRoomRelayTextMax bytes,
  // fails the check. The resolved dotted address with the port goes out instead.
  if (!RelayTextSyntax(text, h, p)) text = IpToString(relay.ip) + ":" + std::to_string(relay.port);
  return text;
}

}  // namespace

// --- The list ---------------------------------------------------------------------------------

bool RelayTextSyntax(const std::string& text, std::string& host, uint16_t& port) {
  // The length limit covers the whole text, port included.
  if (text.empty() || text.size() > static_cast<size_t>(kRoomRelayTextMax)) return false;
  // The first colon splits the text. Any later colon lands among the digits and fails them, so
  // "a:1:2" is refused.
  const size_t colon = text.find(':');
  host = text.substr(0, colon);
  port = 0;
  if (host.empty()) return false;
  for (char ch : host) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                    ch == '-';
    if (!ok) return false;
  }
  // A bare host is accepted with port 0 ("myrelay"), and callers that need a port test for 0.
  if (colon == std::string::npos) return true;
  const std::string digits = text.substr(colon + 1);
  // At most five digits keep v at or below 99999, so it cannot overflow before the range check.
  // Both "relay:0" and "relay:65536" fail there.
  if (digits.empty() || digits.size() > 5) return false;
  long v = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  if (v < 1 || v > 65535) return false;
  port = static_cast<uint16_t>(v);
  return true;
}

bool RoomFromJson(const Json& e, OnlineRoom& out) {
  // Reset first so no field from an earlier room survives. When the map or mode check fails, out
  // still holds the map and mode read so far.
  out = OnlineRoom();
  uint32_t ip = 0;
  if (!DottedIp(e["ip"], ip)) return false;
  out.map = JsonInt<int>(e["map"]);
  out.mode = JsonInt<int>(e["mode"]);
  // The screens index their map and mode tables with these.
  if (out.map < 0 || out.map >= kMapIds || out.mode < 0 || out.mode >= kModes) return false;
  out.id = StrOf(e["id"]);
  // The limit passed is kRoomNameMax * 4 = 128, which leaves room for 32 characters even at four
  // UTF-8 bytes each.
  out.name = CleanText(StrOf(e["name"]), kRoomNameMax * 4);
  out.host = CleanText(StrOf(e["host"]), 64);
  out.humans = JsonInt<int>(e["humans"]);
  out.max = JsonInt<int>(e["max"]);
  out.killLimit = JsonInt<int>(e["kill_limit"]);
  out.rid = JsonInt<int>(e["rid"]);
  // Only a JSON true locks the room; a missing field, a string or a number leaves it open.
  out.locked = e["locked"].IsBool() && e["locked"].b;
  const uint16_t port = static_cast<uint16_t>(JsonInt<int>(e["port"]));
  // 0.0.0.0 is how a room without a public address is published.
  if (ip != 0 && port != 0) out.pub = MakeAddr(ip, port);
  uint32_t lanIp = 0;
  if (DottedIp(e["lan"], lanIp) && lanIp != 0 && port != 0) out.lan = MakeAddr(lanIp, port);
  const std::string& relayText = StrOf(e["relay"]);
  std::string host;
  uint16_t relayPort = 0;
  // A relay without a port, or without a room id, is no relay at all. A name is resolved
  // only when somebody joins, never while the list is read.
  if (out.rid != 0 && RelayTextSyntax(relayText, host, relayPort) && relayPort != 0) {
    out.relayHost = host;
    out.relayPort = relayPort;
    uint32_t relayIp = 0;
    if (ParseIPv4(host.c_str(), relayIp) && relayIp != 0) out.relay = MakeAddr(relayIp, relayPort);
  }
  return true;
}

bool ResolveRoomRelay(OnlineRoom& r, int timeoutMs) {
  // An address already set, from the list or from an earlier call, is kept without a lookup.
  if (r.relay.ip != 0) return true;
  if (r.relayHost.empty() || r.relayPort == 0 || r.rid == 0) return false;
  uint32_t ip = 0;
  if (!ResolveHost(r.relayHost.c_str(), ip, timeoutMs) || ip == 0) return false;
  r.relay = MakeAddr(ip, r.relayPort);
  return true;
}

std::vector<Addr> RoomJoinAddrs(const OnlineRoom& r) {
  std::vector<Addr> out;
  // For lan A:5000 the order is A:5000, then A:27015, then pub if set. For a relay-only room with
  // no LAN address the result is empty.
  if (r.lan.ip != 0) {
    out.push_back(r.lan);
    if (r.lan.port != kRoomGamePort) out.push_back(MakeAddr(r.lan.ip, kRoomGamePort));
  }
  if (r.pub.ip != 0) out.push_back(r.pub);
  return out;
}

void Cloud::RefreshRooms() {
  // roomsBusy stays set until RoomsDone runs, so refreshes sent while one is out do nothing.
  // roomsTime is stamped at the request, not at the answer.
  if (!loggedIn || roomsBusy) return;
  roomsBusy = true;
  roomsTime = NowSeconds();
  Call("tlm_rooms_list", TokenBody(token), [this](const HttpResult& r, const Json& j) { RoomsDone(r, j); });
}

void Cloud::RoomsDone(const HttpResult& r, const Json& j) {
  // Cleared before the signed-out check, so a later sign-in can refresh again.
  roomsBusy = false;
  // Signed out meanwhile: the answer belongs to nobody.
  if (!loggedIn) return;
  if (!Is2xx(r.status)) {
    // Status 0 is taken as no answer from the server at all. Any other non-2xx status is shown
    // with its number, for example "(503)".
    if (r.status != 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Sunucu hatası (%d)", r.status);
      roomsMsg = buf;
    } else {
      roomsMsg = kCloudMsgNoServer;
    }
    return;
  }
  // A 2xx answer whose ok is anything but true is read as an expired session. In that case, and on
  // HTTP errors, the previous list stays.
  if (!(j["ok"].IsBool() && j["ok"].b)) {
    roomsMsg = kRoomMsgSessionOver;
    return;
  }
  roomsMsg.clear();
  // A missing or non-array "rooms" yields the shared null, whose arr is empty, so the list ends
  // empty. Entries that RoomFromJson refuses are dropped without a message.
  rooms.clear();
  for (const Json& e : j["rooms"].arr) {
    OnlineRoom room;
    if (RoomFromJson(e, room)) rooms.push_back(std::move(room));
  }
}

// --- Publishing ------------------------------------------------------------------------------

std::string RoomPublishBody(const std::string& token, const std::string& name, int map, int humans, int max,
                            int killLimit, const Addr& pub, int mode, bool locked, uint32_t lanIp,
                            const std::string& relayText, uint32_t relayId) {
  // mid holds only numbers and a dotted address, so 256 bytes is ample. The token and name go
  // through JsonEscape outside it and are not limited by its size.
  char mid[256];
  std::snprintf(mid, sizeof mid, ",\"p_map\":%d,\"p_humans\":%d,\"p_max\":%d,\"p_kill_limit\":%d,\"p_ip\":\"%s\",\"p_port\":%d",
                map, humans, max, killLimit, IpToString(pub.ip).c_str(), static_cast<int>(pub.port));
  std::string body = "{\"p_token\":" + JsonEscape(token) + ",\"p_name\":" + JsonEscape(name) + mid;
  body += ",\"p_mode\":" + std::to_string(mode);
  body += locked ? ",\"p_locked\":true" : ",\"p_locked\":false";
  if (lanIp != 0) body += ",\"p_lan\":\"" + IpToString(lanIp) + "\"";
  // p_relay and p_rid go out together or not at all; a room without a relay sends neither.
  if (!relayText.empty()) {
    body += ",\"p_relay\":" + JsonEscape(relayText);
    body += ",\"p_rid\":" + std::to_string(relayId);
  }
  body += "}";
  return body;
}

std::string RoomPunchBody(const std::string& token, const std::string& roomId, const Addr& me) {
  return "{\"p_token\":" + JsonEscape(token) + ",\"p_room\":" + JsonEscape(roomId) + ",\"p_ip\":\"" +
         IpToString(me.ip) + "\",\"p_port\":" + std::to_string(me.port) + "}";
}

void Cloud::RoomPublish(const std::string& name, int map, int humans, int max, int killLimit, const Addr& pub,
                        int mode, bool locked, uint32_t lanIp, const std::string& relayText, uint32_t relayId) {
  if (!loggedIn) return;
  const std::string body =
      RoomPublishBody(token, name, map, humans, max, killLimit, pub, mode, locked, lanIp, relayText, relayId);
  // published is set before any answer, so RoomPoll starts polling even if the publish fails.
  // Setting lastPoll makes the first poll wait a full kRoomPollInterval.
  published = true;
  lastPoll = NowSeconds();
  if (publishRetried) {
    Call("tlm_room_publish", body, CloudDone());
    return;
  }
  // The first refusal is taken for a passing one (a session the backend was still making,
  // say) and the same room is offered once more; after that, publishes go out unchecked.
  Call("tlm_room_publish", body, [this, body](const HttpResult& r, const Json&) {
    if (!Is4xx(r.status) || publishRetried) return;
    publishRetried = true;
    Call("tlm_room_publish", body, CloudDone());
  });
}

void Cloud::RoomPoll(int humans, double now) {
  // lastPoll is stamped when a poll is sent. With kRoomPollInterval 0.8, a poll sent at now 10.0
  // allows the next one at 10.8 at the earliest, and pollBusy holds it back longer while the
  // answer is still out.
  if (!published || pollBusy || now - lastPoll < kRoomPollInterval) return;
  pollBusy = true;
  lastPoll = now;
  Call("tlm_room_poll", "{\"p_token\":" + JsonEscape(token) + ",\"p_humans\":" + std::to_string(humans) + "}",
       [this](const HttpResult&, const Json& j) { PollDone(j); });
}

void Cloud::PollDone(const Json& j) {
  pollBusy = false;
  // A poll answer that arrives after RoomClose adds no punches.
  if (!published) return;
  int taken = 0;
  for (const Json& e : j["punch"].arr) {
    // The HTTP status is not checked; an answer without a "punch" array yields the shared null and
    // adds nothing. At most kPunchesPerPoll valid entries are taken. punches keeps growing until
    // RoomHostFrame clears it.
    if (taken >= kPunchesPerPoll) break;
    uint32_t ip = 0;
    const int port = JsonInt<int>(e["port"]);
    // port is range-checked as an int before narrowing, so 70000 or -1 is skipped rather than
    // wrapped. Malformed entries do not count toward the limit.
    if (!DottedIp(e["ip"], ip) || ip == 0 || port < 1 || port > 65535) continue;
    punches.push_back(MakeAddr(ip, static_cast<uint16_t>(port)));
    taken++;
  }
}

void Cloud::RoomClose() {
  if (!published) return;
  published = false;
  // Pending punches belong to the withdrawn room.
  punches.clear();
  // The close call goes straight through post, or through HttpPostJson when none is set, and waits
  // up to kRoomCloseTimeoutMs instead of going through Call. loggedIn is not checked.
  const CloudPost fn = post ? post : CloudPost([](const std::string& url, const std::string& key,
                                                  const std::string& body, int ms) {
    return HttpPostJson(url, key, body, ms);
  });
  fn(baseUrl + "/rest/v1/rpc/tlm_room_close", apiKey, TokenBody(token), kRoomCloseTimeoutMs);
}

void Cloud::SendPunch(const std::string& roomId, const Addr& me) {
  if (!loggedIn) return;
  Call("tlm_punch", RoomPunchBody(token, roomId, me), CloudDone());
}

// --- The host's side ---------------------------------------------------------------------------

uint32_t RelayIdStep(uint32_t& state) {
  if (state == 0) state = 0x9E3779B9u;  // xorshift never leaves 0
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  // Clearing bit 31 and setting bit 0 gives an odd value in 1..2^31-1, never 0. For example, from
  // state 1 the state becomes 0x42021 and the id is 270369.
  return (state & 0x7FFFFFFEu) | 1u;
}

uint32_t RoomRelayId() {
  if (g_relayId != 0) return g_relayId;
  // The id is all that tells one room from another at the relay: it must not be guessable
  // from the start time, so the system's random source goes in.
  uint32_t state = 0;
  // std::random_device may throw where no source exists; the seed then rests on the clock alone.
  try {
    std::random_device rd;
    state = rd() ^ (rd() << 1);
  } catch (...) {
  }
  // The steady clock's count is mixed in either way.
  state ^= static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  g_relayId = RelayIdStep(state);
  return g_relayId;
}

std::string PublishOnline(Cloud& c, NetSession& net, const World& w, const std::string& relaySetting,
                          bool locked) {
  if (!c.loggedIn || !net.hosting) return std::string();
  Addr pub;
  const NatStatus nat = NatMapGet();
  // A router mapping with both address and port is used without a STUN query. Otherwise STUN on
  // the host socket blocks for up to kRoomStunTimeoutMs.
  if (nat.state == kNatMapped && nat.extIp != 0 && nat.extPort != 0) {
    pub = MakeAddr(nat.extIp, nat.extPort);
  } else {
    Addr found;
    if (StunQuery(net.hostSock, found, kRoomStunTimeoutMs, nullptr) && found.ip != 0 && found.port != 0)
      pub = MakeAddr(found.ip, found.port);
  }
  std::string relayText;
  uint32_t relayId = 0;
  Addr relay;
  // The relay counts only when the setting parses to a nonzero address. The session learns the
  // relay and id before the room is announced with them.
  if (!relaySetting.empty() && ParseHostPort(relaySetting, relay, kRelayPort) && relay.ip != 0) {
    relayId = RoomRelayId();
    net.HostSetRelay(relay, relayId);
    relayText = PublishedRelayText(relaySetting, relay);
  }
  // Publishing fails only when there is neither a public address nor a relay. A relay alone
  // publishes with pub 0.0.0.0.
  if (pub.ip == 0 && relayId == 0) return kRoomMsgNoStunHost;
  uint32_t lanIp = 0;
  for (uint32_t ip : LocalIPv4s())
    if ((ip >> 24) != 127) {
      lanIp = ip;
      break;
    }
  // max is 2 * teamSize, so teams of 4 give 8.
  c.RoomPublish(w.cfg.roomName, w.cfg.map, w.CountHumans(), 2 * w.cfg.teamSize, w.cfg.killLimit, pub, w.cfg.mode,
                locked, lanIp, relayText, relayId);
  return pub.ip != 0 ? kRoomMsgPublished : kRoomMsgPublishedRelay;
}

void RoomHostFrame(Cloud& c, NetSession& net, const World& w, double now) {
  if (!c.published || !net.hosting) return;
  c.RoomPoll(w.CountHumans(), now);
  // Each punch request is probed once in this frame and then dropped.
  for (const Addr& a : c.punches) net.HostPunch(a);
  c.punches.clear();
}
