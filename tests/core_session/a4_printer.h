// A printer tests lay pages out on.
#ifndef QUENTA_TESTS_CORE_SESSION_A4_PRINTER_H
#define QUENTA_TESTS_CORE_SESSION_A4_PRINTER_H

#include "core/session/print_layout.h"

// An A4 page at 600 dpi with 1/6 inch unprintable edges.
inline PrinterMetrics A4at600() {
    PrinterMetrics p;
    p.ppiX = p.ppiY = 600;
    p.physWidth = 4960;
    p.physHeight = 7016;
    p.offsetX = p.offsetY = 100;
    p.horzRes = 4960 - 200;
    p.vertRes = 7016 - 200;
    return p;
}

#endif
