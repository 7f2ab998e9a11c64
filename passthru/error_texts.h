// The texts of the library's status codes and extended codes, and its version strings.
#ifndef QUENTA_PASSTHRU_ERROR_TEXTS_H
#define QUENTA_PASSTHRU_ERROR_TEXTS_H

#include <cstdint>

namespace zeph {

extern const char* const kDllVersion;  // "01.00"
extern const char* const kApiVersion;  // "02.02"

// Text of a J2534 status 0..21, or null.
const char* StatusText(std::uint32_t status);
// Text of an extended cause n (high word 0x8000 + n), or null.
const char* ExtendedText(std::uint32_t n);
// The text of ERR_EXCEEDED_LIMIT when the filter table, not the periodic table, is full.
extern const char* const kFilterLimitText;

// The description PassThruGetLastError gives for a stored code: null when there is none. A plain
// ERR_FAILED (no extended cause) has the status's own text.
const char* LastErrorText(std::uint32_t lastError, bool extendedCodes);

}  // namespace zeph

#endif  // QUENTA_PASSTHRU_ERROR_TEXTS_H
