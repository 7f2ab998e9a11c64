#include "core/files/print_job.h"

bool RangesOutsidePages(const std::vector<PAGE_RANGE>& ranges, int minPage, int maxPage) {
    for (const PAGE_RANGE& r : ranges) {
        if (r.fromPage > r.toPage || r.fromPage < minPage || r.fromPage > maxPage || r.toPage < minPage ||
            r.toPage > maxPage)
            return true;
    }
    return false;
}

PrintJobResult RunPrintJob(IPrintJobTarget& target, PRINT_JOB_INFO& info, const std::string& docName,
                           int* failedPage) {
    if (!target.StartDoc(docName)) return PrintJobResult::kStartFailed;
    target.BeginPrinting(info);

    int first = info.minPage;
    int last = info.maxPage;
    if (info.userRange) {
        if (RangesOutsidePages({{info.fromPage, info.toPage}}, info.minPage, info.maxPage)) {
            target.EndPrinting(info);
            target.EndDoc();
            return PrintJobResult::kNothingToPrint;
        }
        first = info.fromPage;
        last = info.toPage;
    }

    for (int page = first; page <= last; ++page) {
        // A page the device refused is not passed over: the printout would
        // silently miss it, so the job stops and says which page failed.
        if (!target.StartPage()) {
            if (failedPage) *failedPage = page;
            target.EndPrinting(info);
            target.AbortDoc();
            return PrintJobResult::kPageFailed;
        }
        info.currentPage = page;
        target.PrintPage(info);
        if (!target.EndPage()) {
            if (failedPage) *failedPage = page;
            target.EndPrinting(info);
            target.AbortDoc();
            return PrintJobResult::kPageFailed;
        }
        if (!info.continuePrinting) break;
    }
    target.EndPrinting(info);
    target.EndDoc();
    return PrintJobResult::kPrinted;
}
