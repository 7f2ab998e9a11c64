/*
 * Decides from raw diagnostic answers whether the preconditions of a control hold. A condition is
 * filled first, either by Init, which goes through TakeRecord, or by InitFromPacked. GetRequest
 * then gives the request to send, and Evaluate judges the bytes that come back. Evaluate returns
 * true for an answer it cannot judge, so only a matching answer that contradicts the condition
 * yields false.
 */
#include "core/items/ctrl_cond.h"

#include "core/db/db_table_cache.h"
#include "core/items/item_text.h"
#include "platform/byte_order.h"

namespace {

constexpr const char* kDefaultCondMessage = "IDL_RES_ERRMSG_4206";

}  // namespace

bool CCtrlCond::GetRequest(DB_REQUEST* request) const {
    if (!m_bValid) return false;
    *request = m_Request;
    return true;
}

void CCtrlCond::SetMessage(const char* key) {
    m_strMessage = ItemText(key != nullptr ? key : kDefaultCondMessage);
}

template <typename Rec>
const Rec* CCtrlCond::TakeRecord(const Rec* table, std::uint32_t count, std::uint32_t id,
                                 const CDbTableCache& cache) {
    // Cleared before the search, so a repeated Init with an unknown id cannot leave the old record
    // in force. The first record with the id wins, even if its option bit then rules it out.
    m_bValid = false;
    const Rec* rec = nullptr;
    for (std::uint32_t i = 0; i < count && rec == nullptr; ++i)
        if (table[i].id == id) rec = &table[i];
    if (rec == nullptr || !cache.TestOption(rec->optIndex, rec->optMask)) return nullptr;
    m_nCondId = rec->id;
    m_nCondFlags = rec->flags;
    m_nOptIndex = rec->optIndex;
    m_nOptMask = rec->optMask;
    m_Request = rec->request;
    SetMessage(rec->message);
    m_bValid = true;
    return rec;
}

void CCtrlCondDtc::Init(std::uint32_t condId, const CDbTableCache& cache) {
    const DB_DTC_CONDITION* table = nullptr;
    const std::uint32_t count = cache.GetDtcConditions(&table);
    const DB_DTC_CONDITION* rec = TakeRecord(table, count, condId, cache);
    if (rec == nullptr) return;
    m_wCodeMask = rec->codeMask;
    m_wCodeValue = rec->codeValue;
    m_nStatusMask = rec->statusMask;
    m_nStatusValue = rec->statusValue;
}

bool CCtrlCondDtc::Evaluate(const std::uint8_t* r, std::size_t n) const {
    // 0x58 is the positive answer to service 0x18. A zero in r[1] ends here with true, before the
    // negate flag is looked at.
    if (!m_bValid || m_Request.code != DB_REQ_READ_DTC_BY_STATUS || n < 3 || r[0] != 0x58 || r[1] == 0)
        return true;
    bool holds = false;
    // The whole answer, however many frames it came in; only complete records count.
    for (std::size_t i = 2; i + 3 <= n; i += 3) {
        const std::uint16_t code = platform::ReadU16BE(r + i);
        const std::uint8_t status = r[i + 2];
        // Code 0 is skipped so that zero filler cannot match. Mask 0xFF00 with value 0x0100
        // accepts codes 0x0100 to 0x01FF.
        if (code != 0 && (code & m_wCodeMask) == m_wCodeValue && (status & m_nStatusMask) == m_nStatusValue) {
            holds = true;
            break;
        }
    }
    return (m_nCondFlags & DB_COND_NEGATE) ? !holds : holds;
}

void CCtrlCondData::Init(std::uint32_t condId, const CDbTableCache& cache) {
    const DB_DATA_CONDITION* table = nullptr;
    const std::uint32_t count = cache.GetDataConditions(&table);
    const DB_DATA_CONDITION* rec = TakeRecord(table, count, condId, cache);
    if (rec == nullptr) return;
    m_nByteOffset = rec->byteOffset;
    m_nLength = rec->length;
    m_nMask = rec->mask;
    m_nLower = rec->lower;
    m_nUpper = rec->upper;
}

bool CCtrlCondData::Evaluate(const std::uint8_t* r, std::size_t n) const {
    if (!m_bValid) return true;
    // The value is read from R[offset + 2] on, so both answer kinds need
    // offset + length + 2 bytes; counted in 64 bits so a huge offset cannot wrap.
    const std::uint64_t needed = std::uint64_t{m_nByteOffset} + m_nLength + 2;
    // Offset 4 and length 2 need 8 bytes, the last read being r[7]. The sum is at least 2, so r[0]
    // and r[1] exist below.
    if (needed > n) return true;
    if (m_Request.code == DB_REQ_READ_DATA_BY_LOCAL_ID) {
        if (r[0] != 0x61 || r[1] != m_Request.params[0]) return true;
    } else if (m_Request.code == DB_REQ_READ_DTC_BY_STATUS) {
        if (r[0] != 0x58) return true;
    } else {
        return true;
    }
    std::uint32_t value = 0;
    if (m_nLength >= 1 && m_nLength <= 4) {
        value = platform::ReadBigEndian(r + m_nByteOffset + 2, m_nLength);
    }
    // The masked value is not shifted down, so the limits must be in the mask's position: 0x35
    // under mask 0xF0 is compared as 0x30. Both limits are inclusive.
    const std::uint32_t masked = value & m_nMask;
    const bool holds = m_nLower <= masked && masked <= m_nUpper;
    return (m_nCondFlags & DB_COND_NEGATE) ? !holds : holds;
}

void CCtrlCondValue::InitFromPacked(const PACKED_VALUE_BOUNDS& bounds, const PACKED_VALUE_FIELD& field) {
    m_Bounds = bounds;
    m_Bounds.pszMessageKey = nullptr;  // the module's text may go away; the message is kept
    m_Field = field;
    m_Request = DB_REQUEST{};
    m_Request.code = (std::uint32_t{field.nServiceId} + 0x800) << 11;
    m_Request.params[0] = field.nLocalId;
    SetMessage(bounds.pszMessageKey);
    m_bValid = true;
}

bool CCtrlCondValue::Evaluate(const std::uint8_t* r, std::size_t n) const {
    const std::uint64_t b = m_Field.nBitPos;
    const std::uint64_t c = m_Field.nBitCount;
    if (c == 0 || c > 32) return true;
    const std::uint64_t first = (b >> 3) + 2;
    const std::uint64_t end = ((b + c + 7) >> 3) + 2;
    // The field's last byte may be the answer's last byte; nothing past it is read.
    if (end > n) return true;
    if (r[0] != (m_Field.nServiceId | 0x40) || r[1] != m_Field.nLocalId) return true;
    // Bits count from the low end of the big-endian number. Position 12 and count 8 read r[3] and
    // r[4]; 0x12 0x34 gives 0x1234 >> 4, masked to 0x23. At most five bytes are read, which fit in
    // 64 bits.
    const std::uint64_t number = platform::ReadBigEndian<std::uint64_t>(r + first, end - first);
    const std::uint64_t bits = (number >> (b & 7)) & ((std::uint64_t{1} << c) - 1);
    const double x = static_cast<double>(bits) * m_Field.dScale + m_Field.dOffset;
    // With a lower bound of 5, flags 1 reject x = 5 and flags 3 accept it. The comparisons are
    // negated so that a NaN fails a bound that is present.
    if (m_Bounds.nLowerFlags & 1) {
        if ((m_Bounds.nLowerFlags & 2) ? !(x >= m_Bounds.dLower) : !(x > m_Bounds.dLower)) return false;
    }
    if (m_Bounds.nUpperFlags & 1) {
        if ((m_Bounds.nUpperFlags & 2) ? !(x <= m_Bounds.dUpper) : !(x < m_Bounds.dUpper)) return false;
    }
    return true;
}
