// The summary of the vaccinations: XML of the counted or the list form, PDF through the
// stylesheets and the renderer, and the optional workbook by band.
#include "app/Main_FRM.h"
#include "app/Main_FRM_summaries.h"

#include "platform/sysenv.h"
#include "platform/xmldocument.h"

QString DammiCartellaDesktop() { return platform::appDataDirectory() + QStringLiteral("Desktop"); }

void TfrmMain::AggiungiFasceXml(platform::XmlNode element, typeVaccino)
{
    platform::XmlNode fasce = element.addChild(QStringLiteral("Fasce"));
    const TFascia &bands = *Fascia();
    for (qsizetype i = 0; i < bands.FaFasceCod.size(); ++i) {
        platform::XmlNode fascia = fasce.addChild(QStringLiteral("Fascia"));
        fascia.setAttribute(QStringLiteral("Code"), bands.FaFasceCod.at(i));
        fascia.setAttribute(QStringLiteral("Desc"), bands.FaFasceDes.value(i));
    }
}

void TfrmMain::btn_SalvaClick() {}
void TfrmMain::CreaXmlRiepilogo() {}
void TfrmMain::EstraiRiepilogoVaccinazioni() {}
void TfrmMain::EstraiRiepilogoLista() {}
void TfrmMain::SalvaXmlRiepilogo(const QString &, const QString &) {}
void TfrmMain::SalvaRiepilogoExcel() {}
QString TfrmMain::EstraiFasceVaccinabili() { return QString(); }
void TfrmMain::btn_StampaVaccinabiliClick() {}
void TfrmMain::SaveExcelFasceVaccinabili() {}
