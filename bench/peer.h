// The peer: the same documents bound by the C++/Tree mapping of bench/peer.xsd
// (generated at build time by xsdcxx, over Xerces-C).

#ifndef ZEMBENCH_PEER_H
#define ZEMBENCH_PEER_H

#include <cstddef>
#include <string>

namespace zembench {

// Whether the peer was built; when not, the others are not to be called.
bool PeerAvailable();

void PeerStart();
void PeerStop();

// Binds the document into a tree without validating it (the peer's fastest
// way), destroys the tree and answers the number of requests it held.
std::size_t PeerBind(const std::string& xml);

// The same, keeping the tree until the next call (or PeerRelease), to
// measure what it holds.
std::size_t PeerBindAndKeep(const std::string& xml);
void PeerRelease();

}  // namespace zembench

#endif
