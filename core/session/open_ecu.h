// What the manager does with an identified ECU: open its database and its
// first screen, optionally after the technician confirmed the identification
// in a pick list.
#ifndef QUENTA_CORE_SESSION_OPEN_ECU_H
#define QUENTA_CORE_SESSION_OPEN_ECU_H

#include <cstdint>
#include <string>

struct DB_ECU;

class IOpenEcuHost {
public:
    virtual ~IOpenEcuHost() = default;
    // Replaces the database; the ECU record of the identification or null.
    virtual const DB_ECU* LoadDatabase(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) = 0;
    virtual bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags) = 0;
    virtual void ShowError(std::uint32_t code) = 0;
    virtual std::uint32_t GetAvailableItems() = 0;
    // Runs the pick list of the session's system; false when cancelled.
    virtual bool PickEcuIdent(std::string& chosen) = 0;
};

// Opens the ECU's database and its first screen; the calling screen leaves
// when the ECU is unknown or the pick is cancelled. `pickInProgress` is the
// session's flag.
bool OpenEcu(IOpenEcuHost& host, bool& pickInProgress, const std::uint8_t ident1[16],
             const std::uint8_t ident2[16], std::uint32_t popFlags);

#endif
