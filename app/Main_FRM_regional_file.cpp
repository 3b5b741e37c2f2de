// The main window: the file of influenza vaccinations for the regional vaccination registry of
// region "130" (a delimited text file in the system's 8-bit code page).
#include "app/Main_FRM.h"

#include "app/campaign.h"
#include "app/exceptiontext.h"
#include "app/ordinegriglia.h"
#include "app/frmAmbulatorio.h"
#include "app/user.h"
#include "bridge/tools.h"
#include "platform/codepage.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/savefile.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <algorithm>

namespace {

const QStringList &intestazioneRegistro()
{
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

// The grid's field behind each column of a record line that takes its value from one, by position
// (empty for the others): named when a value must be corrected.
const QStringList &campiRegistro()
{
    static const QStringList campi{
        QString(), QString(), QStringLiteral("CodiceFiscale"), QString(), QString(), QString(), QString(), QStringLiteral("Dose"),
        QStringLiteral("Minsan"), QStringLiteral("numero_lotto"), QStringLiteral("data_scadenza_lotto"),
    };
    return campi;
}

// The columns whose value is not the patient's, so that the grid cannot correct it, by name: the
// signed-in doctor's (from the sign-in, corrected in the host's user data) and the clinic's (from
// the clinic data dialog), with what the message calls each value.
QString valoreMedico(const QString &colonna)
{
    static const QHash<QString, QString> valori{
        {QStringLiteral("Operatorecf"), QStringLiteral("il codice fiscale del medico")},
        {QStringLiteral("Cfmedico"), QStringLiteral("il codice fiscale del medico")},
        {QStringLiteral("Operatorenome"), QStringLiteral("il nome del medico")},
        {QStringLiteral("Nomemedico"), QStringLiteral("il nome del medico")},
        {QStringLiteral("Operatorecognome"), QStringLiteral("il cognome del medico")},
        {QStringLiteral("Cognomemedico"), QStringLiteral("il cognome del medico")},
        {QStringLiteral("Aziendaoperatore"), QStringLiteral("l'azienda sanitaria del medico")},
        {QStringLiteral("Aziendamedico"), QStringLiteral("l'azienda sanitaria del medico")},
    };
    return valori.value(colonna);
}

QString valoreAmbulatorio(const QString &colonna)
{
    static const QHash<QString, QString> valori{
        {QStringLiteral("Avrrtcomuneerogazione"), QStringLiteral("il codice ISTAT del comune dell'ambulatorio")},
        {QStringLiteral("Avrrtluogoerogazionedesc"), QStringLiteral("il comune dell'ambulatorio")},
    };
    return valori.value(colonna);
}

// One line of the file: the fields as they are, joined by ";" (the registry takes no quoting),
// in the system's code page, ended by CR LF.
QByteArray rigaRegistro(const QStringList &campi)
{
    return platform::toWindows1252(campi.join(QLatin1Char(';')) + QStringLiteral("\r\n"));
}

// The format has no quoting: a ";" would shift the fields after it, a '"' would make a CSV reader
// take the separators and line ends after it as part of one value, a line break would split the
// record, and the other control characters have no place in it.
bool carattereNonAmmesso(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char('"') || c.category() == QChar::Other_Control;
}

// A value as the message shows it: the control characters written out.
QString valoreVisibile(const QString &valore)
{
    QString testo;
    for (const QChar c : valore) {
        if (c == QLatin1Char('\r'))
            testo += QStringLiteral("<CR>");
        else if (c == QLatin1Char('\n'))
            testo += QStringLiteral("<LF>");
        else if (c == QLatin1Char('\t'))
            testo += QStringLiteral("<TAB>");
        else if (c.category() == QChar::Other_Control)
            testo += QStringLiteral("<0x%1>").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0')));
        else
            testo += c;
    }
    return testo;
}

// What the user reads when a value cannot go into the file: the column and its value with the
// control characters written out, whose value it is (the patient's, with the grid's field behind
// the column; the doctor's; the clinic's) and where it can be corrected. The record key is built
// from the doctor's codes and from the host's identifiers of the patient and of the vaccination,
// which the grid neither shows nor corrects.
QString messaggioValoreNonAmmesso(const QString &paziente, qsizetype colonna, const QString &valore, const QString &codiciMedico)
{
    const QString nome = intestazioneRegistro().at(colonna);
    const QString vale = QStringLiteral(" vale \"") + valoreVisibile(valore) + QStringLiteral("\"");
    const QString contiene = QStringLiteral(", che contiene \";\", le virgolette, un a capo o un carattere di controllo. ");
    const QString correggiMedico = QStringLiteral("Correggere i dati dell'utente in Zeltraco, poi accedere di nuovo al programma e salvare.");
    QString testo = QStringLiteral("Il file per l'anagrafe vaccinale regionale non è stato scritto: ");
    if (colonna == 0 && std::any_of(codiciMedico.cbegin(), codiciMedico.cend(), carattereNonAmmesso)) {
        testo += QStringLiteral("la colonna ") + nome + vale
                 + QStringLiteral(", che comincia con il codice regionale e il codice fiscale del medico come risultano dall'accesso")
                 + contiene + correggiMedico;
    } else if (colonna == 0) {
        testo += QStringLiteral("per il paziente ") + valoreVisibile(paziente) + QStringLiteral(" la colonna ") + nome + vale
                 + QStringLiteral(", formata con gli identificativi con cui Zeltraco registra il paziente e la vaccinazione") + contiene
                 + QStringLiteral("Controllare in Zeltraco la vaccinazione del paziente, poi estrarre di nuovo le vaccinazioni e salvare.");
    } else if (const QString delMedico = valoreMedico(nome); !delMedico.isEmpty()) {
        testo += QStringLiteral("la colonna ") + nome + vale + QStringLiteral(", ") + delMedico + QStringLiteral(" come risulta dall'accesso")
                 + contiene + correggiMedico;
    } else if (const QString dellAmbulatorio = valoreAmbulatorio(nome); !dellAmbulatorio.isEmpty()) {
        testo += QStringLiteral("la colonna ") + nome + vale + QStringLiteral(", ") + dellAmbulatorio + contiene
                 + QStringLiteral("Scegliere il comune nei dati dell'ambulatorio e salvare di nuovo.");
    } else {
        const QString campo = campiRegistro().value(colonna);
        testo += QStringLiteral("per il paziente ") + valoreVisibile(paziente) + QStringLiteral(" la colonna ") + nome
                 + (campo.isEmpty() ? QString() : QStringLiteral(" (campo ") + campo + QStringLiteral(")")) + vale + contiene
                 + QStringLiteral("Correggere il valore nella griglia e salvare di nuovo.");
    }
    return testo;
}

} // namespace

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
    if (FRegione != QLatin1String("130"))
        return {};
    // Tetanus before meningococcal: the first list holding the code decides.
    for (const typeVaccino tipo : {VAC_INFLUENZA, VAC_PNEUMOCOCCO, VAC_ANTITETANICA, VAC_MENINGOCOCCO, VAC_COVID, VAC_ZOSTER}) {
        if (IsVaccinoTipo(sCodice, tipo))
            return QString::fromLatin1(campagna(tipo).classeRegionale);
    }
    return QStringLiteral(" ");
}

void TfrmMain::btn_save_csvClick()
{
    // The registry takes the influenza vaccinations of region "130" only; the button is usable
    // only then.
    if (!FileRegionale())
        return;
    // Refusals would reach the registry as administered doses.
    if (FNoVax) {
        platform::ui().messageBox({QStringLiteral("Il file per l'anagrafe vaccinale regionale contiene solo le vaccinazioni eseguite: "
                                                  "usare \"Estrai\"."),
                                   QStringLiteral("Errore"), platform::mb::OK, this});
        return;
    }
    // The dialog goes with the main window; it keeps the chosen municipality as a host option.
    auto *frmDatiAmbulatorio = new TfrmDatiAmbulatorio(this);
    frmDatiAmbulatorio->SetQuenbrik(Quenbrik());
    frmDatiAmbulatorio->SetRegione(FRegione);
    if (frmDatiAmbulatorio->exec() != QDialog::Accepted)
        return;

    // Every line is built and checked before anything is written.
    QList<QStringList> righe;
    bool complete = false;
    if (!runShowingError([&] {
            complete = RigheRegistro(frmDatiAmbulatorio->ISTATAmbulatorio(), frmDatiAmbulatorio->ComuneAmbulatorio(), righe);
        })
        || !complete)
        return;

    const QDate dal = m_ui->edt_Dal->date();
    QString sNomeFile = User()->CodiceFiscale() + QStringLiteral("_") + QStringLiteral("%1").arg(dal.year(), 4, 10, QLatin1Char('0'))
                        + QStringLiteral(".csv");
    if (!ScegliFile(this, QString(), QStringLiteral("File csv|*.csv"), QStringLiteral(".\\"), QStringLiteral("Report"), sNomeFile))
        return;
    ScriviFileRegistro(sNomeFile, righe);
}

bool TfrmMain::RigheRegistro(const QString &istat, const QString &comune, QList<QStringList> &righe)
{
    platform::ClientDataSet &ds = *FClientDSQuorvel;
    auto testo = [&ds](const char *nome) { return ds.fieldByName(QString::fromLatin1(nome)).asString(); };
    // The grid shows the row of a value that cannot go into the file while that is told, and the
    // user's row again afterwards.
    OrdineGriglia ordine(*FDSQuorvel);
    ds.first();
    // While the vitamin-D view is on, only the records it keeps are counted and visited.
    const int nRecord = ds.recordCount();
    for (int i = 0; i < nRecord; ++i) {
        const QStringList campi = RigaRegistro(istat, comune);
        for (qsizetype c = 0; c < campi.size(); ++c) {
            if (std::none_of(campi.at(c).cbegin(), campi.at(c).cend(), carattereNonAmmesso))
                continue;
            const QString paziente = testo("Cognome") + QStringLiteral(" ") + testo("Nome") + QStringLiteral(" (")
                                     + testo("CodiceFiscale") + QStringLiteral(")");
            ordine.mostraRigaCorrente();
            const QString codiciMedico = User()->CodiceRegionale() + User()->CodiceFiscale();
            platform::ui().messageBox({messaggioValoreNonAmmesso(paziente, c, campi.at(c), codiciMedico), QStringLiteral("Errore"),
                                       platform::mb::OK, this});
            return false;
        }
        righe << campi;
        ds.next();
    }
    return true;
}

QStringList TfrmMain::RigaRegistro(const QString &istat, const QString &comune)
{
    // The same on every line: the doctor, the region and the clinic's municipality.
    const TUser &medico = *User();
    const QString azienda = FRegione + medico.Usl();
    platform::ClientDataSet &ds = *FClientDSQuorvel;
    auto testo = [&ds](const char *nome) { return ds.fieldByName(QString::fromLatin1(nome)).asString(); };
    const double dataEsecuzione = ds.fieldByName(QStringLiteral("Data")).asDateTime();
    const QString dose = testo("Dose");
    return {
        medico.CodiceRegionale() + QStringLiteral("-") + medico.CodiceFiscale()
            + tools::date2string(dataEsecuzione, QStringLiteral("-yyyymmdd-")) + testo("id") + QStringLiteral("-") + testo("idrow"),
        QStringLiteral("1"),
        testo("CodiceFiscale"),
        QString(),
        QString(),
        FormattaData(dataEsecuzione),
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
}

void TfrmMain::ScriviFileRegistro(const QString &sNomeFile, const QList<QStringList> &righe)
{
    // The new file replaces an earlier one only once it is complete; something that cannot be
    // replaced (a folder of that name, a read-only file) is told before anything is written.
    const QFileInfo destinazione(sNomeFile);
    if (destinazione.exists() && (!destinazione.isFile() || !destinazione.isWritable())) {
        platform::ui().messageBox({QStringLiteral("Non riesco a scrivere su ") + sNomeFile, QStringLiteral("Errore"), platform::mb::OK, this});
        return;
    }
    QByteArray contenuto = rigaRegistro(intestazioneRegistro());
    for (const QStringList &riga : righe)
        contenuto += rigaRegistro(riga);
    QString motivo;
    const bool scritto = platform::saveWholeFile(sNomeFile, contenuto, &motivo) == platform::SaveResult::Saved;
    if (!scritto) {
        const QString errore = QStringLiteral("Errore in salva file csv (") + sNomeFile + QStringLiteral(")");
        tools::set_last_error(errore);
        // Success shows nothing, so a file that could not be written must be told, and why.
        platform::ui().messageBox({errore + QStringLiteral(": ") + motivo, QStringLiteral("Errore"), platform::mb::OK, this});
    }
}
