#pragma once
// The municipalities of Abruzzo and Toscana shipped with the host data (host/data/comuni.csv).
#include "host/demo/hostbuilder.h"

#include <QList>

namespace hostdemo {

// "data/comuni.csv" beside the program, else the copy in the source tree; empty when neither exists.
QString municipalitiesFile();
// Every municipality with its health-ministry region code ("130", "090") and a postcode made from
// its province's postal prefix. Raises platform::Exception when the file is missing or malformed.
QList<Municipality> loadMunicipalities();

} // namespace hostdemo
