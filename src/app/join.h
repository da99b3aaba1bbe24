// Kestrune joining a room from the lobbies: a LAN room or a typed address (one direct
// address, 4 s), or a room of the public list (its LAN and public addresses, the ports next
// to the public one after a punch request, and the relay when it lists one, 20 s). The
// lobby screens (ui/lobby.h) call RequestJoinLan / RequestJoinOnline and the prompt's
// JoinAddr / JoinOnlineOpts; the frame then pumps the session until it is connected
// (StartClient, app/netplay.h) or has failed. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "app/game.h"
#include "net/netsock.h"
#include "online/rooms.h"

constexpr double kOnlineJoinTimeout = 20.0;  // a join from the public list gives up after this
constexpr int kRelayResolveMs = 2000;        // a relay listed by name is looked up this long at most
constexpr int kJoinPasswordMax = 24;         // the prompt's buffer, with its terminator

// Who joins: what the connect request carries about the player.
struct JoinWho {
  std::string name;  // the account name when signed in, else the player name of the settings
  uint8_t skins[3] = {0, 1, 2};
  int level = 1;
  uint8_t loadout[3] = {0, 1, 2};
};
JoinWho JoinWhoOf(const App& a);

// The room-password prompt, shared by both lobbies. It keeps what it was opened for, so
// that a refresh of a list while the player types cannot send the password elsewhere.
struct JoinPrompt {
  bool open = false;
  int source = 0;     // 0 a LAN room, 1 a room of the public list, 2 a typed address
  int index = -1;     // the row it was opened from (shown only)
  Addr addr;          // sources 0 and 2: where the password goes
  OnlineRoom room;    // source 1: the room as it was listed then (its id finds it again)
  char password[kJoinPasswordMax] = {};
  bool focus = true;
  // Opened this frame: the click that opened it must not also press one of its buttons.
  bool fresh = false;
};
JoinPrompt& Prompt();
// Opens the prompt for a target, with an empty password.
void OpenPromptLan(int index, const Addr& addr);
void OpenPromptOnline(int index, const OnlineRoom& room);
void OpenPromptAddr(const Addr& addr);
// Closes it and wipes the typed password.
void ClosePrompt();

// The outside world of an online join. Unset members use the real thing: STUN on the
// session's client socket, the system's resolver, the backend's punch call, NowSeconds.
struct JoinNet {
  std::function<bool(NetSession&, Addr&)> publicAddr;
  std::function<bool(OnlineRoom&, int timeoutMs)> resolveRelay;
  std::function<void(const std::string& roomId, const Addr& me)> sendPunch;
  std::function<double()> clock;
};

// What the shell's online join below uses; tests put fakes here (an empty JoinNet restores
// the real network).
void JoinSetNet(const JoinNet& net);

// Connects the session to one address with a 4 s time-out.
bool JoinAddr(NetSession& s, const JoinWho& who, const Addr& a, const std::string& password);
// The join of a listed room: learns this client's public address (up to 2.5 s), resolves a
// relay listed by name, asks the host through the backend to open its NAT towards us, and
// connects to every candidate with 20 s less the time those steps took. False with `message`
// set when there is no way to reach the room: no public address of our own and no relay
// (the STUN text), or no candidate at all.
bool JoinOnlineOpts(NetSession& s, const JoinWho& who, OnlineRoom r, const std::string& password,
                    const JoinNet& net, std::string& message);

// The shell's forms: the player from the app, the network of JoinSetNet (the real one unless
// a test set another), a failure as a 4 s toast.
bool JoinAddr(App& a, const Addr& addr, const std::string& password);
bool JoinOnlineOpts(App& a, const OnlineRoom& r, const std::string& password);
// A row of a lobby: a locked room opens the password prompt, any other is joined at once.
// Nothing for an index outside the list.
void RequestJoinLan(App& a, int index);
void RequestJoinOnline(App& a, int index);
// The prompt's "Katıl": joins what it was opened for with the typed password and closes it.
// A room of the public list is joined as the list shows it now when it is still there
// (found by its id), else as it was listed when the prompt opened.
void PromptJoin(App& a);
