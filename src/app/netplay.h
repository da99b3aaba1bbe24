// Kestrune networked matches from the shell: hosting the running match as a room
// (--host) and joining one at start-up (--connect). The frame loop calls these around the
// match frame of game.cpp; the session itself (net/session.h) does the protocol.
//
//   start-up:   NetplayInit; after --play with --host: NetplayHost; with --connect: NetplayJoin
//   menu frame: NetplayMenuFrame      (the connection under way; enters the match once joined)
//   match frame (UpdateGameWith): NetplayClientPump first, NetplayClientTick per 1/60 s step,
//               NetplayAfterSteps after the steps
//   drawing:    NetplayDrawStatus     (on the menu while connecting)
//   exit:       NetplayShutdown
#pragma once
#include <string>

#include "app/game.h"

// A room that joins the process's log ("[net] ... katildi") and the port mapping's clean-up.
void NetplayInit(App& a);
// Opens the running local match as a room on `port`. False (a toast says why) when the
// port cannot be had; the match goes on locally then.
bool NetplayHost(App& a, int port);
// Starts joining the room at `text` ("host" or "host:port", the port `defaultPort`
// without one). False with a toast when the text is no address or no socket opens.
bool NetplayJoin(App& a, const std::string& text, int defaultPort);
// True while a join is under way (the menu shows its status).
bool NetplayConnecting(const App& a);
// The menu's part of a join: pumps the session; once connected the match view is entered
// (StartClient), on failure the menu shows the status as a toast.
void NetplayMenuFrame(App& a, double now);
// The client becomes a player of the joined room: network mode 2 and the match view.
void StartClient(App& a);
// The client's network pump at the top of a match frame. False when the frame should go
// no further: the room ended (back to the menu with its status) or the host has not yet
// sent the own player.
bool NetplayClientPump(App& a, double now);
// One input tick of a joined client: numbered, predicted and sent.
void NetplayClientTick(App& a, const InputCmd& cmd, double now);
// After the steps: the own body faces the view, new chat lines and the players present
// go to the log.
void NetplayAfterSteps(App& a);
// The connection's status over the menu while joining.
void NetplayDrawStatus(const App& a, int width, int height);
// At exit: leaves the room or closes it, and waits for the port mapping's clean-up.
void NetplayShutdown(App& a);
