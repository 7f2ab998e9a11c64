// A scripted host for the trouble-code and freeze-frame screens' decisions:
// requests are built for a fixed session and kept, replies are handed in by
// the test, message boxes answer as told and everything else is logged.
#ifndef QUENTA_TESTS_SCREENS_DTC_DTC_TEST_SUPPORT_H
#define QUENTA_TESTS_SCREENS_DTC_DTC_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/win_names.h"
#include "screens/dtc/dtc_logic.h"
#include "screens/dtc/dtc_screen_host.h"

class FakeScreenHost : public IDiagScreenHost {
public:
    FakeScreenHost();

    void BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) override;
    void PostTransaction(PT_TRANSACTION* transaction) override;
    bool IsWaitingReply() const override { return Waiting; }
    bool CheckPendingClose() override;
    bool IsLeaving() const override { return ClosePending || Closed; }
    bool IsModal() const override { return ModalDepth > 0; }
    std::uint32_t GetLastError() const override { return LastError; }
    void SetLastError(std::uint32_t code) override { LastError = code; }
    void ShowError(std::uint32_t code) override;
    void DeferError() override { Log.push_back("defer"); }
    int ShowMessage(const std::string& text, unsigned type) override;
    bool ChangeForm(std::uint32_t formId) override;
    void SetFuncKey(int index, const FUNCKEY_DEF& def) override {
        Keys[static_cast<std::size_t>(index)] = def;
    }
    bool TestOption(std::uint8_t index, std::uint8_t mask) const override {
        return mask == 0 || (Options[index] & mask) != 0;
    }
    DTC_TEXT GetDtcText(std::uint16_t code, std::uint8_t status) const override;
    std::string LookupText(const std::string& key) const override;

    // The manager's dispatch: the waiter leaves the queue, then its handler runs.
    template <class Logic>
    void Reply(Logic& logic, std::uint32_t status) {
        Waiting = false;
        logic.OnTransactionDone(Posted.empty() ? nullptr : Posted.back(), status);
    }
    // Log entries since the last call.
    std::vector<std::string> Take();

    bool Waiting = false;
    bool ClosePending = false;
    bool Closed = false;
    int ModalDepth = 0;
    std::uint32_t LastError = 0;
    int BoxAnswer = win::IDYES;
    bool ChangeResult = true;
    // Runs inside a message box, as events delivered while it is open.
    std::function<void()> DuringBox;
    std::uint8_t Options[256] = {};
    std::map<std::string, std::string> Texts;
    // Descriptions by code text ("P0301"); others are "text of" the code.
    std::map<std::string, std::string> Descriptions;
    std::vector<PT_TRANSACTION*> Posted;
    std::vector<std::string> Log;
    FUNCKEY_DEF Keys[kFuncKeyCount] = {};
};

// The list's rows as text: "[title] code=description ... #group id" per group.
class RecordingList : public IDtcListView {
public:
    void SetRows(int groupCount, const LIST_GROUP* groups) override {
        std::string text;
        for (int g = 0; g < groupCount; ++g) {
            if (!text.empty()) text += " ";
            text += "[" + std::string(groups[g].title) + "]";
            for (int r = 0; r < groups[g].rowCount; ++r)
                text += std::string(" ") + groups[g].rows[r].texts[0] + "=" + groups[g].rows[r].texts[1];
            text += " #" + std::to_string(groups[g].id);
        }
        Shown.push_back(text);
    }
    std::vector<std::string> Shown;
};

// A received message: a 3-byte header whose format byte announces
// `announced` data bytes (default: all of them), the data, no checksum (the
// thread drops it) - as a joined multi-frame answer arrives.
PASSTHRU_MSG Answer(const std::vector<std::uint8_t>& data, int announced = -1);

// A generic OBD-II answer on ISO 14230-4 from the ECU at `ecu` to the tester, with its checksum.
PASSTHRU_MSG ObdKLineAnswer(std::uint8_t ecu, const std::vector<std::uint8_t>& data);

// The data bytes (header and checksum removed) of a built request.
std::vector<std::uint8_t> RequestData(const PASSTHRU_MSG& request);

#endif
