// A scripted home router on loopback for the port-mapping tests: NAT-PMP on a UDP port,
// SSDP answers on another, and the UPnP description and SOAP control over HTTP. It answers
// what a test sets up, including what no real router daemon will do (error 725, answers
// without an address, chunked bodies, upper-case headers, hostile replies), and records
// every request it receives.
#pragma once
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/nat.h"
#include "net/netsock.h"
#include "testutil.h"

// Builds a UPnP root description. The outer gateway device lists only a Layer3Forwarding service,
// while the connection service sits in a nested WANConnectionDevice. A test can swap that
// service's type or control path to see which one a client follows.
inline std::string IgdDescription(const std::string& serviceType = "urn:schemas-upnp-org:service:WANIPConnection:1",
                                  const std::string& controlUrl = "/ctl/IPConn") {
  return "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
         "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
         "<serviceList><service><serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>"
         "<controlURL>/ctl/L3F</controlURL></service></serviceList><deviceList><device>"
         "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
         "<serviceType>" +
         serviceType + "</serviceType><serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>" +
         controlUrl + "</controlURL><eventSubURL>/evt/IPConn</eventSubURL></service></serviceList></device>"
                      "</deviceList></device></root>\r\n";
}

// The two loop threads read the script fields without the lock, so they are set before Start.
// Records are appended under mu and read through Copy or CountHttp. Start opens the sockets and
// starts the threads, Stop joins them, and the destructor calls Stop.
struct FakeRouter {
  // ---- script (set before Start) ----
  // NAT-PMP
  bool pmpOn = true;
  // When false, the 2-byte address request goes unanswered.
  bool pmpAnswerAddress = true;
  // When false, 12-byte mapping requests go unanswered.
  bool pmpAnswerMapping = true;
  uint32_t pmpExtIp = 0x0B00000Au;  // 11.0.0.10
  // When true, the external port bytes of the mapping answer stay at zero.
  bool pmpPortZero = false;         // answer external port 0
  // Sent only when the request asked for a lifetime other than 0; a request for 0 is answered with
  // 0.
  uint32_t pmpLifetime = 7200;      // granted
  // The delay sleeps on the UDP thread, so SSDP answers wait behind it too.
  int pmpDelayMs = 0;
  // SSDP: each text is one answer datagram; "%HTTP%" becomes the HTTP port.
  std::vector<std::string> ssdpReplies = {"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: upnp:rootdevice\r\n"
                                          "LOCATION: http://127.0.0.1:%HTTP%/rootDesc.xml\r\n\r\n"};
  // HTTP
  std::string description = IgdDescription();
  // Applies only to the description reply.
  bool chunked = false;
  size_t padDescription = 0;  // spaces added to the description (an oversized body)
  bool refuseLease0 = false;  // AddPortMapping with lease 0: HTTP 500, UPnP error 725
  bool refuseAll = false;     // AddPortMapping always refused
  // Inner XML of the GetExternalIPAddress answer, so a test can send another address or none.
  std::string externalIpXml = "<NewExternalIPAddress>11.0.0.10</NewExternalIPAddress>";
  // The delay sleeps on the only HTTP thread, so later connections wait behind it.
  int deleteDelayMs = 0;  // DeletePortMapping answered this late

  // ---- what came in ----
  std::mutex mu;
  // Each NAT-PMP datagram as received, with its source port at the same index in pmpSourcePorts.
  std::vector<std::vector<uint8_t>> pmpRequests;
  std::vector<uint16_t> pmpSourcePorts;
  std::vector<std::string> ssdpSearches;
  std::vector<std::string> httpRequests;

  // Both are opened on port 0 so the system picks free ports, which Config then reports.
  UdpSocket pmp, ssdp;
  TestSock httpFd = kNoTestSock;
  uint16_t httpPort = 0;
  // Each loop checks stop once per pass.
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;

  ~FakeRouter() { Stop(); }

  // Points the NAT code at this router: loopback as gateway and SSDP target, and the ports chosen
  // when the sockets opened, so call it after Start.
  NatConfig Config() {
    NatConfig c;
    c.gateways = {kLoopbackIp};
    c.pmpPort = pmp.LocalPort();
    c.ssdpIp = kLoopbackIp;
    c.ssdpPort = ssdp.LocalPort();
    c.allowLoopbackRouter = true;
    return c;
  }

  // Fails if any of the three sockets cannot be opened; the threads start only once all three are.
  bool Start() {
    if (!pmp.Open(0, false) || !ssdp.Open(0, false)) return false;
    int port = 0;
    httpFd = TestTcpListen(&port);
    if (httpFd == kNoTestSock) return false;
    httpPort = static_cast<uint16_t>(port);
    threads.emplace_back([this] { UdpLoop(); });
    threads.emplace_back([this] { HttpLoop(); });
    return true;
  }

  // stop is set before the joins so both loops leave, and the listening socket is closed only
  // after HttpLoop has ended.
  void Stop() {
    stop = true;
    for (std::thread& t : threads) t.join();
    threads.clear();
    TestSockClose(httpFd);
    httpFd = kNoTestSock;
  }

  // Returns a copy taken under mu, so a test can read a record list while the threads still append
  // to it.
  template <typename T>
  std::vector<T> Copy(const std::vector<T>& v) {
    std::lock_guard<std::mutex> lock(mu);
    return v;
  }
  // HTTP requests whose text contains `what`.
  int CountHttp(const std::string& what) {
    // Counts requests that contain what, not the number of matches within each one.
    int n = 0;
    for (const std::string& r : Copy(httpRequests)) n += r.find(what) != std::string::npos ? 1 : 0;
    return n;
  }

 private:
  // Both helpers write big-endian, the byte order of NAT-PMP fields.
  static void PutBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  }
  static void PutBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }

  // One thread polls both UDP sockets in turn and sleeps 1 ms only when neither had a datagram. A
  // NAT-PMP request is recorded before any answer, so it shows even with pmpOn false.
  void UdpLoop() {
    while (!stop) {
      bool idle = true;
      uint8_t buf[2048];
      Addr from;
      int n = pmp.Recv(from, buf, sizeof buf);
      if (n >= 0) {
        idle = false;
        {
          std::lock_guard<std::mutex> lock(mu);
          pmpRequests.emplace_back(buf, buf + n);
          pmpSourcePorts.push_back(from.port);
        }
        if (pmpOn) AnswerPmp(buf, n, from);
      }
      n = ssdp.Recv(from, buf, sizeof buf - 1);
      if (n >= 0) {
        idle = false;
        {
          std::lock_guard<std::mutex> lock(mu);
          ssdpSearches.emplace_back(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        }
        // r is a copy, so replacing its first %HTTP% with the HTTP port leaves the script
        // unchanged for the next search.
        for (std::string r : ssdpReplies) {
          size_t at = r.find("%HTTP%");
          if (at != std::string::npos) r.replace(at, 6, std::to_string(httpPort));
          ssdp.Send(from, r.data(), static_cast<int>(r.size()));
        }
      }
      if (idle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Answers as NAT-PMP version 0 with result code 0. A 2-byte request with opcode 0 gets a 12-byte
  // reply with opcode 128, the epoch and the external address. A 12-byte request with opcode 1
  // gets a 16-byte reply with opcode 129. Any other size or opcode gets no answer.
  void AnswerPmp(const uint8_t* req, int n, const Addr& from) {
    if (pmpDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(pmpDelayMs));
    uint8_t out[16] = {};
    if (n == 2 && req[1] == 0 && pmpAnswerAddress) {
      out[1] = 128;
      PutBe32(out + 4, 1234);  // seconds since the router's start
      PutBe32(out + 8, pmpExtIp);
      pmp.Send(from, out, 12);
    } else if (n == 12 && req[1] == 1 && pmpAnswerMapping) {
      out[1] = 129;
      PutBe32(out + 4, 1234);
      // The internal port comes from request bytes 4..5, and the requested external port from
      // bytes 6..7.
      std::memcpy(out + 8, req + 4, 2);  // internal port
      if (!pmpPortZero) std::memcpy(out + 10, req + 6, 2);
      // Request bytes 8..11 hold the requested lifetime: all zero gives 0, and anything else gives
      // pmpLifetime, so a request for 3600 still gets 7200.
      PutBe32(out + 12, (req[8] | req[9] | req[10] | req[11]) ? pmpLifetime : 0);
      pmp.Send(from, out, 16);
    }
  }

  // Serves one connection at a time: accept with a 20 ms timeout so stop is seen, read the
  // request, record it, send the answer and close.
  void HttpLoop() {
    while (!stop) {
      const TestSock c = TestTcpAccept(httpFd, 20);
      if (c == kNoTestSock) continue;
      std::string req = ReadRequest(c);
      {
        std::lock_guard<std::mutex> lock(mu);
        httpRequests.push_back(req);
      }
      std::string reply = Answer(req);
      size_t sent = 0;
      // A send may be partial, so the loop carries on from sent until everything is out or a send
      // fails.
      while (sent < reply.size()) {
        const long k = TestSockSend(c, reply.data() + sent, reply.size() - sent);
        if (k <= 0) break;
        sent += static_cast<size_t>(k);
      }
      TestSockClose(c);
    }
  }

  // Reads until the header end plus Content-Length bytes of body are in, the peer closes, or 200
  // passes of at most 10 ms each are used up. For example, a header end found at 120 with
  // Content-Length 300 needs 424 bytes. Only the exact spelling "Content-Length: " is found;
  // otherwise the body counts as empty.
  static std::string ReadRequest(TestSock c) {
    std::string req;
    char buf[4096];
    for (int tries = 0; tries < 200; tries++) {
      if (!TestSockReadable(c, 10)) continue;
      const long k = TestSockRecv(c, buf, sizeof buf);
      if (k <= 0) break;
      req.append(buf, static_cast<size_t>(k));
      size_t head = req.find("\r\n\r\n");
      if (head == std::string::npos) continue;
      size_t cl = req.find("Content-Length: ");
      size_t want = cl == std::string::npos ? 0 : std::strtoul(req.c_str() + cl + 16, nullptr, 10);
      if (req.size() >= head + 4 + want) break;
    }
    return req;
  }

  // The status text is OK for 200 and Error for anything else; Connection: close matches HttpLoop
  // closing each socket.
  static std::string Reply(int status, const std::string& body, bool chunk = false) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                       "\r\nContent-Type: text/xml\r\nConnection: close\r\n";
    if (!chunk) return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // Pieces of 37 bytes cut through the tags, so a reader that does not undo the coding fails.
    std::string out = head + "Transfer-Encoding: chunked\r\n\r\n";
    // Each piece is written as its hex length, the bytes and CRLF. A 100-byte body goes out as 25,
    // 25 and 1a (37, 37 and 26 bytes), then the closing 0 chunk.
    for (size_t at = 0; at < body.size(); at += 37) {
      std::string piece = body.substr(at, 37);
      char len[16];
      std::snprintf(len, sizeof len, "%zx\r\n", piece.size());
      out += len + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
  }

  static std::string SoapReply(const std::string& action, const std::string& inner) {
    return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" +
           action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" + inner + "</u:" + action +
           "Response></s:Body></s:Envelope>\r\n";
  }

  // Dispatches on the request text. Only a GET of exactly /rootDesc.xml gets the description. SOAP
  // actions are matched by the name after # followed by a closing quote, as in a SOAPAction
  // header. Anything else gets an empty 404.
  std::string Answer(const std::string& req) {
    if (req.compare(0, 18, "GET /rootDesc.xml ") == 0) {
      std::string body = description + std::string(padDescription, ' ');
      return Reply(200, body, chunked);
    }
    if (req.find("#AddPortMapping\"") != std::string::npos) {
      // Matches only a lease written exactly as 0.
      bool lease0 = req.find("<NewLeaseDuration>0</NewLeaseDuration>") != std::string::npos;
      // refuseAll refuses every add, while refuseLease0 refuses only a lease of 0, so a retry with
      // another lease is accepted.
      if (refuseAll || (refuseLease0 && lease0))
        return Reply(500,
                     "<s:Envelope><s:Body><s:Fault><detail><UPnPError><errorCode>725</errorCode><errorDescription>"
                     "OnlyPermanentLeasesSupported</errorDescription></UPnPError></detail></s:Fault></s:Body>"
                     "</s:Envelope>");
      return Reply(200, SoapReply("AddPortMapping", ""));
    }
    if (req.find("#GetExternalIPAddress\"") != std::string::npos)
      return Reply(200, SoapReply("GetExternalIPAddress", externalIpXml));
    if (req.find("#DeletePortMapping\"") != std::string::npos) {
      if (deleteDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(deleteDelayMs));
      return Reply(200, SoapReply("DeletePortMapping", ""));
    }
    return Reply(404, "");
  }
};
