// The decisions of the DTC screen without a window: the categories the
// vehicle offers, reading the answer (joined frames, count bounded by what
// arrived), sorting and counting per category, the rows and group titles
// for the text list, the polling loop, F2 and printing, the column widths
// of its settings file.
// Error rule of the screens: they pass result codes (core/comm/result_code.h): a reply's status,
// or the program's own code for an answer that cannot be used, goes to the host's error display;
// the other answers are bool, or 0/1 where a control's sink asks for a number.
#ifndef QUENTA_SCREENS_DTC_DTC_LOGIC_H
#define QUENTA_SCREENS_DTC_DTC_LOGIC_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/textlist/text_list.h"
#include "core/comm/obd_messages.h"
#include "core/comm/pass_thru_requests.h"
#include "screens/dtc/dtc_screen_host.h"

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

struct DTC_CATEGORY {
    const char* key;
    std::uint8_t mask;
    std::uint8_t value;
    std::uint8_t optIndex;
    std::uint8_t optMask;
};
constexpr int kDtcCategoryCount = 3;
extern const DTC_CATEGORY kDtcCategories[kDtcCategoryCount];
// Generic OBD-II: stored, pending and permanent codes; an entry's status is the
// service id of the answer that named it (0x43, 0x47, 0x4A).
extern const DTC_CATEGORY kObdDtcCategories[kDtcCategoryCount];

struct DTC_COLUMN {
    const char* key;
    std::uint32_t align;
    std::int32_t width;
    std::uint32_t content;
};
constexpr int kDtcColumnCount = 2;
extern const DTC_COLUMN kDtcColumns[kDtcColumnCount];
extern const FUNCKEY_DEF kDtcFuncKeys[kFuncKeyCount];

struct DTC_ENTRY {
    std::uint16_t code;
    std::uint8_t status;
    std::uint32_t ecu = 0;  // generic OBD-II: the ECU that named the code
};

// The DTC records of a readDiagnosticTroubleCodesByStatus answer: the count
// byte after the service id, bounded by the whole records the (joined)
// answer holds; none when the answer is too short for the count.
std::vector<DTC_ENTRY> ReadDtcAnswer(const PASSTHRU_MSG& response);

// The codes of a generic OBD-II DTC request's answers (the response and those
// collected after it), each with its ECU; malformed answers name none.
std::vector<DTC_ENTRY> ReadObdDtcAnswers(ObdBus bus, const PASSTHRU_MSG& response,
                                         const std::vector<PASSTHRU_MSG>& more);

// The list's content for one answer; the records point into its own texts.
class CDtcListContent {
public:
    std::vector<LIST_GROUP> m_Groups;
    std::vector<std::string> m_Titles;
    std::vector<std::vector<LIST_ROW_DEF>> m_Rows;
    std::vector<std::vector<std::string>> m_Codes;
    std::vector<std::vector<std::string>> m_Descriptions;
    std::vector<int> m_Counts;
};

// What the DTC screen asks of its text list.
class IDtcListView {
public:
    virtual ~IDtcListView() = default;
    virtual void SetRows(int groupCount, const LIST_GROUP* groups) = 0;
};

class CDtcLogic {
public:
    CDtcLogic(IDiagScreenHost& host, IDtcListView& list);

    // Creation: the function record (nullptr refuses the screen) and the offered categories.
    bool Attach(const DB_FUNC_DTC* record);
    const std::vector<const DTC_CATEGORY*>& Categories() const { return m_Categories; }

    void OnActivate();
    void OnTransactionDone(PT_TRANSACTION* transaction, std::uint32_t status);
    void OnFuncKeyF2();
    // Printing: replies are ignored between the two; polling resumes after.
    void BeginPrinting() { m_bPrinting = true; }
    void EndPrinting();

    // The groups of sorted, kept records for the offered categories.
    CDtcListContent BuildContent(std::vector<DTC_ENTRY> entries) const;

    // Columns: widths as the settings hold them; the text list reports drags.
    std::int32_t ColumnWidth(int column) const { return m_Widths[column]; }
    int OnColumnWidth(int column, int width);
    void SaveSettings(platform::CArchiveWriter& ar) const;
    void LoadSettings(platform::CArchiveReader& ar, const std::function<void(int&)>& scale);

    bool IsF2Pending() const { return m_bF2Pending; }
    std::uint32_t Redraws() const { return m_nRedraws; }
    const PT_TRANSACTION& Transaction() const { return m_Transaction; }

private:
    void SetKeys();
    void Send();
    // Generic OBD-II: the three DTC services are asked in turn; the list shows them together.
    void OnObdTransaction(std::uint32_t status);
    void Show(const std::vector<DTC_ENTRY>& entries);

    IDiagScreenHost& m_Host;
    IDtcListView& m_List;
    const DB_FUNC_DTC* m_pRecord = nullptr;
    PT_TRANSACTION m_Transaction;
    PASSTHRU_MSG m_Request{};
    PASSTHRU_MSG m_Response{};
    PASSTHRU_MSG m_Previous{};
    std::vector<const DTC_CATEGORY*> m_Categories;
    bool m_bF2Pending = false;
    bool m_bPrinting = false;
    std::int32_t m_Widths[kDtcColumnCount];
    std::uint32_t m_nRedraws = 0;
    bool m_bObd = false;
    int m_nObdStep = 0;
    ObdBus m_ObdBus = ObdBus::kIso14230;
    std::vector<PASSTHRU_MSG> m_ObdMore;
    std::vector<DTC_ENTRY> m_ObdEntries;
    std::vector<DTC_ENTRY> m_ObdShown;
    bool m_bObdShown = false;
};

#endif
