// Kestrune router port mapping: while a room is open, its UDP port is forwarded on the home
// router by NAT-PMP or UPnP IGD, renewed at half its lifetime, and removed when hosting
// stops. The work blocks on the network, so it runs on one worker thread; the main thread
// only starts, stops and polls the status record that the pause screen and the room
// publisher read.
//
//   NatMapStart(sock.LocalPort());   // hosting starts
//   NatStatus s = NatMapGet();       // each frame: s.message, and s.extIp/extPort when mapped
//   NatMapStop();                    // hosting ends: the mapping goes on a clean-up thread
//   NatMapShutdown(5000);            // at exit: waits at most 5 s for that clean-up
//
// For tests: NatMapConfigure points the module at a fake or lab router (gateways, the SSDP
// address, ports, lifetimes). Nothing here may be run outside a network namespace of the
// test's own unless the configuration points at loopback: by default it talks to the
// machine's real gateway addresses and to the SSDP multicast group.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

enum NatState : int { kNatIdle = 0, kNatWorking = 1, kNatMapped = 2, kNatFailed = 3 };

// The status texts the screens show.
extern const char* const kNatTextStart;   // "Router'da port açılıyor..."
extern const char* const kNatTextUpnp;    // "UPnP aranıyor..."
extern const char* const kNatTextPmpOk;   // "Port otomatik açıldı (NAT-PMP)"
extern const char* const kNatTextUpnpOk;  // "Port otomatik açıldı (UPnP)"
extern const char* const kNatTextFailed;  // "Router otomatik port açmayı desteklemiyor (NAT delme/röle denenecek)"

struct NatStatus {
  int state = kNatIdle;
  uint32_t extIp = 0;    // public address reported by the router; 0 when unknown or not public
  uint16_t extPort = 0;  // external port of the mapping; 0 when unknown
  std::string detail;
  std::string message;
};

struct NatConfig {
  // NAT-PMP gateways to try; empty: .1 and .254 of every private /24 of this machine.
  std::vector<uint32_t> gateways;
  uint16_t pmpPort = 5351;
  uint32_t ssdpIp = 0xEFFFFFFAu;  // 239.255.255.250
  uint16_t ssdpPort = 1900;
  uint32_t pmpLifetime = 7200;  // seconds asked of NAT-PMP
  uint32_t upnpLease = 7200;    // lease asked of UPnP when a permanent one is refused
  int renewRetryS = 60;         // after a failed renewal
  bool tryPmp = true;
  bool tryUpnp = true;
  // Accept 127.x.x.x as a router's address (a fake router on loopback in a test).
  bool allowLoopbackRouter = false;
};

// Takes effect at the next NatMapStart.
void NatMapConfigure(const NatConfig& cfg);
// Starts mapping `port` (the game socket's local port). Ignored while a worker or its
// clean-up runs.
void NatMapStart(uint16_t port);
// Stops: the status returns to idle at once, the mapping is removed on a clean-up thread.
// Returns at once.
void NatMapStop();
NatStatus NatMapGet();
// True while a worker or its clean-up runs (a new start would be ignored).
bool NatMapBusy();
// At exit: stops and waits up to maxWaitMs for the clean-up. False if it had not finished
// (the module's state stays valid for the threads still running).
bool NatMapShutdown(int maxWaitMs);

// ---- pieces, exposed for the tests ----------------------------------------------------------

// Private addresses: 10/8, 172.16/12, 192.168/16 (where a home router lives).
bool IsPrivateIPv4(uint32_t ip);
// Not private, not shared by a carrier (100.64/10), not 0/8, loopback, link-local,
// multicast or above: an address the internet can reach.
bool IsPublicIPv4(uint32_t ip);
// .1 then .254 of each private local address's /24, without duplicates.
std::vector<uint32_t> NatGatewayCandidates(const std::vector<uint32_t>& localIps);
// The 12-byte NAT-PMP UDP mapping request (a delete is lifetime 0 and external port 0).
void NatPmpRequest(uint8_t out[12], uint16_t internalPort, uint16_t externalPort, uint32_t lifetime);
// A NAT-PMP answer: op 128 (address; extIp) or 129 (UDP mapping; extPort, lifetime).
struct NatPmpAnswer {
  int op = 0;
  uint16_t result = 0;
  uint32_t extIp = 0;
  uint16_t extPort = 0;
  uint32_t lifetime = 0;
};
// False for fewer than 12 bytes, and for a mapping answer of fewer than 16.
bool NatPmpRead(const uint8_t* data, int len, NatPmpAnswer& out);

std::string SsdpSearch(const char* searchTarget);
// The LOCATION header of an SSDP answer (any letter case), leading spaces removed, up to the
// end of its line (CR or LF).
bool SsdpLocation(const std::string& reply, std::string& location);

struct UrlParts {
  std::string host;
  uint16_t port = 80;
  std::string path = "/";
};
bool ParseUrl(const std::string& url, UrlParts& out);
// Paths and service types are written into request lines, headers and XML: no control
// bytes, spaces or quotes.
bool SafeToken(const std::string& s);
// The text after the first open tag up to the next close tag; empty when either is missing.
std::string Between(const std::string& text, const std::string& open, const std::string& close);

// A UPnP control point.
struct Igd {
  uint32_t ip = 0;
  uint16_t port = 0;
  std::string path;
  std::string service;
};
// The WANIPConnection / WANPPPConnection services of a device description fetched from
// descIp:descPort, in order. Control URLs must stay on the description's host.
std::vector<Igd> IgdsFromDescription(const std::string& body, uint32_t descIp, uint16_t descPort);

std::string SoapRequest(const Igd& igd, const std::string& action, const std::string& args);
std::string AddPortMappingArgs(uint16_t port, uint32_t internalIp, uint32_t lease);
std::string DeletePortMappingArgs(uint16_t port);

// The status code of an HTTP reply, 0 when there is none.
int HttpStatus(const std::string& reply);
// The body of an HTTP reply, chunked transfer coding undone. False when malformed.
bool HttpBody(const std::string& reply, std::string& body);
constexpr size_t kHttpMaxReply = 200000;
// One request over TCP; the whole reply until the peer closes. False on failure, on time-out
// and for a reply above kHttpMaxReply. localIp, when given, gets the address the peer sees.
// A set cancel flag ends it early (false).
bool HttpExchange(uint32_t ip, uint16_t port, const std::string& request, int timeoutMs, std::string& reply,
                  uint32_t* localIp = nullptr, const std::atomic<bool>* cancel = nullptr);
