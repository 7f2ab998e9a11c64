/*
 * Generates the program's entry point, which creates and runs a CQuentaApp.
 */
#include "core/ui/quenta_app.h"

wxIMPLEMENT_APP(CQuentaApp);
