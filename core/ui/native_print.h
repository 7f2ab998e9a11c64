// The desktop's own print dialog: wxWidgets' native printing on GTK, which
// shows GTK's dialog and draws each page inside GTK's print operation. These
// helpers reach the operation behind a wxPrintData for what wxWidgets leaves
// out: the ranges chosen in the dialog, the page count and the cancel. Each
// one does nothing (returns false) where the native dialog is absent.
#ifndef QUENTA_CORE_UI_NATIVE_PRINT_H
#define QUENTA_CORE_UI_NATIVE_PRINT_H

#include <wx/cmndata.h>

#include <string>
#include <vector>

#include "core/files/print_job.h"

// Whether printing goes through the desktop's own dialog (otherwise the
// generic dialog of wxWidgets prints PostScript).
bool HasNativePrintDialog();

// The ranges chosen in the dialog of the job now printing with `data`; empty
// for every page. False when `data` is not a native job.
bool NativeJobRanges(wxPrintData& data, std::vector<PAGE_RANGE>& ranges);

// The job prints the chosen ranges out of `pages` pages. wxWidgets gives the
// operation only the length of the first range, so a range that does not
// start at page 1 would lose its last pages.
bool NativeJobSetPageCount(wxPrintData& data, int pages);

// Ends the job now printing without a page.
bool NativeJobCancel(wxPrintData& data);

// Presets the dialog to print into a PDF file (window tests); the
// technician may still choose another printer or format there.
bool PresetNativePrintToFile(wxPrintData& data, const std::string& path);

// Whether a native print dialog is open and has selected its printer, so
// that it can print (window tests).
bool NativePrintDialogReady();

// Answers an open native print dialog: print (true) or cancel; false when
// none is open, or none is ready to print (window tests).
bool RespondToNativePrintDialog(bool print);

// Cancels an open native page set-up dialog; false when none is open.
bool CancelNativePageSetupDialog();

#endif
