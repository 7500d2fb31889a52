/*
 * Binds XML text into an object tree over Xerces-C and counts the requests in it, or answers false
 * and zeros when the peer is not compiled in. PeerStart has to come before the first bind and
 * PeerStop after the last.
 */
#include "peer.h"

#if defined(ZEMBENCH_PEER)

#include "peer.hxx"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <memory>

namespace zembench {

namespace {

std::unique_ptr<MsgsRqType> g_kept;

std::unique_ptr<MsgsRqType> Parse(const std::string& xml) {
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "bench",
                                      false);
    // PeerStart has already initialized Xerces, so the parse is told not to do it again for each
    // document.
    return VDXMLMsgsRq(source, xml_schema::flags::dont_validate | xml_schema::flags::dont_initialize);
}

std::size_t Count(const MsgsRqType& root) {
    return root.PaymentMethodAddRq().size() + root.ShipMethodAddRq().size() + root.CustomerMsgAddRq().size() +
           root.PaymentMethodQueryRq().size() + root.ShipMethodQueryRq().size() +
           root.CustomerMsgQueryRq().size();
}

}  // namespace

bool PeerAvailable() { return true; }
void PeerStart() { xercesc::XMLPlatformUtils::Initialize(); }
void PeerStop() {
    // The kept tree goes first, while the Xerces runtime is still up.
    g_kept.reset();
    xercesc::XMLPlatformUtils::Terminate();
}

std::size_t PeerBind(const std::string& xml) { return Count(*Parse(xml)); }

std::size_t PeerBindAndKeep(const std::string& xml) {
    // Dropping the old tree before parsing keeps two trees from being alive at once, which would
    // raise the peak.
    g_kept.reset();
    g_kept = Parse(xml);
    return Count(*g_kept);
}

void PeerRelease() { g_kept.reset(); }

}  // namespace zembench

#else

namespace zembench {

bool PeerAvailable() { return false; }
void PeerStart() {}
void PeerStop() {}
std::size_t PeerBind(const std::string&) { return 0; }
std::size_t PeerBindAndKeep(const std::string&) { return 0; }
void PeerRelease() {}

}  // namespace zembench

#endif
