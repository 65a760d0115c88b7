#pragma once
// The instrument-frame library: which mainframe host the program works against, and how to find
// that host's modules.
//
// Configuration in OstraPlatform.ini (Windows directory), section [Frame]:
//     Local=127.0.0.1:40123      frame server of the local frame (the analyzer itself)
//     Hosts=lab2,bench-7         named hosts, in the order the host list shows them
//     Host.lab2=10.0.0.12:40123  frame server of each named host
//     ConnectTimeout=3000        milliseconds allowed for reaching a frame server (the lookup
//                                of its host name included) and for its first answer
//                                (1..600000, default 3000)
//     LastHost=lab2              written by the host-selection component: the host last opened
//                                from its host list, offered first next time
//     Token=3f9c0a17...          sent to the frame server on every request line, so that it
//                                knows the program's connections (platform/visa/VisaProtocol.md);
//                                none is sent without it
// A host name that is not configured may be typed as "address:port" (an IPv4 address). Opening a
// session to a host whose server refuses, does not exist or does not answer fails within
// ConnectTimeout. Once a session is open, the VISA layer reaches VXI resources through that
// host's frame server; the find strings select one frame (controller) each:
// "VXI<frame>::?*::INSTR".
#include <string>
#include <vector>

// Which application calls; this program is always 8.
enum ApplicationID { ApplicationOstraCal = 8 };

// Frames (controllers) of the active session's host; 1 without a session.
int OstraNumControllers();
// Fills `buffer` (of `size` bytes, terminator included) with the search expression of frame
// `controller`; 0 on success, non-zero (and an empty buffer when it holds a byte) otherwise.
int OstraFrameGetFindString(int controller, char* buffer, int size);
// Non-zero while the active session is an off-line one.
int Is_OfflineSession();
// Opens the frame session to `hostName` (empty or null: the local frame) and stores its handle in
// `*session` (0 on failure). An off-line session needs no server. Returns 0 on success. An open
// session is closed first.
int OstraFrameOpen(int* session, const char* hostName, ApplicationID appId, int offline);
// The active session's handle; 0 when none is open.
int OstraFrameGetActiveSession();
// Ends `session` if it is the active one; 0 when it was, non-zero otherwise.
int OstraFrameClose(int session);

namespace plat {

// Why the last OstraFrameOpen failed, for the status dialog; empty after a success.
std::string OstraFrameLastError();
// The named hosts of [Frame] Hosts, in order, without blanks or empty names.
std::vector<std::string> OstraFrameKnownHosts();
// The frame server address of `hostName` (empty: the local frame); false with `error` set when
// no address is configured or the name cannot be one.
[[nodiscard]] bool OstraFrameServerAddress(const std::string& hostName, std::string& address,
                                           std::string& error);
// The active session's frame server (empty without one, or off-line).
std::string OstraFrameActiveServer();

}  // namespace plat
