// The main window: the host vaccine codes of each campaign, asked once per run and kept.
#include "app/Main_FRM.h"

#include "app/campaign.h"
#include "app/sqltext.h"
#include "bridge/tools.h"
#include "bridge/zt_wrap_quenbrik.h"

QString TfrmMain::*TfrmMain::ListaCodiciMembro(typeVaccino tipo)
{
    switch (tipo) {
    case VAC_PNEUMOCOCCO: return &TfrmMain::FListaPneumococco;
    case VAC_MENINGOCOCCO: return &TfrmMain::FListaMeningococco;
    case VAC_ANTITETANICA: return &TfrmMain::FListaTetano;
    case VAC_COVID: return &TfrmMain::FListaCovid;
    case VAC_ZOSTER: return &TfrmMain::FListaZoster;
    case VAC_INFLUENZA: break;
    }
    return &TfrmMain::FListaInfluenza;
}

QString TfrmMain::DammiListaCodiciVaccino(typeVaccino tipo)
{
    QString &lista = this->*ListaCodiciMembro(tipo);
    if (!tools::is_blank(lista))
        return lista;
    const DatiCampagna &c = campagna(tipo);
    QString risposta;
    // The region code comes from the host user's record: it goes inside the literal only in a form
    // that cannot end it; a code that has no such form is not asked about.
    const std::optional<QString> regione = sqltext::literalBody(FRegione);
    if (FbHaTabellaAttributi && regione)
        risposta = EseguiSqlInto(QString::fromUtf16(c.primaQuery) + *regione + QStringLiteral("'"));
    if (tools::is_blank(risposta) && c.secondaQuery)
        risposta = EseguiSqlInto(QString::fromUtf16(c.secondaQuery));
    if (tools::is_blank(risposta))
        risposta = QString::fromUtf16(c.codiciPredefiniti);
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
    return IsVaccinoTipo(sCodice, FTipo);
}
