// Generic OBD-II (SAE J1979) message forms on the three buses: the functional
// request, one ECU's answer taken out of its bus frame, and the answer data the
// screens show (supported-PID bitmaps, trouble-code lists, vehicle information).
// Error rule: as the rest of core/comm's decoding, bool for "usable", with the
// outputs left empty when an answer is malformed; nothing here throws.
#ifndef QUENTA_CORE_COMM_OBD_MESSAGES_H
#define QUENTA_CORE_COMM_OBD_MESSAGES_H

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/j2534.h"

enum class ObdBus {
    kIso14230,  // ISO 14230-4, header 0xC1 0x33 0xF1 (functional), answers 0x8n 0xF1 <ecu>
    kIso9141,   // ISO 9141-2, header 0x68 0x6A 0xF1, answers 0x48 0x6B <ecu>
    kIso15765,  // ISO 15765-4, 11-bit ids: functional 0x7DF, answers 0x7E8-0x7EF
};

inline constexpr std::uint8_t kObdTesterAddress = 0xF1;
inline constexpr std::uint8_t kObdFunctionalAddress = 0x33;
inline constexpr std::uint32_t kObdCanFunctionalId = 0x7DF;
inline constexpr std::uint32_t kObdCanFirstAnswerId = 0x7E8;
inline constexpr std::uint32_t kObdCanLastAnswerId = 0x7EF;

// Service ids.
inline constexpr std::uint8_t OBD_SID_CURRENT_DATA = 0x01;
inline constexpr std::uint8_t OBD_SID_FREEZE_FRAME = 0x02;
inline constexpr std::uint8_t OBD_SID_STORED_DTC = 0x03;
inline constexpr std::uint8_t OBD_SID_CLEAR_DTC = 0x04;
inline constexpr std::uint8_t OBD_SID_PENDING_DTC = 0x07;
inline constexpr std::uint8_t OBD_SID_VEHICLE_INFO = 0x09;
inline constexpr std::uint8_t OBD_SID_PERMANENT_DTC = 0x0A;

// Vehicle information types of service 0x09.
inline constexpr std::uint8_t OBD_INFO_VIN = 0x02;
inline constexpr std::uint8_t OBD_INFO_CALID = 0x04;
inline constexpr std::uint8_t OBD_INFO_CVN = 0x06;

// The OBD bus of a connected J2534 protocol (ISO9141, ISO15765; anything else ISO 14230).
ObdBus ObdBusOfProtocol(unsigned long protocolId);

// One ECU's answer without its bus frame.
struct OBD_ANSWER {
    std::uint32_t nEcu = 0;          // K-line: the source address; CAN: the answer's identifier
    std::vector<std::uint8_t> data;  // from the answer's service id on, without a checksum
};

// The functional request `data` (service id and parameters, 1-7 bytes) framed
// for the bus: K-line with header and checksum (ExtraDataIndex at the checksum),
// CAN with the four-byte identifier 0x7DF. False, msg cleared, for a bad length.
bool BuildObdRequest(PASSTHRU_MSG* msg, ObdBus bus, const std::uint8_t* data, unsigned length);

// The answer of one received message: false for another bus's frame, a frame
// not addressed to the tester, a bad checksum or a frame without data.
bool ParseObdAnswer(const PASSTHRU_MSG& msg, ObdBus bus, OBD_ANSWER* answer);

// The answers of several messages grouped by ECU, in the order the ECUs first
// answered; unusable messages are skipped.
std::vector<std::vector<OBD_ANSWER>> GroupObdAnswersByEcu(const std::vector<OBD_ANSWER>& answers);

// Every message's answer of one transaction: the response and the answers collected after it.
std::vector<OBD_ANSWER> ObdAnswersOf(ObdBus bus, const PASSTHRU_MSG& response,
                                     const std::vector<PASSTHRU_MSG>& more);

// How the ECU is named beside its values: "10" on the K-line, "7E8" on CAN.
std::string ObdEcuLabel(ObdBus bus, std::uint32_t ecu);
// The same from the address alone: a CAN answer id is wider than a K-line address.
std::string ObdEcuLabel(std::uint32_t ecu);

// One ECU's supported PIDs, as its own bitmaps named them.
struct OBD_ECU_PIDS {
    std::uint32_t nEcu = 0;
    std::bitset<256> Pids;
};

// Marks in `ecus` what each answer's bitmap names, for the ECU that sent it; an ECU
// not yet listed joins the list, which stays in address order. Other answers change nothing.
void AddSupportedPidsByEcu(std::vector<OBD_ECU_PIDS>& ecus, const std::vector<OBD_ANSWER>& answers);

// The service 0x01 answer of `ecu` for `pid` (41 PID data...); nullptr when that ECU sent none.
const OBD_ANSWER* FindObdPidAnswer(const std::vector<OBD_ANSWER>& answers, std::uint32_t ecu,
                                   std::uint8_t pid);

// Marks the PIDs that a supported-PID answer (0x41 or 0x42 with PID 0x00,
// 0x20, ... 0xE0, then four bitmap bytes; 0x42 carries the frame number after
// the PID) names. False and nothing marked for any other answer.
bool DecodeSupportedPids(const std::vector<std::uint8_t>& data, std::bitset<256>& supported);

// The trouble codes of a 0x43, 0x47 or 0x4A answer in the SAE J2012 two-byte
// form. The K-line buses carry three codes a message with 0x0000 as filler;
// CAN gives the count first. False, no codes, on a malformed answer.
bool DecodeObdDtcs(ObdBus bus, const std::vector<std::uint8_t>& data, std::vector<std::uint16_t>& codes);

// The bytes of one information type from one ECU's 0x49 answers: on the
// K-line several messages, each with its message number and four bytes,
// taken in number order; on CAN one message with the item count. False when
// the answers do not make a whole value.
bool CollectObdInfo(ObdBus bus, std::uint8_t infoType, const std::vector<OBD_ANSWER>& answers,
                    std::vector<std::uint8_t>& bytes);

// The 17-character VIN of the collected bytes (K-line fillers before it are
// dropped); empty when the bytes hold no printable VIN.
std::string ObdVinText(const std::vector<std::uint8_t>& bytes);
// Calibration ids: 16 bytes each, trailing NULs dropped, unprintable bytes as '.'.
std::vector<std::string> ObdCalibrationIds(const std::vector<std::uint8_t>& bytes);
// CVNs: four bytes each, as eight hex digits.
std::vector<std::string> ObdCvnTexts(const std::vector<std::uint8_t>& bytes);

#endif
