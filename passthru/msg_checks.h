// What the library refuses at the call, before anything is queued or sent to the box: messages the
// channel could never send, filters and periodic messages that make no sense, connect flags and
// configuration values outside their ranges. Each check gives 0 or the J2534 status of the refusal.
#ifndef QUENTA_PASSTHRU_MSG_CHECKS_H
#define QUENTA_PASSTHRU_MSG_CHECKS_H

#include <cstdint>

#include "platform/j2534.h"

namespace zeph {

constexpr unsigned long kMaxPeriodicData = 12;
constexpr unsigned long kMaxFilterData = 12;
constexpr std::uint32_t kMaxPeriodicInterval = 65535;

// A message for transmission or fast initialisation: ERR_MSG_PROTOCOL_ID for another protocol;
// ERR_INVALID_MSG for no data, more than one frame carries, or (ISO 14230) a header whose length
// disagrees with DataSize, with or without the trailing checksum.
std::uint32_t CheckTxMessage(std::uint32_t channelProtocol, const PASSTHRU_MSG& msg);
// A periodic message: as a transmitted one, and at most kMaxPeriodicData bytes.
std::uint32_t CheckPeriodicMessage(std::uint32_t channelProtocol, const PASSTHRU_MSG& msg);
// A pass or block filter: no flow-control message; mask and pattern of the channel's protocol, of
// one length (1 to kMaxFilterData bytes) and with the same TxFlags.
std::uint32_t CheckFilter(std::uint32_t channelProtocol, const PASSTHRU_MSG& mask,
                          const PASSTHRU_MSG& pattern, const PASSTHRU_MSG* flowControl);
// ERR_INVALID_FLAGS when a bit that the interface reserves is set.
std::uint32_t CheckConnectFlags(std::uint32_t flags);
// ERR_INVALID_IOCTL_VALUE for a value outside the parameter's range; parameters without a range
// of their own are left to the box.
std::uint32_t CheckConfigValue(std::uint32_t parameter, std::uint32_t value);

}  // namespace zeph

#endif  // QUENTA_PASSTHRU_MSG_CHECKS_H
