// The print job loop that drives a screen's print operations, without the
// device: page range, page loop, end or abort of the document.
#ifndef QUENTA_CORE_FILES_PRINT_JOB_H
#define QUENTA_CORE_FILES_PRINT_JOB_H

#include <string>
#include <vector>

// The print information handed to the screen's print operations.
struct PRINT_JOB_INFO {
    int minPage = 1;
    int maxPage = 0xFFFF;  // the screen sets its page count when printing begins
    int fromPage = 1;      // the print dialog's range
    int toPage = 1;
    bool userRange = false;  // the user chose a page range
    int currentPage = 0;
    bool continuePrinting = true;  // the screen clears it after its last page
    bool preview = false;
};

// One page range the technician chose, first and last page as typed.
struct PAGE_RANGE {
    int fromPage = 1;
    int toPage = 1;
};

// Whether the chosen ranges print nothing: a range whose first page is above
// its last, or that starts or ends outside minPage..maxPage. No range at all
// (every page) always prints.
bool RangesOutsidePages(const std::vector<PAGE_RANGE>& ranges, int minPage, int maxPage);

// A device and a screen seen by the loop.
class IPrintJobTarget {
public:
    virtual ~IPrintJobTarget() = default;
    virtual bool StartDoc(const std::string& name) = 0;
    virtual void BeginPrinting(PRINT_JOB_INFO& info) = 0;
    virtual bool StartPage() = 0;
    virtual void PrintPage(PRINT_JOB_INFO& info) = 0;
    virtual bool EndPage() = 0;
    virtual void EndPrinting(PRINT_JOB_INFO& info) = 0;
    virtual void EndDoc() = 0;
    virtual void AbortDoc() = 0;
};

enum class PrintJobResult {
    kPrinted,         // every page of the range, or until the screen had no more
    kNothingToPrint,  // a range outside the pages: the document is ended empty
    kStartFailed,     // the document could not start
    kPageFailed,      // a page could not be started or finished: the document is aborted
};

// Runs the job. `failedPage` receives the page of a kPageFailed result.
PrintJobResult RunPrintJob(IPrintJobTarget& target, PRINT_JOB_INFO& info, const std::string& docName,
                           int* failedPage = nullptr);

#endif
