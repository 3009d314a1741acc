// Sending a file to a peer over a connection object's connection (cmBase.sendFile), probing a
// connection for its end (cmBase.isEOF) and having a peer's port shut (cmClient.killPeer).
//
// The transfer: the peer sends a challenge record; the sender answers with the 20-byte SHA-0
// digest of the shared secret followed by the challenge, announces the file as the record
// "<first>;<name>;<size>;<third>;<fourth>" (the size in decimal, 64 bits), and reads the peer's
// decimal answer: 0 accepts, anything else refuses. The file's bytes then follow raw on the
// connection's socket. When the fourth field holds a tab, the peer's output comes back as records
// until it closes, written to "<peer address>.remoteout.log".
#pragma once

namespace tessjni {
// The secret the receiving peer shares: 52 decimal digits.
inline constexpr char kSendFileSecret[] = "4930127785521093846617203958143307762150498832765104";
static_assert(sizeof kSendFileSecret == 53, "52 digits");
}  // namespace tessjni
