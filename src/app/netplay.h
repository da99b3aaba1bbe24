// Kestrune networked matches from the shell: hosting the running match as a room
// (--host) and joining one at start-up (--connect). The frame loop calls these around the
// match frame of game.cpp; the session itself (net/session.h) does the protocol.
//
//   start-up:   NetplayInit; after --play with --host: NetplayHost; with --connect: NetplayJoin
//   hosting:    StartSharing (the setup's "Odayı Aç ve Başla", the pause, --host), then
//               PublishRoom when the room goes on the public list
//   every frame: NetplayHostFrame     (the published room's keep-alive and punch requests)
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
// Opens the running local match as a room on UDP `port` (0: a free one): the session's host
// side, the room password the menus hold (never the settings), the router port mapping of
// the room's socket and, when the room is locked, "Oda şifreli." in the own chat. False when
// the port cannot be had (the toast gives the session's reason for 4 s); the match goes on
// locally then. True at once while already hosting.
bool StartSharing(App& a, int port);
// --host: StartSharing for the --play match.
bool NetplayHost(App& a, int port);
// Puts the hosted room on the backend's public list (signed in and hosting only; otherwise
// nothing happens and the result is empty) and shows the outcome for 4 s. Blocks for up to
// 2.5 s while STUN finds the public address. The line shown is returned.
std::string PublishRoom(App& a);
// Each frame: while hosting a published room, its keep-alive poll and the probes towards
// every client whose punch request came with it.
void NetplayHostFrame(App& a, double now);
// The password --connect joins with, from the environment (KESTRUNE_ROOM_PASSWORD; empty
// without it). Not an option: the command line of a process is readable by every user.
std::string ConnectPassword();
// Starts joining the room at `text` ("host" or "host:port", the port `defaultPort`
// without one) with ConnectPassword. False with a toast when the text is no address or no
// socket opens.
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
// In a room: where the humans stand (drawn positions on a client), the own view and the own
// shots as the host's events told them, as one log line.
void NetplayLogPlaces(const App& a);
// The connection's status over the menu while joining.
void NetplayDrawStatus(const App& a, int width, int height);
// At exit: takes a published room off the list, leaves the room or closes it, and waits for
// the port mapping's clean-up.
void NetplayShutdown(App& a);
