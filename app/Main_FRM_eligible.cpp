// The main window: the search for the doctor's patients eligible for vaccination.
#include "app/Main_FRM.h"

void TfrmMain::btn_vaccinabiliClick() {}

QString TfrmMain::DataUltimaVaccinazione(const QString &)
{
    return QString();
}

void TfrmMain::EsaminaPaziente(double) {}
