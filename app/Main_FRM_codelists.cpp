// The main window: the host vaccine codes of each campaign, asked once per run and kept.
#include "app/Main_FRM.h"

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

// The region code comes from the host user's record: inside the quoted literal a quote is
// doubled, so that the code can only ever be compared, never end the literal.
QString letterale(const QString &testo)
{
    QString result = testo;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return result;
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
    if (FbHaTabellaAttributi)
        risposta = EseguiSqlInto(QString::fromUtf16(s.primaQuery) + letterale(FRegione) + QStringLiteral("'"));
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
    typeVaccino tipo = VAC_INFLUENZA;
    if (f.chk_influenza->isChecked() || f.chk_influenza_vit_D->isChecked())
        tipo = VAC_INFLUENZA;
    else if (f.chk_pneumococco->isChecked())
        tipo = VAC_PNEUMOCOCCO;
    else if (f.chk_meningococco->isChecked())
        tipo = VAC_MENINGOCOCCO;
    else if (f.chk_tetano->isChecked())
        tipo = VAC_ANTITETANICA;
    else if (f.chk_covid->isChecked())
        tipo = VAC_COVID;
    else if (f.chk_zoster->isChecked())
        tipo = VAC_ZOSTER;
    return IsVaccinoTipo(sCodice, tipo);
}
