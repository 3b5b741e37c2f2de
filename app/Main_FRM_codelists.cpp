// The main window: the host vaccine codes of each campaign, asked once per run and kept.
#include "app/Main_FRM.h"

#include "app/sqltext.h"
#include "bridge/tools.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "ui_Main_FRM.h"

namespace {

struct SorgentiCodici {
    const char16_t *primaQuery;   // followed by the region code and "'"
    const char16_t *secondaQuery; // nullptr: none
    const char16_t *predefinita;
};

const SorgentiCodici &sorgenti(typeVaccino tipo)
{
    static const SorgentiCodici tabella[] = {
        {u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore ='INFLUENZA' AND regione = '",
         nullptr, u"0005,IADV,IDRM,ISPL,ISUB,IVRS"},
        {u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore ='PNEUMOCOCCO' AND regione = '",
         u"SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'PNEU%'", u"000Q,001G,001Q,000W"},
        {u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore LIKE 'Men%' AND regione = '",
         u"SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'MENING%'",
         u"0013,001D,001E,001F,0012,MEN4,001A,001B,001C"},
        {u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore IN ( 'T', 'dT', 'dTpa-IPV', 'dT-IPV', 'dTpa', 'DTpa', 'dTpa-Hib-IPV')  AND regione = '",
         nullptr, u"0001,0003,0006,0007,001I,001H,000K,000S,000U,000V,000Z"},
        {u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore = 'COVID-19' AND regione = '",
         nullptr, u"CO01,CO02,CO03,CO04,CO05,CO06,CO07,CO08"},
        {u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore = 'ANTI H.ZOSTER' AND regione = '",
         nullptr, u"AHZ0"},
    };
    return tabella[tipo];
}

} // namespace

QString &TfrmMain::ListaCodiciVaccino(typeVaccino tipo)
{
    switch (tipo) {
    case VAC_PNEUMOCOCCO: return FListaPneumococco;
    case VAC_MENINGOCOCCO: return FListaMeningococco;
    case VAC_ANTITETANICA: return FListaTetano;
    case VAC_COVID: return FListaCovid;
    case VAC_ZOSTER: return FListaZoster;
    case VAC_INFLUENZA: break;
    }
    return FListaInfluenza;
}

QString TfrmMain::DammiListaCodiciVaccino(typeVaccino tipo)
{
    QString &lista = ListaCodiciVaccino(tipo);
    if (!tools::is_blank(lista))
        return lista;
    const SorgentiCodici &s = sorgenti(tipo);
    QString risposta;
    // The region code comes from the host user's record: it goes inside the literal only in a form
    // that cannot end it; a code that has no such form is not asked about.
    const std::optional<QString> regione = sqltext::literalBody(FRegione);
    if (FbHaTabellaAttributi && regione)
        risposta = EseguiSqlInto(QString::fromUtf16(s.primaQuery) + *regione + QStringLiteral("'"));
    if (tools::is_blank(risposta) && s.secondaQuery)
        risposta = EseguiSqlInto(QString::fromUtf16(s.secondaQuery));
    if (tools::is_blank(risposta))
        risposta = QString::fromUtf16(s.predefinita);
    lista = risposta;
    return lista;
}

QString TfrmMain::EseguiSqlInto(const QString &sSql)
{
    return Quenbrik() ? Quenbrik()->sql_into(QStringLiteral("Estrattore Quorvel"), sSql) : QString();
}

bool TfrmMain::IsVaccinoTipo(const QString &sCodice, typeVaccino tipo)
{
    // A plain substring test: a piece of a listed code matches, the commas are not looked at.
    return !sCodice.isEmpty() && DammiListaCodiciVaccino(tipo).contains(sCodice, Qt::CaseSensitive);
}

bool TfrmMain::IsVaccinoDelTipoScelto(const QString &sCodice)
{
    // The radio buttons, not TipoVaccino, decide: they are read at every call.
    const Ui::frmMain &f = *ui();
    const struct {
        const QRadioButton *scelta;
        typeVaccino tipo;
    } bottoni[] = {{f.chk_influenza, VAC_INFLUENZA},       {f.chk_influenza_vit_D, VAC_INFLUENZA},
                   {f.chk_pneumococco, VAC_PNEUMOCOCCO},   {f.chk_meningococco, VAC_MENINGOCOCCO},
                   {f.chk_tetano, VAC_ANTITETANICA},       {f.chk_covid, VAC_COVID},
                   {f.chk_zoster, VAC_ZOSTER}};
    // One of them is always selected; influenza is the start-up choice.
    typeVaccino tipo = VAC_INFLUENZA;
    for (const auto &b : bottoni) {
        if (b.scelta->isChecked()) {
            tipo = b.tipo;
            break;
        }
    }
    return IsVaccinoTipo(sCodice, tipo);
}
