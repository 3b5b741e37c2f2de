// The main window: the search for the doctor's patients eligible for vaccination ("Vaccinabili").
#include "app/Main_FRM.h"

#include "app/application.h"
#include "app/exceptiontext.h"
#include "app/user.h"
#include "app/walkguard.h"
#include "bridge/tools.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

#include <QDateTime>
#include <QPushButton>
#include <cmath>

namespace {

const QString kFormatoData = QStringLiteral("yyyy-mm-dd");

// An automation date-time (days since 30 December 1899, the time as the fraction).
double DataOra(const QDateTime &momento)
{
    return double(QDate(1899, 12, 30).daysTo(momento.date())) + momento.time().msecsSinceStartOfDay() / 86400000.0;
}

// The rows of a host dataset object loaded with a filter; the object is released on every path,
// also when it could not be made (an empty handle).
class OggettoHost {
public:
    OggettoHost(Tzt_wrap_quenbrik &quenbrik, const QString &parametro, const QString &filtro)
        : m_quenbrik(quenbrik),
          m_handle(quenbrik.new_object(QStringLiteral("i_hl_dataset"), parametro))
    {
        m_righe = tools::string2int(m_quenbrik.call_method_pipe(m_handle, QStringLiteral("carica"), filtro), 10);
    }
    ~OggettoHost() { m_quenbrik.destroy_object(m_handle); }
    OggettoHost(const OggettoHost &) = delete;
    OggettoHost &operator=(const OggettoHost &) = delete;

    qint32 righe() const { return m_righe; }
    void vaiARiga(qint32 riga)
    {
        m_quenbrik.call_method_pipe(m_handle, QStringLiteral("setrow"), tools::int2string(riga, 10));
    }
    QString attributo(const QString &nome)
    {
        return m_quenbrik.call_method_pipe(m_handle, QStringLiteral("leggi_attributo"), nome);
    }

private:
    Tzt_wrap_quenbrik &m_quenbrik;
    QString m_handle;
    qint32 m_righe = 0;
};

} // namespace

void TfrmMain::btn_vaccinabiliClick()
{
    // An error ends the search and is shown like any other error reaching the message loop.
    try {
        CercaVaccinabili();
    } catch (const std::exception &e) {
        platform::ui().showException(exceptionText(e));
    }
    DSPazienti->showLoaded();
}

void TfrmMain::CercaVaccinabili()
{
    FFascia->SetTipo(FTipo);
    InizializzaCampagna();
    MostraGriglia(false);

    const double dataRiferimento = DataOra(application::Now());
    const QString filtro = QStringLiteral("titolare=") + User()->CodiceMedico() + QStringLiteral("|alla_data=")
        + m_ui->edt_Al->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|tipo_di_convenzione=S")
        + QStringLiteral("|non_deceduti") + QStringLiteral("|non_revocati");
    AzzeraErroreHost();
    const qint32 nPazienti =
        IsIdPerFiltro(User()->CodiceMedico()) ? FQuenbrik->carica(filtro, QStringLiteral("alfabetico")) : 0;

    PazientiDS->setFiltered(false);
    // Emptied at once: row by row, a large earlier result cost a grid update per row.
    PazientiDS->emptyDataSet();
    nVaccinabili = 0;
    VerificaCaricamento();

    WalkGuard cammino(this, m_ui->btn_vaccinabili, ControlliDelCammino(), PazientiDS, m_ui->GridPazienti);
    for (qint32 i = 1; i <= nPazienti; ++i) {
        if (!cammino.progress(i, nPazienti))
            break;
        if (FQuenbrik->leggi_attributo(QStringLiteral("convenzione_ssn")).toUpper() == u"S"
            && tools::is_blank(FQuenbrik->leggi_attributo(QStringLiteral("decesso\\data_evento"))))
            EsaminaPaziente(dataRiferimento);
        if (!FQuenbrik->skip())
            break;
    }
    cammino.finish();

    if (PazientiDS->active())
        PazientiDS->first();
    m_ui->btn_StampaVaccinabili->setEnabled(true);
    m_ui->btn_Salva_Vaccinabili->setEnabled(true);
}

void TfrmMain::EsaminaPaziente(double dataRiferimento)
{
    Tzt_wrap_quenbrik &q = *FQuenbrik;
    auto leggi = [&q](const char *attributo) { return q.leggi_attributo(QString::fromLatin1(attributo)); };

    QString categoria, esenzione, diagnosi, icd9;
    bool trovato = false;
    const QString chiave = tools::string2hex(leggi("id_paziente_zt"));

    const QString sesso = leggi("sesso");
    const QString telefono = leggi("telefono");
    const QString cellulare = leggi("persona\\telefono_cellulare");
    const QString viaPiazza = leggi("persona\\domicilio\\indirizzo\\via_piazza");
    const QString civico = leggi("persona\\domicilio\\indirizzo\\numero_civico");
    const QString cap = leggi("persona\\domicilio\\indirizzo\\cap");
    const QString comune = leggi("persona\\domicilio\\indirizzo\\comune");
    const QString provincia = leggi("persona\\domicilio\\indirizzo\\sigla_provincia");
    const QString email = leggi("persona\\e-mail");
    const QString via = viaPiazza + QStringLiteral(" ") + civico;
    const QString indirizzo = via + QStringLiteral(" ") + cap + QStringLiteral(" ") + comune + QStringLiteral(" (")
        + provincia + QStringLiteral(")");

    const double nascita = tools::string2date(leggi("data_nascita"), kFormatoData);
    const qint32 eta = CalcolaEta(dataRiferimento, nascita);
    const QString professione = tools::trim_controls(q.risultato_accertamento(QStringLiteral("3550"), QStringLiteral("-1")));

    if (SuperaEtaSoglia(FTipo, dataRiferimento, nascita)) {
        categoria = QStringLiteral("1");
        trovato = true;
    }

    if (!trovato) {
        OggettoHost esenzioni(q, QStringLiteral("esenzione"),
                              QStringLiteral("codice=") + chiave + QStringLiteral("|filtro_esenzioni_non_scadute"));
        for (qint32 k = 1; k <= esenzioni.righe(); ++k) {
            esenzioni.vaiARiga(k);
            if (IsEsenzioneARischio(esenzioni.attributo(QStringLiteral("codice_zt_esenzione")))) {
                trovato = true;
                esenzione = esenzioni.attributo(QStringLiteral("codice_zt_esenzione"));
                categoria = QStringLiteral("2");
                break;
            }
        }
    }

    if (!trovato) {
        QString diagnosiGravidanza, icd9Gravidanza;
        OggettoHost problemi(q, QStringLiteral("problema"), QStringLiteral("codice=") + chiave + QStringLiteral("|filtro_attivi"));
        for (qint32 k = 1; k <= problemi.righe(); ++k) {
            problemi.vaiARiga(k);
            const QString codice = problemi.attributo(QStringLiteral("codice_icd9_cm"));
            bool gravidanza = false;
            if (IsDiagnosiARischio(codice, gravidanza)) {
                trovato = true;
                diagnosi = problemi.attributo(QStringLiteral("nome_problema"));
                icd9 = codice;
                categoria = QStringLiteral("2");
                break;
            }
            if (gravidanza && sesso == u"F") {
                // Second or third trimester: 91 to 299 whole days from the start, either way round.
                const double inizio = tools::string2date(problemi.attributo(QStringLiteral("data_inizio")), kFormatoData);
                const double giorni = std::trunc(std::fabs(dataRiferimento - inizio));
                if (giorni > 90 && giorni < 300) {
                    diagnosiGravidanza = problemi.attributo(QStringLiteral("nome_problema"));
                    icd9Gravidanza = codice;
                    categoria = QStringLiteral("3");
                }
            }
        }
        if (!trovato && categoria == u"3") {
            diagnosi = diagnosiGravidanza;
            icd9 = icd9Gravidanza;
            trovato = true;
        }
    }

    if (!trovato) {
        const QString prefisso = professione.left(3);
        if (prefisso == u"[12") {
            diagnosi = QStringLiteral("Insegnante");
            categoria = QStringLiteral("4");
            trovato = true;
        } else if (prefisso == u"[18") {
            diagnosi = QStringLiteral("Militare");
            categoria = QStringLiteral("5");
            trovato = true;
        }
    }

    if (!trovato)
        return;

    ++nVaccinabili;
    platform::ClientDataSet &ds = *PazientiDS;
    ds.append();
    ds.fieldByName(QStringLiteral("CodiceFiscale")).setAsString(leggi("codice_fiscale"));
    ds.fieldByName(QStringLiteral("Cognome")).setAsString(leggi("cognome"));
    ds.fieldByName(QStringLiteral("Nome")).setAsString(leggi("nome"));
    ds.fieldByName(QStringLiteral("Sesso")).setAsString(leggi("sesso"));
    ds.fieldByName(QStringLiteral("DataNascita")).setAsDateTime(nascita);
    ds.fieldByName(QStringLiteral("Fascia")).setAsString(FFascia->DecodeFascia(eta, nascita));
    ds.fieldByName(QStringLiteral("Esenzione")).setAsString(esenzione);
    ds.fieldByName(QStringLiteral("Diagnosi")).setAsString(diagnosi);
    ds.fieldByName(QStringLiteral("ICD9")).setAsString(icd9);
    ds.fieldByName(QStringLiteral("Età")).setAsString(tools::int2string(eta, 10));
    ds.fieldByName(QStringLiteral("Cat")).setAsString(categoria);
    ds.fieldByName(QStringLiteral("Telefono")).setAsString(telefono);
    ds.fieldByName(QStringLiteral("Cellulare")).setAsString(cellulare);
    ds.fieldByName(QStringLiteral("Indirizzo")).setAsString(indirizzo);
    ds.fieldByName(QStringLiteral("EMail")).setAsString(email);
    ds.fieldByName(QStringLiteral("DataVaccinazione")).setAsString(DataUltimaVaccinazione(chiave));
    ds.fieldByName(QStringLiteral("Via")).setAsString(via);
    ds.fieldByName(QStringLiteral("CAP")).setAsString(cap);
    ds.fieldByName(QStringLiteral("Comune")).setAsString(comune);
    ds.post();
}

QString TfrmMain::DataUltimaVaccinazione(const QString &chiave)
{
    const QString filtro = QStringLiteral("codice=") + chiave + QStringLiteral("|dalla_data=")
        + m_ui->edt_Dal->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|alla_data=")
        + m_ui->edt_Al->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|filtro_quorvel_eseguiti");
    OggettoHost vaccini(*FQuenbrik, QStringLiteral("vaccino"), filtro);
    QString ultima;
    for (qint32 k = 1; k <= vaccini.righe(); ++k) {
        vaccini.vaiARiga(k);
        if (IsVaccinoDelTipoScelto(vaccini.attributo(QStringLiteral("codice_zt_vaccino")))
            && !IsRifiuto(vaccini.attributo(QStringLiteral("vaccino_flag_vari")))) {
            const QString data = vaccini.attributo(QStringLiteral("data_esecuzione"));
            if (ultima.isEmpty() || ultima < data)
                ultima = data;
        }
    }
    return ultima;
}
