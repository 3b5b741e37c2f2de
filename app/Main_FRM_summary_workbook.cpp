// The workbook of the vaccinations by band: one sheet per vaccine (code and Minsan code), on each
// the categories by age band with a totals row, computed from the vaccinations dataset.
#include "app/Main_FRM.h"
#include "app/Main_FRM_summaries.h"

#include "app/application.h"
#include "app/campaign.h"
#include "app/exceptiontext.h"
#include "app/ordinegriglia.h"
#include "app/user.h"
#include "bridge/XLSWrite.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

#include <QList>

#include <functional>

namespace {

// The counts of one sheet: the categories go down column 0 from row 6, the bands across from
// column 1. The rows come grouped by category and, inside one, by band; the count of each run of a
// band goes into its cell and into the band's total, and the totals close the sheet.
class ConteggioPerFasce {
public:
    ConteggioPerFasce(TXLSWrite &xls, const StrArray &codici) : m_xls(xls), m_codici(codici), m_totali(int(codici.size()), 0) {}

    void nuovoFoglio()
    {
        m_totali.fill(0);
        m_hasCategoria = false;
        m_hasFascia = false;
        m_nRun = 0;
        m_nCategorie = 0;
    }
    bool haCategorie() const { return m_nCategorie > 0; }

    // descrizione is read only when the row opens a category.
    void conta(const QString &categoria, const std::function<QString()> &descrizione, const QString &fascia)
    {
        if (!m_hasCategoria || categoria != m_categoria) {
            if (m_nCategorie > 0)
                chiudiRun();
            m_hasCategoria = true;
            m_categoria = categoria;
            ++m_nCategorie;
            m_xls.WriteString(0, 5 + m_nCategorie, 0, descrizione());
            m_hasFascia = false;
            m_nRun = 0;
        }
        if (!m_hasFascia || fascia != m_fascia) {
            chiudiRun();
            m_hasFascia = true;
            m_fascia = fascia;
            m_nRun = 1;
        } else {
            ++m_nRun;
        }
    }

    void chiudiFoglio()
    {
        chiudiRun();
        int somma = 0;
        for (int b = 0; b < m_totali.size(); ++b) {
            m_xls.WriteNumber(b + 1, 6 + m_nCategorie, 0, m_totali.at(b));
            somma += m_totali.at(b);
        }
        m_xls.WriteString(0, 6 + m_nCategorie, 0, QStringLiteral("Totali ") + QString::number(somma));
    }

private:
    // The count of the band run just ended goes into its band's cell and total.
    void chiudiRun()
    {
        if (!m_hasFascia)
            return;
        for (int b = 0; b < m_totali.size(); ++b) {
            if (m_codici.at(b) == m_fascia) {
                m_xls.WriteNumber(b + 1, 5 + m_nCategorie, 0, m_nRun);
                m_totali[b] += m_nRun;
            }
        }
    }

    TXLSWrite &m_xls;
    const StrArray m_codici;
    QList<int> m_totali;
    QString m_categoria, m_fascia;
    bool m_hasCategoria = false, m_hasFascia = false;
    int m_nCategorie = 0, m_nRun = 0;
};

} // namespace

void TfrmMain::SalvaRiepilogoExcel()
{
    QString sFileName;
    const auto mostraErrore = [&](const QString &errore) {
        platform::ui().messageBox({QStringLiteral("Impossibile salvare ") + sFileName + QStringLiteral(": ") + PrimaRigaMessaggio(errore),
                                   QStringLiteral("Export vaccinazioni"), platform::mb::OK | platform::mb::ICONERROR, this});
    };
    try {
        sFileName = User()->CodiceFiscale() + QStringLiteral("_") + DammiNomeCampagna() + QStringLiteral("_Vaccinazioni_")
                    + application::Now().date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xls");
        if (!ScegliFile(this, QString(), QStringLiteral("File excel|*.xls"), QStringLiteral(".\\"), QStringLiteral("Excel"), sFileName))
            return;
        XLSWrite->setFileName(sFileName);

        // The sheets need the rows grouped by vaccine; the grid gets its order and row back as soon
        // as they are read, before any box.
        OrdineGriglia ordine(*FDSQuorvel);
        FClientDSQuorvel->setIndexName(QStringLiteral("ClientDSQuorvelIndex2"));
        FogliRiepilogoExcel();
        XLSWrite->OpenFile();
        QString sErrore;
        try {
            ScriviRiepilogoExcel();
        } catch (const std::exception &e) {
            // What was written is still saved below, and the failure told instead of "Salvato in: ".
            sErrore = exceptionText(e);
        }
        ordine.ripristina();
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

void TfrmMain::FogliRiepilogoExcel()
{
    // One sheet per vaccine, in the order of the grouping index.
    QString sTipo, sMinsan;
    auto field = [this](const char *name) { return FClientDSQuorvel->fieldByName(QString::fromUtf8(name)).asString(); };
    XLSWrite->Sheets().clear();
    for (FClientDSQuorvel->first(); !FClientDSQuorvel->eof(); FClientDSQuorvel->next()) {
        if (field("Tipo") != sTipo || field("Minsan") != sMinsan) {
            sTipo = field("Tipo");
            sMinsan = field("Minsan");
            XLSWrite->Sheets().append(QStringLiteral("Vaccinazioni ") + sTipo + QStringLiteral(" ") + sMinsan);
        }
    }
}

void TfrmMain::ScriviRiepilogoExcel()
{
    const Ui::frmMain &f = *m_ui;
    const QString sParola = QString::fromUtf16(campagna(FTipo).parolaRiepilogoExcel);
    const QString sTitolo = QStringLiteral("Vaccinazioni ") + sParola + f.edt_Dal->date().toString(QStringLiteral("yyyy"))
                            + QStringLiteral(" Dr. ") + User()->NomeMedico() + QStringLiteral(" ") + User()->CognomeMedico()
                            + QStringLiteral(" CF: ") + User()->CodiceFiscale();
    const QString sPeriodo = QStringLiteral("estrazione dal ") + f.edt_Dal->date().toString(QStringLiteral("dd-MM-yyyy"))
                             + QStringLiteral(" al ") + f.edt_Al->date().toString(QStringLiteral("dd-MM-yyyy"));
    const StrArray descrizioni = Fascia()->FaFasceDes;
    const int nFasce = int(Fascia()->FaFasceCod.size());
    ConteggioPerFasce conteggio(*XLSWrite, Fascia()->FaFasceCod);
    auto field = [this](const char *name) { return FClientDSQuorvel->fieldByName(QString::fromUtf8(name)).asString(); };

    QString sTipo, sMinsan;
    int nFogli = 0;
    bool hasRighe = false;
    for (FClientDSQuorvel->first(); !FClientDSQuorvel->eof(); FClientDSQuorvel->next()) {
        hasRighe = true;
        if (field("Tipo") != sTipo || field("Minsan") != sMinsan) {
            ++nFogli;
            sTipo = field("Tipo");
            sMinsan = field("Minsan");
            if (nFogli > 1 && conteggio.haCategorie())
                conteggio.chiudiFoglio();
            if (nFogli > 1)
                XLSWrite->NextSheet();
            XLSWrite->WriteString(0, 0, 0, sTitolo);
            XLSWrite->WriteString(0, 1, 0, sPeriodo);
            XLSWrite->WriteString(0, 3, 0, sTipo + QStringLiteral(" ") + QStringLiteral(" Farmaco: ") + field("Farmaco"));
            XLSWrite->WriteString(0, 5, 0, QStringLiteral("Categoria"));
            for (int b = 0; b < nFasce; ++b)
                XLSWrite->WriteString(b + 1, 5, 0, descrizioni.value(b));
            conteggio.nuovoFoglio();
        }
        conteggio.conta(field("Categoria"), [&] { return field("Categoria Descrizione"); }, field("Fascia"));
    }
    // Also rows without a vaccine code, which begin no sheet, are counted on one.
    if (hasRighe)
        conteggio.chiudiFoglio();
}
