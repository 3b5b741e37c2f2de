#pragma once
// Field and index definitions of the main window's two in-memory datasets.
#include "platform/dataset/ClientDataSet.h"

// The vaccinations (36 fields), ordered by "Data".
void defineClientDSQuorvel(platform::ClientDataSet &dataSet);
// The eligible patients (19 fields), on index "PazientiDSIndex1".
void definePazientiDS(platform::ClientDataSet &dataSet);
