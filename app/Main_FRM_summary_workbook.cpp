// The workbook of the vaccinations by band: one sheet per vaccine (code and Minsan code), on each
// the categories by age band with a totals row, computed from the vaccinations dataset.
#include "app/Main_FRM.h"
#include "app/Main_FRM_summaries.h"

#include "app/application.h"
#include "app/campaign.h"
#include "app/exceptiontext.h"
#include "app/user.h"
#include "bridge/XLSWrite.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

#include <QList>

void TfrmMain::SalvaRiepilogoExcel()
{
    // The sheets need the rows grouped by vaccine; the grid, and the exports that follow its
    // order, keep the order it showed.
    const OrdineGriglia ordine(*ClientDSQuorvel);
    QString sFileName;
    const auto mostraErrore = [&](const QString &errore) {
        platform::ui().messageBox({QStringLiteral("Impossibile salvare ") + sFileName + QStringLiteral(": ") + PrimaRigaMessaggio(errore),
                                   QStringLiteral("Export vaccinazioni"), platform::mb::OK | platform::mb::ICONERROR, this});
    };
    try {
        const Ui::frmMain &f = *m_ui;
        const QString sParola = QString::fromUtf16(campagna(FTipo).parolaRiepilogoExcel);
        const StrArray codici = Fascia()->FaFasceCod;
        const StrArray descrizioni = Fascia()->FaFasceDes;
        const int nFasce = int(codici.size());
        QList<int> totali(nFasce, 0);

        ClientDSQuorvel->setIndexName(QStringLiteral("ClientDSQuorvelIndex2"));
        sFileName = User()->CodiceFiscale() + QStringLiteral("_") + DammiNomeCampagna() + QStringLiteral("_Vaccinazioni_")
                    + application::Now().date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xls");
        if (!ScegliFile(this, QString(), QStringLiteral("File excel|*.xls"), QStringLiteral(".\\"), QStringLiteral("Excel"), sFileName))
            return;
        XLSWrite->setFileName(sFileName);

        auto field = [this](const char *name) { return ClientDSQuorvel->fieldByName(QString::fromUtf8(name)).asString(); };

        // First pass: one sheet per vaccine, in the order of the grouping index.
        QString sTipo, sMinsan;
        XLSWrite->Sheets().clear();
        for (ClientDSQuorvel->first(); !ClientDSQuorvel->eof(); ClientDSQuorvel->next()) {
            if (field("Tipo") != sTipo || field("Minsan") != sMinsan) {
                sTipo = field("Tipo");
                sMinsan = field("Minsan");
                XLSWrite->Sheets().append(QStringLiteral("Vaccinazioni ") + sTipo + QStringLiteral(" ") + sMinsan);
            }
        }
        sTipo.clear();
        sMinsan.clear();

        XLSWrite->OpenFile();
        QString sErrore;
        try {
            const QString sTitolo = QStringLiteral("Vaccinazioni ") + sParola + f.edt_Dal->date().toString(QStringLiteral("yyyy"))
                                    + QStringLiteral(" Dr. ") + User()->NomeMedico() + QStringLiteral(" ") + User()->CognomeMedico()
                                    + QStringLiteral(" CF: ") + User()->CodiceFiscale();
            const QString sPeriodo = QStringLiteral("estrazione dal ") + f.edt_Dal->date().toString(QStringLiteral("dd-MM-yyyy"))
                                     + QStringLiteral(" al ") + f.edt_Al->date().toString(QStringLiteral("dd-MM-yyyy"));
            QString sCategoria, sFascia;
            bool hasCategoria = false, hasFascia = false;
            int nFogli = 0, nCategorie = 0, nRun = 0;
            bool hasRighe = false;

            // The count of the band run just ended goes into its band's cell and total.
            auto chiudiRun = [&] {
                if (!hasFascia)
                    return;
                for (int b = 0; b < nFasce; ++b) {
                    if (codici.at(b) == sFascia) {
                        XLSWrite->WriteNumber(b + 1, 5 + nCategorie, 0, nRun);
                        totali[b] += nRun;
                    }
                }
            };
            auto chiudiFoglio = [&] {
                chiudiRun();
                int somma = 0;
                for (int b = 0; b < nFasce; ++b) {
                    XLSWrite->WriteNumber(b + 1, 6 + nCategorie, 0, totali.at(b));
                    somma += totali.at(b);
                }
                XLSWrite->WriteString(0, 6 + nCategorie, 0, QStringLiteral("Totali ") + QString::number(somma));
            };

            for (ClientDSQuorvel->first(); !ClientDSQuorvel->eof(); ClientDSQuorvel->next()) {
                hasRighe = true;
                if (field("Tipo") != sTipo || field("Minsan") != sMinsan) {
                    ++nFogli;
                    sTipo = field("Tipo");
                    sMinsan = field("Minsan");
                    if (nFogli > 1 && nCategorie > 0)
                        chiudiFoglio();
                    if (nFogli > 1)
                        XLSWrite->NextSheet();
                    XLSWrite->WriteString(0, 0, 0, sTitolo);
                    XLSWrite->WriteString(0, 1, 0, sPeriodo);
                    XLSWrite->WriteString(0, 3, 0, sTipo + QStringLiteral(" ") + QStringLiteral(" Farmaco: ") + field("Farmaco"));
                    XLSWrite->WriteString(0, 5, 0, QStringLiteral("Categoria"));
                    for (int b = 0; b < nFasce; ++b)
                        XLSWrite->WriteString(b + 1, 5, 0, descrizioni.value(b));
                    totali.fill(0);
                    hasCategoria = false;
                    hasFascia = false;
                    nRun = 0;
                    nCategorie = 0;
                }
                if (!hasCategoria || field("Categoria") != sCategoria) {
                    if (nCategorie > 0)
                        chiudiRun();
                    hasCategoria = true;
                    sCategoria = field("Categoria");
                    ++nCategorie;
                    XLSWrite->WriteString(0, 5 + nCategorie, 0, field("Categoria Descrizione"));
                    hasFascia = false;
                    nRun = 0;
                }
                if (!hasFascia || field("Fascia") != sFascia) {
                    chiudiRun();
                    hasFascia = true;
                    sFascia = field("Fascia");
                    nRun = 1;
                } else {
                    ++nRun;
                }
            }
            // Also rows without a vaccine code, which begin no sheet, are counted on one.
            if (hasRighe)
                chiudiFoglio();
        } catch (const std::exception &e) {
            // What was written is still saved below, and the failure told instead of "Salvato in: ".
            sErrore = exceptionText(e);
        }
        // A save that failed was shown by the writer: it is not reported as saved.
        const bool salvato = XLSWrite->CloseFile();
        if (!sErrore.isEmpty())
            mostraErrore(sErrore);
        else if (salvato)
            platform::ui().messageBox({QStringLiteral("Salvato in: ") + XLSWrite->FileName(), QStringLiteral("Export vaccinazioni"),
                                       platform::mb::OK, this});
    } catch (const std::exception &e) {
        // For instance two sheet names that agree in their first 31 characters: the workbook
        // cannot be opened and no file is written.
        mostraErrore(exceptionText(e));
    }
}
