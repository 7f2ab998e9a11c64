// Form ids and the screen classes they open.
#ifndef QUENTA_CORE_SESSION_FORM_ID_H
#define QUENTA_CORE_SESSION_FORM_ID_H

#include <cstdint>

// Bit 31 of a form id: the screen shows data loaded from a file.
constexpr std::uint32_t kFormFromFile = 0x80000000u;
constexpr std::uint32_t kFormIdMask = 0x0FFFFFFFu;

// Screen type ids, as stored in every screen settings file.
enum ScreenTypeId : std::uint32_t {
    kTypeMenu = 1,
    kTypeInitEcu = 2,
    kTypeDataList = 3,
    kTypeDtc = 4,
    kTypeClearDtc = 5,
    kTypeFreezeFrame = 6,
    kTypeActiveControl = 7,
    kTypeAbsHu = 8,
    kTypeDataDump = 9,
    kTypeDataDumpAc = 10,
    kTypeLoad = 0x10,
};

// The screen classes a form id can open. Start-diagnosis and ECU
// initialisation share type id 2 but are different classes, so factories are
// registered by class.
enum class FormClass : std::uint32_t {
    kMenu,
    kInitEcu,
    kStartDiag,
    kDataList,
    kDtc,
    kClearDtc,
    kFreezeFrame,
    kActiveControl,
    kAbsHu,
    kDataDump,
    kDataDumpAc,
    kCount
};

enum class FormAction {
    kNone,           // opens nothing: the open fails
    kScreen,         // construct a screen of `cls`
    kLoadDataFile,   // 0xF0000
    kOpenManual,     // 0xF0001
    kShowModelList,  // 0xF0002
    kEcuLink,        // 0x320000..0x32FFFF: select the system, then its first form
};

struct FormDecision {
    FormAction action = FormAction::kNone;
    FormClass cls = FormClass::kCount;
    std::uint32_t typeId = 0;
};

// What OpenForm does with a form id; `withArchive` tells whether screen data
// comes from a data file (active-control ids then open a data list).
FormDecision DecideForm(std::uint32_t formId, bool withArchive);

std::uint32_t TypeIdOf(FormClass cls);

#endif
