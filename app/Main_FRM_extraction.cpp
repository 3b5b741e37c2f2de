// Extraction of the vaccinations and refusals of the campaign and period into ClientDSQuorvel.
#include "app/Main_FRM.h"

void TfrmMain::btn_CaricaClick() {}
void TfrmMain::btn_EstraiNoVaxClick() {}
void TfrmMain::EstraiVaccinazioni() {}
QString TfrmMain::LeggiAttributoUtente(const QString &, const QString &) { return QString(); }
