// Form ids and the screen classes they open. The screen families claim their
// form-id ranges from their own folders (screens/<family>/*_forms.cpp); core
// keeps only the ids that open no screen and the placeholder of a loading file.
// Error rule: registration answers false when it refuses a claim; deciding an
// id no family claims gives FormAction::kNone.
#ifndef QUENTA_CORE_SESSION_FORM_ID_H
#define QUENTA_CORE_SESSION_FORM_ID_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bit 31 of a form id: the screen shows data loaded from a file.
constexpr std::uint32_t kFormFromFile = 0x80000000u;
constexpr std::uint32_t kFormIdMask = 0x0FFFFFFFu;

// The type id of the file placeholder, which no form id opens.
constexpr std::uint32_t kTypeLoad = 0x10;

// A screen class by its name; window factories are registered by it, since
// two classes may share a type id (start-diagnosis and ECU initialisation).
using FormClass = std::string_view;

enum class FormAction {
    kNone,           // opens nothing: the open fails
    kScreen,         // construct a screen of `cls`
    kLoadDataFile,   // 0xF0000
    kOpenManual,     // 0xF0001
    kShowModelList,  // 0xF0002
    kEcuLink,        // 0x320000..0x32FFFF: select the system, then its first form
};

// Which openings a claim answers: every one, only those without screen data
// from a file, or only those with it.
enum class FormSource { kAny, kLive, kArchive };

// A family's claim: the ids first..last (of id & kFormIdMask) open `cls`.
struct FormRange {
    std::uint32_t first;
    std::uint32_t last;
    FormSource source;
    const char* cls;
    std::uint32_t typeId;  // stored in every screen settings file
    bool showsDataFile;    // the class shows a data file's recording
};

struct FormDecision {
    FormAction action = FormAction::kNone;
    FormClass cls;
    std::uint32_t typeId = 0;
    bool showsDataFile = false;
};

// The claims of the families. The program has one (FormRegistry()); tests
// make their own.
class CFormRegistry {
public:
    // False, with the reason kept in Refusals(), when the range is empty,
    // touches an id core keeps, or meets another claim for the same openings.
    bool Add(const FormRange& range);
    FormDecision Decide(std::uint32_t formId, bool withArchive) const;
    // The type id of a class; 0 for a class no family registered.
    std::uint32_t TypeIdOf(FormClass cls) const;
    const std::vector<std::string>& Refusals() const { return m_vecRefusals; }

private:
    std::vector<FormRange> m_vecRanges;
    std::vector<std::string> m_vecRefusals;
};

CFormRegistry& FormRegistry();

// FormRegistry().Add; true when accepted, so that it can initialise a static.
bool RegisterFormRange(const FormRange& range);

// What OpenForm does with a form id; `withArchive` tells whether screen data
// comes from a data file (a family may claim ids for one case only).
FormDecision DecideForm(std::uint32_t formId, bool withArchive);

std::uint32_t TypeIdOf(FormClass cls);

#endif
