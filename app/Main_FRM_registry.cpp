// The main window: the file of influenza vaccinations for the regional vaccination registry of
// region "130" (a delimited text file in the system's 8-bit code page).
#include "app/Main_FRM.h"

#include "app/frmAmbulatorio.h"
#include "app/user.h"
#include "bridge/tools.h"
#include "platform/codepage.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

#include <QFile>
#include <QStringList>

namespace {

const QStringList &intestazioneRegistro()
{
    // The names are built once and shared by every export; their order is the order of the fields
    // that btn_save_csvClick lists for each record, 29 in both, so a name added or moved here must
    // be added or moved there too.
    static const QStringList nomi{
        QStringLiteral("Idexternal"), QStringLiteral("Actioncode"), QStringLiteral("Cfassistito"),
        QStringLiteral("Idambulatorio"), QStringLiteral("Codicestruttura"), QStringLiteral("Dataerogazione"),
        QStringLiteral("Idvaccino"), QStringLiteral("Numerodose"), QStringLiteral("Codiceaic"),
        QStringLiteral("Numerolotto"), QStringLiteral("Datascadenzalotto"), QStringLiteral("Idsitoinoculazione"),
        QStringLiteral("Idviasomministrazione"), QStringLiteral("Note"), QStringLiteral("Condesprischio"),
        QStringLiteral("Avrrtregioneerogazione"), QStringLiteral("Avrrtstatoerogazione"),
        QStringLiteral("Avrrtcomuneerogazione"), QStringLiteral("Avrrtluogoerogazionedesc"),
        QStringLiteral("Operatorecf"), QStringLiteral("Operatorenome"), QStringLiteral("Operatorecognome"),
        QStringLiteral("Aziendaoperatore"), QStringLiteral("Codicepagamento"), QStringLiteral("Cfmedico"),
        QStringLiteral("Nomemedico"), QStringLiteral("Cognomemedico"), QStringLiteral("Aziendamedico"),
        QStringLiteral("Tipovaccinatore"),
    };
    return nomi;
}

// One line of the file: the fields as they are, joined by ";" (the registry takes no quoting),
// in the system's code page, ended by CR LF.
QByteArray rigaRegistro(const QStringList &campi)
{
    return platform::toWindows1252(campi.join(QLatin1Char(';')) + QStringLiteral("\r\n"));
}

} // namespace

// Only the "yyyy-mm-dd" to "dd-mm-yyyy" pair is converted, by position and not by parsing:
// "1234-56-78" gives "78-56-1234". Any other pair of formats, or a value whose year part is blank,
// comes back unchanged.
QString TfrmMain::ConvertiData(const QString &sData, const QString &sFormatoIn, const QString &sFormatoOut)
{
    QString anno, mese, giorno;
    if (sFormatoIn == QLatin1String("yyyy-mm-dd")) {
        anno = sData.left(4);
        mese = sData.mid(5, 2);
        giorno = sData.mid(8, 2);
    }
    if (!tools::is_blank(anno) && sFormatoOut == QLatin1String("dd-mm-yyyy"))
        return giorno + QStringLiteral("-") + mese + QStringLiteral("-") + anno;
    return sData;
}

QString TfrmMain::CodiceVaccinoRegione(const QString &sCodice)
{
    // For any other region the class is an empty string, not the single space that an unknown code
    // gives below.
    if (FRegione != QLatin1String("130"))
        return {};
    // Tetanus before meningococcal: the first list holding the code decides.
    static const struct {
        typeVaccino tipo;
        const char *classe;
    } classi[] = {{VAC_INFLUENZA, "INFL"},  {VAC_PNEUMOCOCCO, "PCV"}, {VAC_ANTITETANICA, "TET"},
                  {VAC_MENINGOCOCCO, "MCV"}, {VAC_COVID, "COVID"},    {VAC_ZOSTER, "VARZV"}};
    // The entries are tried in array order, and the first type that IsVaccinoTipo accepts gives
    // the class.
    for (const auto &c : classi) {
        if (IsVaccinoTipo(sCodice, c.tipo))
            return QString::fromLatin1(c.classe);
    }
    return QStringLiteral(" ");
}

void TfrmMain::btn_save_csvClick()
{
    // The dialog goes with the main window; it keeps the chosen municipality as a host option.
    auto *frmDatiAmbulatorio = new TfrmDatiAmbulatorio(this);
    // The dialog is given the host and the region before it is shown, so it can look up the
    // clinic's municipality.
    frmDatiAmbulatorio->SetQuenbrik(Quenbrik());
    frmDatiAmbulatorio->SetRegione(FRegione);
    // On cancel nothing is asked or written.
    if (frmDatiAmbulatorio->exec() != QDialog::Accepted)
        return;

    const QDate dal = m_ui->edt_Dal->date();
    // The suggested name is the doctor's fiscal code and the start year padded to four digits. The
    // dialog replaces it with the chosen path.
    QString sNomeFile = User()->CodiceFiscale() + QStringLiteral("_") + QStringLiteral("%1").arg(dal.year(), 4, 10, QLatin1Char('0'))
                        + QStringLiteral(".csv");
    if (!ScegliFile(this, QString(), QStringLiteral("File csv|*.csv"), QStringLiteral(".\\"), QStringLiteral("Report"), sNomeFile))
        return;

    // An existing file is removed first. If it is still there afterwards, for example because it
    // could not be deleted, the export stops before opening it.
    if (QFile::exists(sNomeFile))
        QFile::remove(sNomeFile);
    if (QFile::exists(sNomeFile)) {
        platform::ui().messageBox({QStringLiteral("Non riesco a scrivere su ") + sNomeFile, QStringLiteral("Errore"), platform::mb::OK, this});
        return;
    }

    // The same on every line: the doctor, the region and the clinic's municipality.
    const TUser &medico = *User();
    // Region code and health unit are run together and written in both company columns.
    const QString azienda = FRegione + medico.Usl();
    const QString istat = frmDatiAmbulatorio->ISTATAmbulatorio();
    const QString comune = frmDatiAmbulatorio->ComuneAmbulatorio();

    QFile file(sNomeFile);
    // scritto carries every step's success: open and header, then each line, the flush and the
    // close. A false anywhere leads to the single error report at the end.
    bool scritto = false;
    try {
        scritto = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                  && file.write(rigaRegistro(intestazioneRegistro())) >= 0;
        platform::ClientDataSet &ds = *ClientDSQuorvel;
        auto testo = [&ds](const char *nome) { return ds.fieldByName(QString::fromLatin1(nome)).asString(); };
        // The dataset is only moved when the header was written. A failed open leaves nRecord at 0
        // and skips the loop.
        if (scritto)
            ds.first();
        // While the vitamin-D view is on, only the records it keeps are counted and visited.
        const int nRecord = scritto ? ds.recordCount() : 0;
        // The loop ends at the first line that fails to write, so the lines after it are not
        // attempted.
        for (int i = 0; i < nRecord && scritto; ++i) {
            const double data = ds.fieldByName(QStringLiteral("Data")).asDateTime();
            const QString dose = testo("Dose");
            // The fields are in header order. The doctor's fiscal code, names and company appear
            // twice, once as operator and once as doctor. The first field joins the regional code,
            // fiscal code, date and the record's id and idrow. A blank dose is written as "1".
            const QStringList campi{
                medico.CodiceRegionale() + QStringLiteral("-") + medico.CodiceFiscale()
                    + tools::date2string(data, QStringLiteral("-yyyymmdd-")) + testo("id") + QStringLiteral("-") + testo("idrow"),
                QStringLiteral("1"),
                testo("CodiceFiscale"),
                QString(),
                QString(),
                FormattaData(data),
                CodiceVaccinoRegione(testo("Tipo")),
                tools::is_blank(dose) ? QStringLiteral("1") : dose,
                testo("Minsan"),
                testo("numero_lotto"),
                ConvertiData(testo("data_scadenza_lotto"), QStringLiteral("yyyy-mm-dd"), QStringLiteral("dd-mm-yyyy")),
                QString(),
                QString(),
                QString(),
                QString(),
                FRegione,
                QStringLiteral("100"),
                istat,
                comune,
                medico.CodiceFiscale(),
                medico.NomeMedico(),
                medico.CognomeMedico(),
                azienda,
                QStringLiteral("01"),
                medico.CodiceFiscale(),
                medico.NomeMedico(),
                medico.CognomeMedico(),
                azienda,
                QStringLiteral("3"),
            };
            // The write is checked before the cursor moves on. next() runs even after a failed
            // write, but the loop condition then ends the walk.
            scritto = file.write(rigaRegistro(campi)) >= 0;
            ds.next();
        }
        // Buffered data is pushed out here so that a failure shows in scritto and is not lost in
        // the close.
        scritto = scritto && file.flush();
    } catch (const std::exception &) {
        // Any std::exception from the dataset or the conversions ends the export as a failure.
        // Lines already written stay in the file.
        scritto = false;
    }
    // Closed with whatever it already holds.
    if (file.isOpen()) {
        file.close();
        // An error raised by the close itself also counts as a failure.
        scritto = scritto && file.error() == QFileDevice::NoError;
    }
    if (!scritto) {
        const QString errore = QStringLiteral("Errore in salva file csv (") + sNomeFile + QStringLiteral(")");
        // The message is recorded as the last error and also shown, because a successful export
        // shows nothing.
        tools::set_last_error(errore);
        // Success shows nothing, so a file that could not be written must be told.
        platform::ui().messageBox({errore, QStringLiteral("Errore"), platform::mb::OK, this});
    }
}
