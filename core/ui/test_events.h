// The events the program reports to the window tests, as "quenta: <text>"
// lines on stderr. The program reports through these names and the tests
// build what they await from them, so both sides share one text. Constants
// are whole events or the fixed start of an event whose rest is data;
// functions build the events that carry values.
#ifndef QUENTA_CORE_UI_TEST_EVENTS_H
#define QUENTA_CORE_UI_TEST_EVENTS_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace testevent {

// Each event is one stderr line: this prefix, the event's text, a line feed.
inline constexpr char kLinePrefix[] = "quenta: ";

namespace detail {

// The head comes in by value, so a caller's temporary is moved in, extended and moved out again.
// That makes nesting cheap: Join(Join("screen closed", " "), "12") gives "screen closed 12". No
// separator is added, so a blank must already stand in the head or the tail.
inline std::string Join(std::string text, const std::string& tail) {
    text += tail;
    return text;
}

// Nothing is put between head and width, so the head brings its own trailing blank: Size("option
// sheet ", 640, 480) gives "option sheet 640x480". The head must not be null, since a std::string
// is built from it.
inline std::string Size(const char* head, long width, long height) {
    std::string text = head;
    text += std::to_string(width);
    text += 'x';
    text += std::to_string(height);
    return text;
}

inline std::string Placement(const char* head, long width, long height, long x, long y) {
    std::string text = Size(head, width, height);
    // The plus is written whatever the sign of the number, so a negative coordinate keeps its
    // minus after it: 800, 600, 10, -5 ends in "800x600+10+-5".
    text += '+';
    text += std::to_string(x);
    text += '+';
    text += std::to_string(y);
    return text;
}

}  // namespace detail

// The stderr line of an event, without its line feed.
inline std::string Line(const std::string& event) {
    // Report stores the bare event and adds the prefix only on stderr, so await actions take the
    // event text itself and this form is for reading stderr. With QUENTA_TEST_HOOK=time the
    // printed line goes on with the elapsed milliseconds, so there it only starts with this text.
    return detail::Join(kLinePrefix, event);
}

// Start-up and the frame.
inline constexpr char kStart[] = "start";
inline constexpr char kAnotherInstanceRuns[] = "another instance runs";
inline constexpr char kFolders[] = "folders";
inline constexpr char kNoUsableDictionary[] = "no usable dictionary";
// Waits compare from the first character, so a wait for this is not met by "no usable dictionary",
// which merely ends in the word.
inline constexpr char kDictionary[] = "dictionary";
inline constexpr char kFrameNotCreated[] = "frame not created";
inline constexpr char kFrameShown[] = "frame shown";
inline constexpr char kExit[] = "exit";
inline constexpr char kFrameClosed[] = "frame closed";
// A close asked for while a box is open, carried out when the box has ended.
inline constexpr char kCloseWaitsForBox[] = "close waits for the open box";
inline constexpr char kFramePainted[] = "frame painted";
inline constexpr char kFrameWindow[] = "frame window ";
// Size first, then position. All four are longs, so swapped arguments still compile and show up
// only as wrong text.
inline std::string FrameWindow(long width, long height, long x, long y) {
    return detail::Placement(kFrameWindow, width, height, x, y);
}
// A wait is met by any report that starts with its text. This one is therefore also met by "menu
// item ...", "menu activated ..." and the "menu <id>" of the menu action.
inline constexpr char kMenu[] = "menu";
inline constexpr char kBars[] = "bars";
inline constexpr char kCatalogue[] = "catalogue";
// Also the start of "settings loaded", "settings not loaded" and "settings not saved". None of
// those three starts another, so wait for one of them when the outcome matters.
inline constexpr char kSettings[] = "settings";
inline constexpr char kSettingsLoaded[] = "settings loaded";
inline constexpr char kSettingsNotLoaded[] = "settings not loaded";
inline constexpr char kSettingsNotSaved[] = "settings not saved";
inline constexpr char kFocusGivenToActiveScreen[] = "focus given to the active screen";
inline constexpr char kLampActive[] = "lamp active";
inline constexpr char kLampIdle[] = "lamp idle";
inline constexpr char kAssert[] = "assert ";
inline std::string Assert(const std::string& file, int line, const std::string& cond,
                          const std::string& msg) {
    std::string text = kAssert;
    text += file;
    text += ':';
    text += std::to_string(line);
    text += ' ';
    text += cond;
    text += ' ';
    text += msg;
    return text;
}
inline constexpr char kMessageBox[] = "message box: ";
inline std::string MessageBox(const std::string& text) {
    return detail::Join(kMessageBox, text);
}
// "help shown" and "help page missing" start with this too, so a wait for a help request needs the
// number that Help adds.
inline constexpr char kHelp[] = "help ";
inline std::string Help(unsigned long data) {
    return detail::Join(kHelp, std::to_string(data));
}
inline constexpr char kHelpShown[] = "help shown";
inline constexpr char kHelpPageMissing[] = "help page missing";

// The manager and its screens.
inline constexpr char kScreenClosed[] = "screen closed";
// The constant has no trailing blank because it also serves as an event without a number; the
// blank is added here. As waits compare starts, ScreenClosed(12) is also met by a report for form
// 120.
inline std::string ScreenClosed(unsigned long formId) {
    return detail::Join(detail::Join(kScreenClosed, " "), std::to_string(formId));
}
inline constexpr char kInterfaceOpenResult[] = "interface open result";
inline std::string InterfaceOpenResult(long result) {
    return detail::Join(detail::Join(kInterfaceOpenResult, " "), std::to_string(result));
}
inline constexpr char kMainMenuOpened[] = "main menu opened";
inline constexpr char kMainMenuNotOpened[] = "main menu not opened";
inline constexpr char kMenuActivated[] = "menu activated ";
inline std::string MenuActivated(int reason) {
    return detail::Join(kMenuActivated, std::to_string(reason));
}
inline constexpr char kMenuAskedToClose[] = "menu asked to close";
inline constexpr char kMenuItem[] = "menu item ";
// The flags are written in decimal: bits 1 and 8 together appear as 9. The label comes last, so
// blanks inside it cannot be mistaken for the end of a field.
inline std::string MenuItem(unsigned long flags, const std::string& label) {
    std::string text = kMenuItem;
    text += std::to_string(flags);
    text += ' ';
    text += label;
    return text;
}
inline constexpr char kEcuOpened[] = "ecu opened";
inline constexpr char kEcuNotOpened[] = "ecu not opened";
inline constexpr char kSystemSelected[] = "system selected ";
inline std::string SystemSelected(long linkId) {
    return detail::Join(kSystemSelected, std::to_string(linkId));
}
inline constexpr char kUnits[] = "units ";
inline std::string Units(const std::string& key) {
    return detail::Join(kUnits, key);
}
inline constexpr char kFrameNumberAsked[] = "frame number asked";
inline constexpr char kFrameNumberKept[] = "frame number kept";
// "frame number asked" and "frame number kept" share this start, so a wait for an entered number
// should be built with FrameNumber.
inline constexpr char kFrameNumber[] = "frame number ";
inline std::string FrameNumber(const std::string& number) {
    return detail::Join(kFrameNumber, number);
}

// Files, settings files and printing.
inline constexpr char kFileDialogWithoutAnswer[] = "file dialog without answer";
// AnswerFileChooser reports this after taking the answer off its queue, with the answer as the
// test wrote it: "file dialog save /tmp/a.txt|12|note", or "file dialog open cancel". The bars are
// split into fields only afterwards.
inline std::string FileDialog(bool save, const std::string& answer) {
    std::string text = "file dialog ";
    text += save ? "save " : "open ";
    text += answer;
    return text;
}
// AnswerFileChooser reports the title, then the folder, then the answer or the lack of one. A
// chain of awaitnew waits has to name them in that order, since each wait looks only past the
// report found before.
inline constexpr char kFileDialogTitle[] = "file dialog title ";
inline std::string FileDialogTitle(const std::string& title) {
    return detail::Join(kFileDialogTitle, title);
}
inline constexpr char kFileDialogFolder[] = "file dialog folder ";
inline std::string FileDialogFolder(const std::string& folder) {
    return detail::Join(kFileDialogFolder, folder);
}
inline constexpr char kPrintFailed[] = "print failed: ";
inline std::string PrintFailed(const std::string& error) {
    return detail::Join(kPrintFailed, error);
}
inline constexpr char kSystemSettingsRefused[] = "system settings refused: ";
inline std::string SystemSettingsRefused(const std::string& error) {
    return detail::Join(kSystemSettingsRefused, error);
}
// The flag names the operation that failed, not its outcome: true gives "screen settings not read:
// ", false gives "screen settings not written: ", each followed by the error.
inline std::string ScreenSettingsNot(bool load, const std::string& error) {
    std::string text = "screen settings not ";
    text += load ? "read: " : "written: ";
    text += error;
    return text;
}
inline std::string SystemSettingsNot(bool load, const std::string& error) {
    std::string text = "system settings not ";
    text += load ? "read: " : "written: ";
    text += error;
    return text;
}
inline constexpr char kDataFileLoaded[] = "data file loaded";
inline constexpr char kDataFileNotLoaded[] = "data file not loaded";
inline constexpr char kDataFileSaved[] = "data file saved";
inline constexpr char kDataFileNotSaved[] = "data file not saved";
inline constexpr char kComparisonDataLoaded[] = "comparison data loaded";
inline constexpr char kComparisonDataNotLoaded[] = "comparison data not loaded";
// Here the flag is the outcome, unlike in the two settings functions above. ComparisonData(true,
// 2) gives "comparison data loaded 2"; waiting for the constant alone accepts any set.
inline std::string ComparisonData(bool loaded, int set) {
    std::string text = loaded ? kComparisonDataLoaded : kComparisonDataNotLoaded;
    text += ' ';
    text += std::to_string(set);
    return text;
}
inline constexpr char kPrinted[] = "printed";
inline constexpr char kNotPrinted[] = "not printed";
// The first row of each page as a screen laid out its printout or preview:
// "print rows printer 0 18 40" or "print rows preview 0 18 40".
inline constexpr char kPrintRowsPrinter[] = "print rows printer";
inline constexpr char kPrintRowsPreview[] = "print rows preview";
inline std::string PrintRows(bool preview, const std::vector<int>& pageStarts) {
    std::string text = preview ? kPrintRowsPreview : kPrintRowsPrinter;
    // Each row brings its own leading blank, so no blank trails and an empty list leaves just the
    // head. A wait for rows 0 and 18 is also met by a report of 0, 18 and 40, so it does not prove
    // that there were only two pages.
    for (int row : pageStarts) text += ' ' + std::to_string(row);
    return text;
}
inline constexpr char kPrintPreviewShown[] = "print preview shown";
inline constexpr char kPrintPreviewNotShown[] = "print preview not shown";
inline constexpr char kReviewPlaceholderPushed[] = "review placeholder pushed";

// The option sheet and its pages.
inline constexpr char kInterfaceList[] = "interface list ";
// InterfaceList(true, 2, 0) gives "interface list hidden, 2 registrations, selection 0": an
// embedded list is the hidden one. The selection is signed, so a negative index appears with its
// minus.
inline std::string InterfaceList(bool embedded, std::size_t registrations, int selected) {
    std::string text = kInterfaceList;
    text += embedded ? "hidden" : "shown";
    text += ", ";
    text += std::to_string(registrations);
    text += " registrations, selection ";
    text += std::to_string(selected);
    return text;
}
inline constexpr char kOptionSheet[] = "option sheet ";
inline std::string OptionSheet(long width, long height, bool resizable) {
    std::string text = detail::Size(kOptionSheet, width, height);
    // The word is added only when true and nothing marks its absence. A wait for "option sheet
    // 640x480" is therefore also met by "option sheet 640x480 resizable".
    if (resizable) text += " resizable";
    return text;
}
inline constexpr char kOptionPageShown[] = "option page shown ";
inline std::string OptionPageShown(long helpContext) {
    return detail::Join(kOptionPageShown, std::to_string(helpContext));
}
inline constexpr char kDeviceSetupPageNone[] = "device setup page none";
// Also the start of "device setup page none", so a wait for this alone is met with or without a
// page. The text from DeviceSetupPage goes on with " ports " and tells the two apart.
inline constexpr char kDeviceSetupPage[] = "device setup page";
// The port and rate lists arrive as finished strings and go in unchanged, so the caller's
// separators and order are part of the text a test has to match.
inline std::string DeviceSetupPage(const std::string& ports, const std::string& rates,
                                   const std::string& port, const std::string& baud, bool baudEnabled) {
    std::string text = kDeviceSetupPage;
    text += " ports ";
    text += ports;
    text += "; rates ";
    text += rates;
    text += "; selected ";
    text += port;
    text += ", ";
    text += baud;
    text += baudEnabled ? "; baud list enabled" : "; baud list disabled";
    return text;
}
inline constexpr char kDeviceSetupSaved[] = "device setup saved";
// DeviceSetupSaved("COM1", "9600", 0) gives "device setup saved COM1, 9600: 0". The status comes
// last and in decimal, so a test can leave it out and wait for the port and rate alone.
inline std::string DeviceSetupSaved(const std::string& port, const std::string& baud, long status) {
    std::string text = kDeviceSetupSaved;
    text += ' ';
    text += port;
    text += ", ";
    text += baud;
    text += ": ";
    text += std::to_string(status);
    return text;
}
inline constexpr char kDeviceSetupCancelled[] = "device setup cancelled";
// The library's device test: its status and report, lines joined by " | ".
inline constexpr char kDeviceSetupTested[] = "device setup tested ";
inline std::string DeviceSetupTested(long status, const std::string& report) {
    std::string text = kDeviceSetupTested;
    text += std::to_string(status);
    text += ": ";
    for (char c : report) {
        // An event has to stay on one line, so "ok\ndone" becomes "ok | done". A line feed at the
        // end of the report leaves a trailing " | ", and a carriage return passes through
        // unchanged.
        if (c == '\n')
            text += " | ";
        else
            text += c;
    }
    return text;
}

// About, model list, manual, CID list.
inline constexpr char kAboutRow[] = "about row ";
// The fields are parted by bars without blanks, and an empty one keeps its place: an empty type
// gives "about row a.dll||1.2".
inline std::string AboutRow(const std::string& file, const std::string& type, const std::string& version) {
    std::string text = kAboutRow;
    text += file;
    text += '|';
    text += type;
    text += '|';
    text += version;
    return text;
}
// "about row " with its blank does not start "about rows 5", so a wait for a single row is not met
// by the count.
inline constexpr char kAboutRows[] = "about rows";
inline std::string AboutRows(std::size_t count) {
    return detail::Join(detail::Join(kAboutRows, " "), std::to_string(count));
}
inline constexpr char kModelListFile[] = "model list file ";
inline std::string ModelListFile(const std::string& path) {
    return detail::Join(kModelListFile, path);
}
inline constexpr char kModelListNotRead[] = "model list not read ";
inline std::string ModelListNotRead(const std::string& path) {
    return detail::Join(kModelListNotRead, path);
}
inline constexpr char kModelListRows[] = "model list rows ";
inline std::string ModelListRows(std::size_t rows, std::size_t columns) {
    std::string text = kModelListRows;
    text += std::to_string(rows);
    text += " columns ";
    text += std::to_string(columns);
    return text;
}
inline constexpr char kModelListWindow[] = "model list window ";
inline std::string ModelListWindow(long width, long height, long x, long y) {
    return detail::Placement(kModelListWindow, width, height, x, y);
}
// The columns' total width and the width the list shows them in.
inline constexpr char kModelListColumns[] = "model list columns ";
inline std::string ModelListColumnsFit(int columns, int shown) {
    // The first plus works because its right side is a std::string; two bare literals could not be
    // added. 500 and 480 give "model list columns 500 in 480".
    return kModelListColumns + std::to_string(columns) + " in " + std::to_string(shown);
}
inline constexpr char kModelListClosed[] = "model list closed ";
inline std::string ModelListClosed(long width, long height) {
    return detail::Size(kModelListClosed, width, height);
}
inline constexpr char kManualNotFound[] = "manual not found";
inline constexpr char kManualNotOpened[] = "manual not opened: ";
inline std::string ManualNotOpened(const std::string& error) {
    return detail::Join(kManualNotOpened, error);
}
inline constexpr char kManualOpened[] = "manual opened ";
inline std::string ManualOpened(const std::string& path) {
    return detail::Join(kManualOpened, path);
}
inline constexpr char kCidListShown[] = "cid list shown";

// ECU initialisation and ABS air bleeding.
inline constexpr char kInitDialogShown[] = "init dialog shown";
inline constexpr char kInitDialogClosed[] = "init dialog closed";
inline constexpr char kStartDiagnosisOpened[] = "start diagnosis opened";
inline constexpr char kEcuInitialisationOpened[] = "ecu initialisation opened";
// The start-diagnosis walk has tried this many initialisation entries.
inline std::string InitProgress(int tried) {
    // The count ends the text, so a wait for "init progress 1" is also met by "init progress 12".
    return "init progress " + std::to_string(tried);
}
inline constexpr char kInitCancelled[] = "init cancelled";
inline constexpr char kEcuIdentified[] = "ecu identified ";
inline std::string EcuIdentified(const std::string& ident1, const std::string& ident2) {
    std::string text = kEcuIdentified;
    text += ident1;
    text += ' ';
    text += ident2;
    return text;
}
inline constexpr char kAbsWizardOpened[] = "abs wizard opened";
inline constexpr char kAbsWizardClosed[] = "abs wizard closed";
inline constexpr char kAbsPage[] = "abs page ";
inline std::string AbsPage(int index) {
    return detail::Join(kAbsPage, std::to_string(index));
}
// Built on the one-argument form so that both share a start: AbsPage(3, 1) gives "abs page 3 wheel
// 1", which also meets a wait for AbsPage(3).
inline std::string AbsPage(int index, int wheel) {
    std::string text = AbsPage(index);
    text += " wheel ";
    text += std::to_string(wheel);
    return text;
}
inline constexpr char kAbsRestWheel[] = "abs rest wheel ";
// The colon closes the wheel number, so a wait for wheel 1 cannot be met by a wheel 10.
inline std::string AbsRestWheel(int wheel, const std::string& rest) {
    std::string text = kAbsRestWheel;
    text += std::to_string(wheel);
    text += ": ";
    text += rest;
    return text;
}
inline constexpr char kAbsRunAnswered[] = "abs run answered ";
inline std::string AbsRunAnswered(int how) {
    return detail::Join(kAbsRunAnswered, std::to_string(how));
}

// Data dump.
inline constexpr char kDumpDialogOpened[] = "dump dialog opened ";
inline std::string DumpDialogOpened(unsigned long typeId) {
    return detail::Join(kDumpDialogOpened, std::to_string(typeId));
}
inline constexpr char kDumpDialogClosed[] = "dump dialog closed";
inline constexpr char kDumpStarted[] = "dump started ";
inline std::string DumpStarted(const std::string& lid) {
    return detail::Join(kDumpStarted, lid);
}
inline constexpr char kDumpHeld[] = "dump held";
inline std::string DumpHeld(unsigned long counter) {
    return detail::Join(detail::Join(kDumpHeld, " "), std::to_string(counter));
}
// Followed by " <byte>" in two hex digits for each byte sent.
inline constexpr char kDumpCommand[] = "dump command";
inline constexpr char kDumpAnswer[] = "dump answer";
// The counter follows the bare constant, so repeated awaitnew waits for kDumpAnswer step through
// successive answers without knowing their counters.
inline std::string DumpAnswer(unsigned long counter) {
    return detail::Join(detail::Join(kDumpAnswer, " "), std::to_string(counter));
}
inline constexpr char kDumpErrorHold[] = "dump error hold";
inline constexpr char kDumpExportFailed[] = "dump export failed";
inline constexpr char kDumpExitWaits[] = "dump exit waits";
inline constexpr char kDumpSaveAsked[] = "dump save asked";
inline constexpr char kDumpExported[] = "dump exported ";
inline std::string DumpExported(const std::string& path) {
    return detail::Join(kDumpExported, path);
}

// Triggers.
inline constexpr char kTriggerSetupOpened[] = "trigger setup opened ";
inline std::string TriggerSetupOpened(const std::string& item) {
    return detail::Join(kTriggerSetupOpened, item);
}
inline constexpr char kTriggerSetupOk[] = "trigger setup ok";
// The word " level " or " state " after the shared start tells which kind of trigger was
// confirmed: "trigger setup ok level 512" against "trigger setup ok state ON". A wait for
// kTriggerSetupOk accepts both.
inline std::string TriggerSetupOkLevel(unsigned long level) {
    return detail::Join(detail::Join(kTriggerSetupOk, " level "), std::to_string(level));
}
inline std::string TriggerSetupOkState(const std::string& state) {
    return detail::Join(detail::Join(kTriggerSetupOk, " state "), state);
}
// Followed by "|<column>" for the four other columns.
inline constexpr char kTriggerInfoRow[] = "trigger info row ";
inline constexpr char kTriggerInfoDtc[] = "trigger info dtc ";
inline std::string TriggerInfoDtc(const std::string& code) {
    return detail::Join(kTriggerInfoDtc, code);
}
inline constexpr char kTriggerInfoOpened[] = "trigger info opened";
inline constexpr char kTriggerWizardOpened[] = "trigger wizard opened";
inline constexpr char kTriggerWizardCancelled[] = "trigger wizard cancelled";
inline constexpr char kTriggerWizardNotApplied[] = "trigger wizard not applied: recording kept";
inline constexpr char kTriggerWizardFinished[] = "trigger wizard finished";
// Three unsigned values of one type, in the order type, count, position: 1, 2, 50 give "trigger
// wizard finished type 1 count 2 position 50".
inline std::string TriggerWizardFinished(unsigned type, unsigned count, unsigned position) {
    std::string text = kTriggerWizardFinished;
    text += " type ";
    text += std::to_string(type);
    text += " count ";
    text += std::to_string(count);
    text += " position ";
    text += std::to_string(position);
    return text;
}
// None of the four page events is the start of another, so a wait for one page cannot be met by a
// different one.
inline constexpr char kTriggerWizardPageType[] = "trigger wizard page type";
inline constexpr char kTriggerWizardPageDtc[] = "trigger wizard page dtc";
inline constexpr char kTriggerWizardPageData[] = "trigger wizard page data";
inline constexpr char kTriggerWizardPagePostSampling[] = "trigger wizard page post-sampling";

// Active tests.
inline constexpr char kActiveControlNotCreated[] = "activecontrol not created: ";
inline std::string ActiveControlNotCreated(const std::string& why) {
    return detail::Join(kActiveControlNotCreated, why);
}
inline constexpr char kActiveControlOpened[] = "activecontrol opened ";
inline std::string ActiveControlOpened(const std::string& item) {
    return detail::Join(kActiveControlOpened, item);
}
inline constexpr char kActiveControlReleaseSent[] = "activecontrol release sent";
inline constexpr char kActiveControlReply[] = "activecontrol reply ";
// The reply code in hex.
inline std::string ActiveControlReply(unsigned long result, unsigned long value) {
    // A 64-bit unsigned long needs at most 16 hex digits and the terminator, 17 characters, so 24
    // are enough.
    char hex[24];
    // Lower case, without 0x or leading zeros, while the value after it is decimal: result 31 and
    // value 16 give "activecontrol reply 1f value 16".
    std::snprintf(hex, sizeof hex, "%lx", result);
    std::string text = kActiveControlReply;
    text += hex;
    text += " value ";
    text += std::to_string(value);
    return text;
}
inline constexpr char kActiveControlVerdict[] = "activecontrol verdict ";
// The verdict becomes a std::string on the way into Join, so it must not be null.
inline std::string ActiveControlVerdict(const char* verdict) {
    return detail::Join(kActiveControlVerdict, verdict);
}
inline constexpr char kActiveControlClosed[] = "activecontrol closed";
inline constexpr char kActiveControlExecute[] = "activecontrol execute ";
// The outcome stands last: "activecontrol execute 5 sent" or "activecontrol execute 5 refused". A
// test that must know whether the command went out has to wait for the whole text.
inline std::string ActiveControlExecute(long value, bool sent) {
    std::string text = kActiveControlExecute;
    text += std::to_string(value);
    text += sent ? " sent" : " refused";
    return text;
}
inline constexpr char kActiveControlPanel[] = "activecontrol panel ";
inline std::string ActiveControlPanel(long initial) {
    return detail::Join(kActiveControlPanel, std::to_string(initial));
}

// Freeze frame and trouble codes.
inline constexpr char kFreezeFrameOpened[] = "freezeframe opened ";
inline std::string FreezeFrameOpened(std::size_t items, std::size_t columns) {
    std::string text = kFreezeFrameOpened;
    text += std::to_string(items);
    text += " items ";
    text += std::to_string(columns);
    text += " columns";
    return text;
}
// Followed by " |" and the state texts of each shown item.
inline constexpr char kFreezeFrameFrame[] = "freezeframe frame ";
// The result is itself only a start, which the shown items' texts follow, so a wait for it holds
// whatever the states are.
inline std::string FreezeFrameFrame(long frame, const std::string& dtc) {
    std::string text = kFreezeFrameFrame;
    text += std::to_string(frame);
    text += " dtc ";
    text += dtc;
    return text;
}
inline constexpr char kClearDtcReply[] = "cleardtc reply ";
inline std::string ClearDtcReply(long result) {
    return detail::Join(kClearDtcReply, std::to_string(result));
}
inline constexpr char kDtcOpened[] = "dtc opened ";
// The fixed word closes the number, so "dtc opened 1 categories" is not met by a report of 12. The
// plural stays for one as well.
inline std::string DtcOpened(std::size_t categories) {
    std::string text = kDtcOpened;
    text += std::to_string(categories);
    text += " categories";
    return text;
}
// Followed by " [<group>]" and " <code>" for each group and row.
inline constexpr char kDtcList[] = "dtc list";

// Data list.
inline constexpr char kDataListOpened[] = "datalist opened ";
inline std::string DataListOpened(std::size_t items) {
    std::string text = kDataListOpened;
    text += std::to_string(items);
    text += " items";
    return text;
}
// Followed by " <id in hex>=<name>|" per row the list offers, in row order.
inline constexpr char kDataListRows[] = "datalist rows";
inline constexpr char kDataListPrintPages[] = "datalist print pages ";
inline std::string DataListPrintPages(int pages) {
    return detail::Join(kDataListPrintPages, std::to_string(pages));
}
// "datalist sample <number> <time> <flags in hex>", then " <id>=<raw>" in hex per channel.
inline constexpr char kDataListSample[] = "datalist sample ";
inline std::string DataListSample(unsigned long sample) {
    std::string text = kDataListSample;
    text += std::to_string(sample);
    // The trailing blank ends the number: a wait for "datalist sample 4 " is not met by sample 40.
    // The caller continues with the time straight after it.
    text += ' ';
    return text;
}
// Also the start of "datalist hold at <index>", so a wait for this accepts either form.
inline constexpr char kDataListHold[] = "datalist hold";
inline constexpr char kDataListHoldAt[] = "datalist hold at ";
inline std::string DataListHoldAt(long index) {
    return detail::Join(kDataListHoldAt, std::to_string(index));
}
// Followed by " <id in hex>=<unit>" per channel.
inline constexpr char kDataListUnits[] = "datalist units";
inline constexpr char kDataListCursor[] = "datalist cursor ";
inline std::string DataListCursor(int sample) {
    return detail::Join(kDataListCursor, std::to_string(sample));
}
// The mode in hex.
inline constexpr char kDataListMode[] = "datalist mode ";
inline std::string DataListMode(unsigned long mode) {
    char hex[24];
    // Hex without 0x, as in ActiveControlReply: mode 26 gives "datalist mode 1a".
    std::snprintf(hex, sizeof hex, "%lx", mode);
    return detail::Join(kDataListMode, hex);
}
inline constexpr char kDataSet[] = "data set ";
inline std::string DataSet(int set, const std::string& caption) {
    std::string text = kDataSet;
    text += std::to_string(set);
    text += ' ';
    text += caption;
    return text;
}

// Answers of the action list itself.
inline constexpr char kPressed[] = "pressed ";
// PressedF(1) gives "pressed F1", which reports of F10, F11 and F12 start with as well.
inline std::string PressedF(int n) {
    return detail::Join(detail::Join(kPressed, "F"), std::to_string(n));
}
// The key action reports only names that KeyCode knows or single characters. An unknown name sends
// no key and reports nothing, so a wait for it runs into its time-out.
inline std::string Pressed(const std::string& key) {
    return detail::Join(kPressed, key);
}
inline std::string PressedCtrl(const std::string& key) {
    return detail::Join(detail::Join(kPressed, "Ctrl+"), key);
}
inline constexpr char kWheel[] = "wheel ";
// Repeats the action's raw argument, such as "wheel 1200:-120". It is reported once the turn was
// offered to the window and its parents, whether or not one of them handled it.
inline std::string Wheel(const std::string& args) {
    return detail::Join(kWheel, args);
}
inline constexpr char kDragged[] = "dragged ";
inline std::string Dragged(const std::string& args) {
    return detail::Join(kDragged, args);
}
// Shared by the wheel, drag, click and focus actions, with the argument of the action that found
// no usable window. A click reports it only after its polls have run out.
inline constexpr char kNoWindow[] = "no window ";
inline std::string NoWindow(const std::string& what) {
    return detail::Join(kNoWindow, what);
}
// "focus none" and "focus given to the active screen" start with this too, so wait for the id and
// class name as well.
inline constexpr char kFocus[] = "focus ";
inline std::string Focus(int id, const std::string& className) {
    std::string text = kFocus;
    text += std::to_string(id);
    text += ' ';
    text += className;
    return text;
}
inline constexpr char kHeader[] = "header ";
// A shown list header: its columns' widths, its left edge, the width its
// window has beside a shown vertical bar, and which of the window's bars show.
inline std::string Header(const std::vector<int>& widths, long left, long room, bool hBar, bool vBar) {
    std::string text = kHeader;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // The comma goes before every width but the first, so none trails. Widths 80 and 120, left
        // 0, room 200 and only a vertical bar give "header 80,120 left 0 room 200 no-hbar vbar".
        if (i > 0) text += ',';
        text += std::to_string(widths[i]);
    }
    text += " left ";
    text += std::to_string(left);
    text += " room ";
    text += std::to_string(room);
    text += hBar ? " hbar" : " no-hbar";
    text += vBar ? " vbar" : " no-vbar";
    return text;
}
inline constexpr char kFocusNone[] = "focus none";
inline constexpr char kClosingPreview[] = "closing preview";
inline constexpr char kPrintDialogAnswered[] = "print dialog answered";
inline constexpr char kNoPrintDialog[] = "no print dialog";
inline constexpr char kScreenshotSaved[] = "screenshot saved";
// Also the start of "screenshot failed: no dialog", so a wait for this covers both failures.
inline constexpr char kScreenshotFailed[] = "screenshot failed";
inline constexpr char kScreenshotFailedNoDialog[] = "screenshot failed: no dialog";
inline constexpr char kClicked[] = "clicked ";
// The label is the one the action asked for. The window's own label may differ by its mnemonic,
// since the search accepts it with or without one.
inline std::string Clicked(const std::string& label) {
    return detail::Join(kClicked, label);
}
inline constexpr char kTyped[] = "typed ";
// Reported after the keys were sent and the entry had up to five seconds to show them. It also
// comes when that time ran out, so it does not prove that the text arrived.
inline std::string Typed(const std::string& text) {
    return detail::Join(kTyped, text);
}
inline std::string ListRow(bool found, const std::string& row) {
    return detail::Join(found ? "list row " : "no list row ", row);
}
// Reported before the frame is asked to close, by both the close and the wm-close action. It marks
// the request, not the end of the frame.
inline constexpr char kClosingFrame[] = "closing frame";
inline constexpr char kNoWindowManagerClose[] = "no window manager close";
inline constexpr char kAnswerRefused[] = "answer refused: ";
inline std::string AnswerRefused(const std::string& arg) {
    return detail::Join(kAnswerRefused, arg);
}
// The time-out is itself a report, and the script goes on after it. Because this text stands in
// front, it cannot satisfy a later wait for the same event.
inline constexpr char kAwaitTimedOut[] = "await timed out: ";
inline std::string AwaitTimedOut(const std::string& text) {
    return detail::Join(kAwaitTimedOut, text);
}
inline constexpr char kMenuCommand[] = "menu ";
// The action masks its number with 0x7FFF first, so "menu:32771" is reported as "menu 3". The
// report comes before the command is handled.
inline std::string MenuCommand(int id) {
    return detail::Join(kMenuCommand, std::to_string(id));
}
// Asked after the button event was processed, so a dialog that refuses to end is told from one
// that ended. Without a modal dialog the action reports neither.
inline std::string Dialog(bool stillModal) {
    return stillModal ? "dialog stays open" : "dialog closed";
}
// Covers a choice that is missing or hidden as well as an index past its last entry; the text
// names only the window id.
inline std::string SelectFailed(int id) {
    return detail::Join("select failed ", std::to_string(id));
}
inline std::string Selected(int id, int entry) {
    std::string text = "selected ";
    text += std::to_string(id);
    text += ' ';
    text += std::to_string(entry);
    return text;
}
inline std::string Page(int page) {
    return detail::Join("page ", std::to_string(page));
}
inline std::string PageFailed(int page) {
    return detail::Join("page failed ", std::to_string(page));
}
inline constexpr char kLabel[] = "label ";
// An id that finds no window is reported with "(none)" as its label, while a window with an empty
// label leaves just the trailing blank.
inline std::string Label(int id, const std::string& label) {
    std::string text = kLabel;
    text += std::to_string(id);
    text += ' ';
    text += label;
    return text;
}
inline constexpr char kCpu[] = "cpu ";
inline constexpr char kLampImage[] = "lamp image ";
inline std::string LampImage(int image) {
    return detail::Join(kLampImage, std::to_string(image));
}
inline constexpr char kNoLamp[] = "no lamp";
// Followed by " on", " off" or " missing" per function key.
inline constexpr char kKeys[] = "keys";
// Followed by "|<caption>" per function key.
inline constexpr char kCaptions[] = "captions";
// "key <n> <x> <y> <width> <height> in <bar width> <bar height>": where a function key lies in its bar.
inline std::string KeyRect(int key, int x, int y, int width, int height, int barWidth, int barHeight) {
    // ReportKeys counts keys from 1 here and cuts the bar height to what lies inside the frame's
    // client area, so a key reaching below the visible part can be seen from the numbers.
    return "key " + std::to_string(key) + ' ' + std::to_string(x) + ' ' + std::to_string(y) + ' ' +
           std::to_string(width) + ' ' + std::to_string(height) + " in " + std::to_string(barWidth) + ' ' +
           std::to_string(barHeight);
}
// Carries the size the frame took, not the one asked for: with a minimum of 640 by 480, asking for
// 100,100 gives "frame size 640 480".
inline std::string FrameSize(int width, int height) {
    return "frame size " + std::to_string(width) + ' ' + std::to_string(height);
}
// "missing" stands for a hidden bar as well as for none at all.
inline std::string StatusBar(bool shown) {
    return shown ? "status bar shown" : "status bar missing";
}

}  // namespace testevent

// The names of the waiting actions of QUENTA_TEST_ACTIONS, and the actions that wait for an event.
namespace testaction {

inline constexpr char kAwait[] = "await";
// The position to continue from is shared by both waits, so an awaitnew after an await starts
// behind the report that await found. Before any successful wait it searches from the first
// report.
inline constexpr char kAwaitNew[] = "awaitnew";
// Waits until the window has handled everything sent to it so far: input,
// posted events, repaints. Use it where the next step needs the window as it
// now stands (a picture, a key to the screen just shown, closing).
inline constexpr char kSettle[] = "settle";

// A menu command by its number (the option sheet: ID_TOOL_OPTION).
inline std::string Menu(int id) {
    // Menu and the two await builders add no ';', while AnswerFile and AnswerPrint do, so the
    // caller has to separate these. A doubled ';' does no harm, because empty actions are dropped.
    return "menu:" + std::to_string(id);
}

// The answer to the next file chooser: "<path>[|<frame number>|<comment>]",
// "accept" (what it proposes) or "cancel"; then ';'.
inline std::string AnswerFile(const std::string& answer) {
    // File answers queue up and each chooser takes the oldest, so this action must run before the
    // chooser opens. With an empty queue the chooser returns no fields.
    return "answer:file=" + answer + ";";
}
// Printing goes to that file: "<file>[|native[|<from>-<to>]]"; then ';'.
inline std::string AnswerPrint(const std::string& target) {
    // Only one print answer is held: a later one replaces it, and it stays in force for further
    // printing. "out.pdf|native|2-4" sets the range from 2 to 4.
    return "answer:print=" + target + ";";
}

// Waits until something was reported that starts with the event's text.
inline std::string Await(const std::string& event) {
    // The list is cut at each ';', so the event text must not contain one. Colons are fine: only
    // the first one ends the action's name, and "await:message box: done" waits for "message box:
    // done".
    std::string action = kAwait;
    action += ':';
    action += event;
    return action;
}

// The same, counting only reports after the one the previous wait found.
inline std::string AwaitNew(const std::string& event) {
    // Use this when the same event may already have been reported, since a plain await would be
    // met at once by the earlier one.
    std::string action = kAwaitNew;
    action += ':';
    action += event;
    return action;
}

}  // namespace testaction

#endif
