// The constructor the control factory uses for the data list and graph
// control; free of the item headers so that any unit can include it.
#ifndef QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_FACTORY_H
#define QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_FACTORY_H

#include "controls/control.h"

// A new control with a count of 0 (an IDataGraph); nullptr when memory is short.
IControl* NewDataGraphControl();

#endif
