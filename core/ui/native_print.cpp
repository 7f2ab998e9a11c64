#include "core/ui/native_print.h"

#include <wx/gtk/print.h>
#include <wx/print.h>

#include <cstdint>
#include <cstring>

#include "platform/dynamic_library.h"

namespace {

// The few toolkit calls wxWidgets does not wrap, found in the toolkit that
// the window library has already loaded.
struct GtkPageRangeRecord {
    int start;
    int end;
};
using GetPrintPagesFn = int (*)(GtkPrintSettings*);
using GetPageRangesFn = GtkPageRangeRecord* (*)(GtkPrintSettings*, int*);
using SettingsSetFn = void (*)(GtkPrintSettings*, const char*, const char*);
using SetPrinterFn = void (*)(GtkPrintSettings*, const char*);
using SetPagesFn = void (*)(GtkPrintOperation*, int);
using CancelFn = void (*)(GtkPrintOperation*);
using FreeFn = void (*)(void*);
using FilenameToUriFn = char* (*)(const char*, const char*, void**);
using ConnectFn = unsigned long (*)(void*, const char*, void (*)(), void*, void (*)(void*, void*), int);
using ListToplevelsFn = void* (*)();
using ListLengthFn = unsigned (*)(void*);
using ListNthFn = void* (*)(void*, unsigned);
using TypeNameFn = const char* (*)(void*);
using GetVisibleFn = int (*)(void*);
using SelectedPrinterFn = void* (*)(void*);
using ResponseFn = void (*)(void*, int);

constexpr int kPrintPagesRanges = 2;
constexpr int kResponseOk = -5;
constexpr int kResponseCancel = -6;
constexpr char kPrintDialogType[] = "GtkPrintUnixDialog";

template <typename F>
F Toolkit(const char* name) {
    return reinterpret_cast<F>(platform::FindLoadedSymbol(name));
}

wxGtkPrintNativeData* NativeOf(wxPrintData& data) {
    if (!HasNativePrintDialog()) return nullptr;
    return wxDynamicCast(data.GetNativeData(), wxGtkPrintNativeData);
}

// "paginate": the page count is final once the chosen ranges are known.
int OnPaginate(GtkPrintOperation* operation, GtkPrintContext*, void* pages) {
    static const auto setPages = Toolkit<SetPagesFn>("gtk_print_operation_set_n_pages");
    setPages(operation, static_cast<int>(reinterpret_cast<std::intptr_t>(pages)));
    return 1;
}

}  // namespace

bool HasNativePrintDialog() {
    // Only the toolkit's own print factory prints to a file by itself.
    wxPrintFactory* factory = wxPrintFactory::GetFactory();
    return factory != nullptr && factory->HasOwnPrintToFile();
}

bool NativeJobRanges(wxPrintData& data, std::vector<PAGE_RANGE>& ranges) {
    ranges.clear();
    wxGtkPrintNativeData* native = NativeOf(data);
    const auto getPages = Toolkit<GetPrintPagesFn>("gtk_print_settings_get_print_pages");
    const auto getRanges = Toolkit<GetPageRangesFn>("gtk_print_settings_get_page_ranges");
    const auto release = Toolkit<FreeFn>("g_free");
    if (native == nullptr || native->GetPrintJob() == nullptr || native->GetPrintConfig() == nullptr ||
        !getPages || !getRanges || !release)
        return false;
    GtkPrintSettings* settings = native->GetPrintConfig();
    if (getPages(settings) != kPrintPagesRanges) return true;
    int count = 0;
    GtkPageRangeRecord* list = getRanges(settings, &count);
    // The toolkit counts from 0 and keeps an open end ("3-") as -1.
    for (int i = 0; i < count; ++i)
        ranges.push_back({list[i].start + 1, list[i].end < 0 ? -1 : list[i].end + 1});
    release(list);
    return true;
}

bool NativeJobSetPageCount(wxPrintData& data, int pages) {
    wxGtkPrintNativeData* native = NativeOf(data);
    const auto connect = Toolkit<ConnectFn>("g_signal_connect_data");
    const auto setPages = Toolkit<SetPagesFn>("gtk_print_operation_set_n_pages");
    if (native == nullptr || native->GetPrintJob() == nullptr || !connect || !setPages || pages < 1)
        return false;
    connect(native->GetPrintJob(), "paginate", reinterpret_cast<void (*)()>(&OnPaginate),
            reinterpret_cast<void*>(static_cast<std::intptr_t>(pages)), nullptr, 0);
    return true;
}

bool NativeJobCancel(wxPrintData& data) {
    wxGtkPrintNativeData* native = NativeOf(data);
    const auto cancel = Toolkit<CancelFn>("gtk_print_operation_cancel");
    if (native == nullptr || native->GetPrintJob() == nullptr || !cancel) return false;
    cancel(native->GetPrintJob());
    return true;
}

bool PresetNativePrintToFile(wxPrintData& data, const std::string& path) {
    const char* const kFilePrinter = "Print to File";
    data.SetPrinterName(kFilePrinter);
    data.ConvertToNative();
    wxGtkPrintNativeData* native = NativeOf(data);
    const auto set = Toolkit<SettingsSetFn>("gtk_print_settings_set");
    const auto setPrinter = Toolkit<SetPrinterFn>("gtk_print_settings_set_printer");
    const auto toUri = Toolkit<FilenameToUriFn>("g_filename_to_uri");
    const auto release = Toolkit<FreeFn>("g_free");
    if (native == nullptr || native->GetPrintConfig() == nullptr || !set || !setPrinter || !toUri || !release)
        return false;
    char* uri = toUri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) return false;
    GtkPrintSettings* settings = native->GetPrintConfig();
    setPrinter(settings, kFilePrinter);
    set(settings, "output-uri", uri);
    release(uri);
    // Choosing another format here makes the toolkit's option widget read a
    // freed value, so the dialog's default (PDF) stays.
    set(settings, "output-file-format", "pdf");
    return true;
}

namespace {

// The shown toolkit dialog of the type; with `needPrinter` only once the
// print dialog has selected its printer, which it does when its list is filled.
void* OpenNativeDialog(const char* type, bool needPrinter) {
    const auto toplevels = Toolkit<ListToplevelsFn>("gtk_window_list_toplevels");
    const auto length = Toolkit<ListLengthFn>("g_list_length");
    const auto nth = Toolkit<ListNthFn>("g_list_nth_data");
    const auto listFree = Toolkit<FreeFn>("g_list_free");
    const auto typeName = Toolkit<TypeNameFn>("g_type_name_from_instance");
    const auto visible = Toolkit<GetVisibleFn>("gtk_widget_get_visible");
    const auto selected = Toolkit<SelectedPrinterFn>("gtk_print_unix_dialog_get_selected_printer");
    if (!toplevels || !length || !nth || !listFree || !typeName || !visible || !selected) return nullptr;
    void* list = toplevels();
    void* dialog = nullptr;
    for (unsigned i = 0, n = length(list); i < n && dialog == nullptr; ++i) {
        void* window = nth(list, i);
        const char* name = typeName(window);
        if (name != nullptr && std::strcmp(name, type) == 0 && visible(window)) dialog = window;
    }
    listFree(list);
    if (dialog == nullptr || (needPrinter && selected(dialog) == nullptr)) return nullptr;
    return dialog;
}

}  // namespace

bool NativePrintDialogReady() {
    return OpenNativeDialog(kPrintDialogType, true) != nullptr;
}

bool RespondToNativePrintDialog(bool print) {
    const auto respond = Toolkit<ResponseFn>("gtk_dialog_response");
    void* dialog = respond ? OpenNativeDialog(kPrintDialogType, print) : nullptr;
    if (dialog == nullptr) return false;
    respond(dialog, print ? kResponseOk : kResponseCancel);
    return true;
}

bool CancelNativePageSetupDialog() {
    const auto respond = Toolkit<ResponseFn>("gtk_dialog_response");
    void* dialog = respond ? OpenNativeDialog("GtkPageSetupUnixDialog", false) : nullptr;
    if (dialog == nullptr) return false;
    respond(dialog, kResponseCancel);
    return true;
}
