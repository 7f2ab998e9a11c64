// Preconditions of an active-test control: a DTC that must (not) be present,
// a data field within limits, or a scaled bit field within bounds.
#ifndef QUENTA_CORE_ITEMS_CTRL_COND_H
#define QUENTA_CORE_ITEMS_CTRL_COND_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dbmodule/db_records.h"

class CDbTableCache;

class CCtrlCond {
public:
    CCtrlCond() = default;
    virtual ~CCtrlCond() = default;

    // Loads the condition record of that id; the condition stays invalid when
    // the record is missing or its option bit does not apply.
    virtual void Init(std::uint32_t condId, const CDbTableCache& cache) = 0;
    // TRUE when the condition holds, or when the response is not one it judges.
    virtual bool Evaluate(const std::uint8_t* response, std::size_t length) const = 0;
    virtual std::unique_ptr<CCtrlCond> Clone() const = 0;
    // Copies the request; false for a condition that is not valid.
    bool GetRequest(DB_REQUEST* request) const;

    bool IsValid() const { return m_bValid; }
    const std::string& GetMessage() const { return m_strMessage; }

    bool m_bValid = false;
    std::uint32_t m_nCondId = 0;
    std::uint32_t m_nCondFlags = 0;
    std::uint8_t m_nOptIndex = 0;
    std::uint8_t m_nOptMask = 0;
    DB_REQUEST m_Request = {};
    std::string m_strMessage;

protected:
    CCtrlCond(const CCtrlCond&) = default;
    CCtrlCond& operator=(const CCtrlCond&) = default;
    void SetMessage(const char* key);
    // Finds the record of `id` and takes the fields every condition record
    // begins with; null, and the condition left invalid, when it is missing
    // or its option bit does not apply.
    template <typename Rec>
    const Rec* TakeRecord(const Rec* table, std::uint32_t count, std::uint32_t id,
                          const CDbTableCache& cache);
};

class CCtrlCondDtc : public CCtrlCond {
public:
    CCtrlCondDtc() = default;
    void Init(std::uint32_t condId, const CDbTableCache& cache) override;
    bool Evaluate(const std::uint8_t* response, std::size_t length) const override;
    std::unique_ptr<CCtrlCond> Clone() const override { return std::make_unique<CCtrlCondDtc>(*this); }

    std::uint16_t m_wCodeMask = 0;
    std::uint16_t m_wCodeValue = 0;
    std::uint8_t m_nStatusMask = 0;
    std::uint8_t m_nStatusValue = 0;
};

class CCtrlCondData : public CCtrlCond {
public:
    CCtrlCondData() = default;
    void Init(std::uint32_t condId, const CDbTableCache& cache) override;
    bool Evaluate(const std::uint8_t* response, std::size_t length) const override;
    std::unique_ptr<CCtrlCond> Clone() const override { return std::make_unique<CCtrlCondData>(*this); }

    std::uint32_t m_nByteOffset = 0;
    std::uint32_t m_nLength = 0;
    std::uint32_t m_nMask = 0;
    std::uint32_t m_nLower = 0;
    std::uint32_t m_nUpper = 0;
};

// The field of a packed-format data item that a value condition tests.
struct PACKED_VALUE_FIELD {
    std::uint8_t nServiceId;
    std::uint8_t nLocalId;
    std::uint32_t nBitPos;
    std::uint32_t nBitCount;
    double dScale;
    double dOffset;
};

// The bounds of a packed-format value condition; flag bit 0 = bound present,
// bit 1 = the bound itself is allowed.
struct PACKED_VALUE_BOUNDS {
    std::uint32_t nLowerFlags;
    double dLower;
    std::uint32_t nUpperFlags;
    double dUpper;
    const char* pszMessageKey;
};

class CCtrlCondValue : public CCtrlCond {
public:
    CCtrlCondValue() = default;
    void Init(std::uint32_t, const CDbTableCache&) override {}
    void InitFromPacked(const PACKED_VALUE_BOUNDS& bounds, const PACKED_VALUE_FIELD& field);
    bool Evaluate(const std::uint8_t* response, std::size_t length) const override;
    std::unique_ptr<CCtrlCond> Clone() const override { return std::make_unique<CCtrlCondValue>(*this); }

    PACKED_VALUE_BOUNDS m_Bounds = {};
    PACKED_VALUE_FIELD m_Field = {};
};

#endif
