// The streaming peer: the documents read by the C++/Parser mapping of
// bench/peer_parser.xsd (xsdcxx over expat, validating), each request kept
// as records of std::string values, checked, counted and dropped as it ends.

#ifndef ZEMBENCH_PEER_PARSER_H
#define ZEMBENCH_PEER_PARSER_H

#include <cstddef>
#include <string>

namespace zembench {

// Whether the peer was built; when not, StreamPeer is not to be called.
bool StreamPeerAvailable();

struct StreamPeerCount {
    std::size_t requests = 0;
    std::size_t invalid = 0;  // with a value its checks refused
};

// Reads the document; throws on a document the peer's schema refuses.
StreamPeerCount StreamPeer(const std::string& xml);

}  // namespace zembench

#endif
