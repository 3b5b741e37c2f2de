// Extraction of the vaccinations and refusals of the campaign and period into ClientDSQuorvel.
#include "app/Main_FRM.h"

#include "app/exceptiontext.h"
#include "app/user.h"
#include "app/walkguard.h"
#include "bridge/tools.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

namespace {

const QString kDataHost = QStringLiteral("yyyy-mm-dd");

} // namespace

bool TfrmMain::AvviaEstrazione(bool bNoVax)
{
    Ui::frmMain &f = *m_ui;
    f.btn_Carica->setEnabled(false);
    f.btn_EstraiNoVax->setEnabled(false);
    FNoVax = bNoVax;
    try {
        EstraiVaccinazioni();
        DSQuorvel->showLoaded();
        return true;
    } catch (const std::exception &e) {
        DSQuorvel->showLoaded();
        // A failed or half-built result is never sent to the regional registry.
        f.btn_save_csv->setEnabled(false);
        // The buttons come back so that the extraction can be run again.
        f.btn_Carica->setEnabled(true);
        f.btn_EstraiNoVax->setEnabled(true);
        platform::ui().showException(exceptionText(e));
    }
    return false;
}

void TfrmMain::btn_CaricaClick()
{
    if (!AvviaEstrazione(false))
        return;
    m_ui->btn_Carica->setEnabled(true);
    m_ui->btn_EstraiNoVax->setEnabled(true);
    m_ui->btn_save_csv->setEnabled(true);
}

void TfrmMain::btn_EstraiNoVaxClick()
{
    if (!AvviaEstrazione(true))
        return;
    m_ui->btn_Salva->setEnabled(false);
    m_ui->btn_save_csv->setEnabled(false); // the registry takes administered doses only
    m_ui->btn_Carica->setEnabled(true);
    m_ui->btn_EstraiNoVax->setEnabled(true);
}

void TfrmMain::EstraiVaccinazioni()
{
    Ui::frmMain &f = *m_ui;
    Tzt_wrap_quenbrik &q = *FQuenbrik;
    platform::ClientDataSet &ds = *ClientDSQuorvel;
    auto campo = [&ds](const char16_t *nome) -> platform::Field & { return ds.fieldByName(QString::fromUtf16(nome)); };
    auto influenza = [&f] { return f.chk_influenza->isChecked() || f.chk_influenza_vit_D->isChecked(); };

    FFascia->SetTipo(FTipo);
    InizializzaCampagna();
    MostraGriglia(true);
    const bool bSoloAsl = f.chk_solo_asl->isChecked();

    const QString sFiltro = QStringLiteral("codice=%")
        + (FZTExeNew && f.rbEsecutore->isChecked() ? QStringLiteral("|esecutore=") : QStringLiteral("|titolare="))
        + User()->CodiceMedico() + QStringLiteral("|dalla_data=")
        + f.edt_Dal->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|alla_data=")
        + f.edt_Al->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|filtro_quorvel_eseguiti");

    QString hVaccini = q.new_object(QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino"));
    const QString hDosiPrecedenti = q.new_object(QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino"));
    const QString hNuovo = q.new_object(QStringLiteral("i_vaccino"), QString());
    if (tools::is_blank(hNuovo)) {
        FbNuovoPat = false;
    } else {
        q.destroy_object(hVaccini);
        hVaccini = hNuovo;
        FbNuovoPat = true;
    }
    auto leggiV = [&q, &hVaccini](const QString &sAttributo) {
        return q.call_method_pipe(hVaccini, QStringLiteral("leggi_attributo"), sAttributo);
    };
    auto leggiP = [&q](const QString &sAttributo) { return q.leggi_attributo(sAttributo); };

    AzzeraErroreHost();
    const qint32 n = IsIdPerFiltro(User()->CodiceMedico())
        ? tools::string2int(q.call_method_pipe(hVaccini, QStringLiteral("carica"), sFiltro), 10)
        : 0;
    sPrevInoculatore.clear();
    sPrevCodiceFiscaleInoculatore.clear();

    WalkGuard cammino(this, f.btn_Carica, ControlliDelCammino(), &ds, f.GridQuorvel);
    // Emptied at once: row by row, a large earlier result cost a grid update per row.
    ds.emptyDataSet();
    nVac = 0;
    VerificaCaricamento();

    // Field presentation.
    campo(u"id").setVisible(false);
    campo(u"idrow").setVisible(false);
    for (const char16_t *nome : {u"Data", u"Cognome", u"Nome", u"CodiceFiscale", u"Sesso", u"DataNascita", u"Telefono",
                                 u"Cellulare", u"Indirizzo", u"Età", u"EMail", u"Fascia"})
        campo(nome).setReadOnly(false);
    if (influenza()) {
        campo(u"Fascia").setTitle(QStringLiteral("Fascia"));
        campo(u"Fascia").setVisible(true);
    } else {
        campo(u"Fascia").setTitle(QStringLiteral("Età"));
        campo(u"Fascia").setVisible(false);
    }
    for (const char16_t *nome : {u"Tipo", u"Categoria", u"Categoria Descrizione"})
        campo(nome).setReadOnly(false);
    if (!FbNuovoPat) {
        for (const char16_t *nome : {u"Categoria_Sanitaria", u"Categoria_Sanitaria_reg", u"Categoria Sanitaria Descrizione",
                                     u"Condizione", u"Condizione_reg", u"Condizione Descrizione"})
            campo(nome).setVisible(false);
    }
    for (const char16_t *nome : {u"Minsan", u"Farmaco", u"Lotto", u"Nota"})
        campo(nome).setReadOnly(false);
    const bool bSenzaCategoria = FTipo == VAC_MENINGOCOCCO || FTipo == VAC_ANTITETANICA;
    for (const char16_t *nome : {u"Categoria", u"Categoria Descrizione", u"SecondaDose", u"comune_residenza"})
        campo(nome).setVisible(!bSenzaCategoria);
    campo(u"Dose").setVisible(FTipo == VAC_ANTITETANICA || FTipo == VAC_COVID || FTipo == VAC_ZOSTER);
    for (const char16_t *nome : {u"Minsan", u"Farmaco", u"Lotto"})
        campo(nome).setVisible(!FNoVax);
    campo(u"no_vax").setVisible(FNoVax);

    for (qint32 i = 1; i <= n; ++i) {
        if (!cammino.progress(i, n))
            break;
        q.call_method_pipe(hVaccini, QStringLiteral("setrow"), QString::number(i));

        if (bSoloAsl && !tools::string2logic(leggiV(QStringLiteral("vaccino_fornito_da_asl"))))
            continue;
        const QString sCodice = leggiV(QStringLiteral("codice_zt_vaccino"));
        if (!IsVaccinoDelTipoScelto(sCodice))
            continue;
        const QString sChiavePaziente = tools::string2hex(leggiV(QStringLiteral("id_paziente_zt")));
        q.select_single(sChiavePaziente);
        const bool bRifiuto = IsRifiuto(leggiV(QStringLiteral("vaccino_flag_vari")));
        if (bRifiuto != FNoVax)
            continue;
        const double dEsecuzione = tools::string2date(leggiV(QStringLiteral("data_esecuzione")), kDataHost);
        if (!f.cbx_anche_non_in_carico->isChecked()) {
            const double dScelta = tools::string2date(leggiP(QStringLiteral("data_scelta")), kDataHost);
            const double dRevoca = tools::string2date(leggiP(QStringLiteral("data_revoca")), kDataHost);
            if (dScelta > dEsecuzione || (dEsecuzione > dRevoca && dRevoca > 0))
                continue;
        }

        ++nVac;
        ds.append();
        campo(u"id").setAsString(tools::string2hex(leggiP(QStringLiteral("id_paziente_zt"))));
        campo(u"idrow").setAsString(tools::string2hex(leggiV(QStringLiteral("id_vaccino_zt"))));
        campo(u"Tipo").setAsString(sCodice);
        campo(u"Data").setAsDateTime(dEsecuzione);
        campo(u"CodiceFiscale").setAsString(leggiP(QStringLiteral("codice_fiscale")));
        campo(u"Cognome").setAsString(leggiP(QStringLiteral("cognome")));
        campo(u"Nome").setAsString(leggiP(QStringLiteral("nome")));
        campo(u"Sesso").setAsString(leggiP(QStringLiteral("sesso")));
        campo(u"comune_residenza").setAsString(leggiP(QStringLiteral("residenza_comune")));
        const double dNascita = tools::string2date(leggiP(QStringLiteral("data_nascita")), kDataHost);
        campo(u"DataNascita").setAsDateTime(dNascita);
        campo(u"Telefono").setAsString(leggiP(QStringLiteral("telefono")));
        campo(u"Cellulare").setAsString(leggiP(QStringLiteral("persona\\telefono_cellulare")));
        const QString sVia = leggiP(QStringLiteral("persona\\domicilio\\indirizzo\\via_piazza"));
        const QString sCivico = leggiP(QStringLiteral("persona\\domicilio\\indirizzo\\numero_civico"));
        const QString sCap = leggiP(QStringLiteral("persona\\domicilio\\indirizzo\\cap"));
        const QString sComune = leggiP(QStringLiteral("persona\\domicilio\\indirizzo\\comune"));
        const QString sProvincia = leggiP(QStringLiteral("persona\\domicilio\\indirizzo\\sigla_provincia"));
        campo(u"Indirizzo").setAsString(sVia + QStringLiteral(" ") + sCivico + QStringLiteral(" ") + sCap
                                        + QStringLiteral(" ") + sComune + QStringLiteral(" (") + sProvincia
                                        + QStringLiteral(")"));
        const qint32 iEta = CalcolaEta(dEsecuzione, dNascita);
        campo(u"Età").setAsString(QString::number(iEta));
        campo(u"EMail").setAsString(leggiP(QStringLiteral("persona\\e-mail")));
        if (FNoVax) {
            campo(u"no_vax").setAsString(leggiV(QStringLiteral("codice_no_vax")));
        } else {
            campo(u"Minsan").setAsString(leggiV(QStringLiteral("codice_minsan")));
            campo(u"Farmaco").setAsString(leggiV(QStringLiteral("nome_farmaco")));
            campo(u"Lotto").setAsString(leggiV(QStringLiteral("lotto_e_scadenza")));
            campo(u"Dose").setAsString(leggiV(QStringLiteral("numero_richiamo")));
        }
        if (FbNuovoPat) {
            campo(u"Categoria_Sanitaria").setAsString(leggiV(QStringLiteral("codice_zt_categoria_rischio_vaccino_sani")));
            campo(u"Categoria_Sanitaria_reg")
                .setAsString(leggiV(QStringLiteral("codice_reg_zt_categoria_rischio_vaccino_sani")));
            campo(u"Condizione").setAsString(leggiV(QStringLiteral("codice_zt_categoria_rischio_vaccino_cond")));
            campo(u"Condizione_reg").setAsString(leggiV(QStringLiteral("codice_reg_zt_categoria_rischio_vaccino_cond")));
            campo(u"Categoria Sanitaria Descrizione")
                .setAsString(leggiV(QStringLiteral("descrizione_zt_categoria_rischio_vaccino_sani")).left(60));
            campo(u"Condizione Descrizione")
                .setAsString(leggiV(QStringLiteral("descrizione_zt_categoria_rischio_vaccino_cond")).left(60));
        }
        campo(u"Categoria Descrizione").setAsString(leggiV(QStringLiteral("nome_categoria_rischio_vaccino")));
        const QString sCategoria = leggiV(QStringLiteral("codice_zt_categoria_rischio_vaccino"));
        campo(u"Categoria").setAsString(sCategoria);
        campo(u"Nota").setAsString(leggiV(QStringLiteral("breve_nota_vaccino")));
        campo(u"SecondaDose").setAsString(QString());

        const QString sInoculatore = leggiV(QStringLiteral("id_inoculatore_zt"));
        if (sInoculatore != sPrevInoculatore) {
            sPrevCodiceFiscaleInoculatore = LeggiAttributoUtente(sInoculatore, QStringLiteral("codice_fiscale"));
            sPrevInoculatore = sInoculatore;
        }
        campo(u"CodiceFiscalePrescrittore").setAsString(sPrevCodiceFiscaleInoculatore);
        campo(u"luogo_esecuzione").setAsString(leggiV(QStringLiteral("luogo_esecuzione")));
        if (tools::string2logic(leggiV(QStringLiteral("vaccino_fornito_da_asl"))))
            campo(u"vaccino_fornito_da_asl").setAsString(QStringLiteral("1"));
        campo(u"data_scadenza_lotto").setAsString(leggiV(QStringLiteral("data_scadenza_lotto")));
        campo(u"numero_lotto").setAsString(leggiV(QStringLiteral("lotto")));
        campo(u"Fascia").setAsString(FFascia->DecodeFascia(iEta, dNascita));

        // Over the campaign's threshold age a vaccination without a host category counts as given
        // for age.
        if (sCategoria.isEmpty()) {
            if (iEta >= 60 && influenza()) {
                campo(u"Categoria").setAsString(QStringLiteral("A01"));
                campo(u"Categoria Descrizione").setAsString(QStringLiteral("Soggetti di età pari o superiore a 60 anni"));
            } else if (iEta >= 65 && f.chk_pneumococco->isChecked()) {
                campo(u"Categoria").setAsString(QStringLiteral("A01"));
                campo(u"Categoria Descrizione").setAsString(QStringLiteral("Soggetti di età pari o superiore a 65 anni"));
            }
        }

        if (iEta < 10) {
            campo(u"SecondaDose").setAsString(QStringLiteral("0"));
            const QString sFiltroDosi = QStringLiteral("codice=") + sChiavePaziente + QStringLiteral("|dalla_data=")
                + tools::date2string(dEsecuzione - 150, kDataHost) + QStringLiteral("|alla_data=")
                + tools::date2string(dEsecuzione - 1, kDataHost) + QStringLiteral("|filtro_quorvel_eseguiti");
            const qint32 m = tools::string2int(q.call_method_pipe(hDosiPrecedenti, QStringLiteral("carica"), sFiltroDosi), 10);
            for (qint32 j = 1; j <= m; ++j) {
                q.call_method_pipe(hDosiPrecedenti, QStringLiteral("setrow"), QString::number(j));
                const QString sCodiceDose =
                    q.call_method_pipe(hDosiPrecedenti, QStringLiteral("leggi_attributo"), QStringLiteral("codice_zt_vaccino"));
                if (IsVaccinoDelTipoScelto(sCodiceDose)
                    && !IsRifiuto(q.call_method_pipe(hDosiPrecedenti, QStringLiteral("leggi_attributo"),
                                                     QStringLiteral("vaccino_flag_vari"))))
                    campo(u"SecondaDose").setAsString(QStringLiteral("1"));
            }
        }
        ds.post();
    }

    for (const char16_t *nome : {u"Data", u"Cognome", u"Nome", u"CodiceFiscale", u"Sesso", u"DataNascita", u"Telefono",
                                 u"Cellulare", u"Indirizzo", u"EMail", u"Fascia", u"Tipo"})
        campo(nome).setReadOnly(true);
    cammino.finish();
    f.btn_Salva->setEnabled(true);
    f.btn_save->setEnabled(true);
    const bool bFileRegionale = FRegione == QLatin1String("130") && FTipo == VAC_INFLUENZA;
    f.btn_save_csv->setVisible(bFileRegionale);
    f.btn_save_csv->setEnabled(bFileRegionale);
    ds.setFiltered(FvitaminaD);
}

QString TfrmMain::LeggiAttributoUtente(const QString &sUserId, const QString &sAttributo)
{
    QString risultato;
    const QString sId = sUserId.size() == 7 ? tools::string2hex(sUserId) : sUserId;
    if (!IsIdPerFiltro(sId))
        return risultato;
    const QString hProfessionista = FQuenbrik->get_hl_professionista();
    if (tools::string2int(FQuenbrik->call_method_pipe(hProfessionista, QStringLiteral("carica"), QStringLiteral("userid=") + sId), 10) > 0)
        risultato = FQuenbrik->call_method_pipe(hProfessionista, QStringLiteral("leggi_attributo"), sAttributo);
    return risultato;
}

bool TfrmMain::IsRifiuto(const QString &sFlagVari)
{
    return sFlagVari == QLatin1String("X");
}

bool TfrmMain::IsIdPerFiltro(const QString &sId)
{
    return !sId.contains(QLatin1Char('|'));
}

void TfrmMain::AzzeraErroreHost()
{
    FQuenbrik->get_last_error();
}

void TfrmMain::VerificaCaricamento()
{
    const QString sErrore = FQuenbrik->get_last_error();
    if (!tools::is_blank(sErrore))
        throw platform::Exception(QStringLiteral("Errore nel caricamento dei dati: ") + sErrore);
}
