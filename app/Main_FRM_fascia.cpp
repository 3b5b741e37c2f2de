// The main window's age-band table (TFascia), the handlers of the two birth-cohort edits and the
// check of what they hold before a walk.
#include "app/Main_FRM.h"

#include "app/application.h"
#include "app/campaign.h"
#include "bridge/tools.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

#include <QLineEdit>

namespace {

StrArray dividi(const char16_t *testo) { return tools::string2array(QString::fromUtf16(testo), QStringLiteral(",")); }

qint32 numero(const QString &testo) { return tools::string2int(testo, 10); }

QString testoNumero(qint32 n) { return tools::int2string(n, 10); }

// A birth year that adds a cohort: from 1901 to the current year.
bool annoDiNascita(qint32 anno, qint32 corrente) { return anno > 1900 && anno <= corrente; }

} // namespace

void TFascia::SetTipo(typeVaccino Value)
{
    FtipoVaccino = Value;
    const DatiCampagna &c = campagna(Value);
    FaFasceCod = dividi(c.fasceCodici);
    FaFasceDes = dividi(c.fasceDescrizioni);
    FaFasceEtaMin = dividi(c.fasceEtaMin);
    FaFasceEtaMax = dividi(c.fasceEtaMax);
    if (!c.coorti) {
        FaCoorti.clear();
        return;
    }
    QString coorti;
    if (frmMain) {
        const QString coorte1 = frmMain->ui()->edt_coorte1->text();
        const QString coorte2 = frmMain->ui()->edt_coorte2->text();
        if (!coorte1.isEmpty())
            coorti = coorte1;
        if (!coorte2.isEmpty()) {
            if (!coorti.isEmpty())
                coorti += QStringLiteral(",");
            coorti += coorte2;
        }
    }
    FaCoorti = tools::string2array(coorti, QStringLiteral(","));
    AggiungiCoorti();
}

QString TFascia::DammiListaFasce(typeFascia tipoFascia, typeVaccino) const
{
    switch (tipoFascia) {
    case FASCIA_CODE: return tools::array2string(FaFasceCod, QStringLiteral(","));
    case FASCIA_DESCRIZIONE: return tools::array2string(FaFasceDes, QStringLiteral(","));
    }
    return QString();
}

QString TFascia::DecodeFascia(qint32 eta, double) const
{
    const qint32 n = NumFasce();
    for (qint32 i = 0; i < n; ++i)
        if (numero(FaFasceEtaMin.value(i)) <= eta && numero(FaFasceEtaMax.value(i)) >= eta)
            return FaFasceCod.at(i);
    // Ages beyond every band (above the top or below 0) go to the last band.
    return n >= 2 ? FaFasceCod.last() : QString();
}

QString TFascia::DecodeFasciaEncoded(const QString &sFasciaCode) const
{
    return CercaInLista(FaFasceCod, FaFasceDes, sFasciaCode);
}

QString TFascia::CercaInLista(const StrArray &keys, const StrArray &values, const QString &key)
{
    const qsizetype i = keys.indexOf(key);
    return i >= 0 ? values.value(i) : QString();
}

qint32 TFascia::NumFasce() const { return qint32(FaFasceCod.size()); }

void TFascia::AggiungiCoorti()
{
    if (NumFasce() < 1 || FaCoorti.isEmpty())
        return;
    // Copied: each cohort works on the table the previous one left, never on the list itself.
    const StrArray coorti = FaCoorti;
    for (const QString &coorte : coorti)
        AggiungiCoorte(coorte);
}

void TFascia::AggiungiCoorte(const QString &sCoorte)
{
    if (NumFasce() < 1)
        return;
    const qint32 anno = numero(sCoorte);
    const qint32 corrente = application::Now().date().year();
    if (!annoDiNascita(anno, corrente))
        return;
    const qint32 eta = corrente - anno;
    qint32 i = 0;
    const qint32 n = NumFasce();
    while (i < n && !(numero(FaFasceEtaMin.at(i)) <= eta && numero(FaFasceEtaMax.at(i)) >= eta))
        ++i;
    if (i == n)
        return;
    const qint32 minima = numero(FaFasceEtaMin.at(i));
    const qint32 massima = numero(FaFasceEtaMax.at(i));
    const QString sEta = testoNumero(eta);
    const QString descrizioneCoorte = QStringLiteral("nati nel ") + sCoorte;

    auto inserisci = [this](qint32 pos, const QString &cod, const QString &des, const QString &min, const QString &max) {
        FaFasceCod.insert(pos, cod);
        FaFasceDes.insert(pos, des);
        FaFasceEtaMin.insert(pos, min);
        FaFasceEtaMax.insert(pos, max);
    };
    // The rest of the band above the cohort; written "> lowest anni" when it ends the table.
    auto inserisciParteSuperiore = [&](qint32 pos) {
        const QString sMin = testoNumero(eta + 1);
        const QString sMax = FaFasceEtaMax.at(i);
        inserisci(pos, sMin, QString(), sMin, sMax);
        FaFasceDes[pos] = pos == NumFasce() - 1 ? QStringLiteral("> ") + sMin + QStringLiteral(" anni")
                                                : sMin + QStringLiteral("-") + sMax + QStringLiteral(" anni");
    };

    if (minima < eta) {
        inserisci(i + 1, sEta, descrizioneCoorte, sEta, sEta);
        if (massima > eta)
            inserisciParteSuperiore(i + 2);
        const QString sMassima = testoNumero(eta - 1);
        FaFasceEtaMax[i] = sMassima;
        FaFasceDes[i] = FaFasceEtaMin.at(i) + QStringLiteral("-") + sMassima + QStringLiteral(" anni");
        return;
    }
    // The cohort starts the band: the band itself becomes the cohort band.
    if (massima > eta)
        inserisciParteSuperiore(i + 1);
    FaFasceCod[i] = sEta;
    FaFasceDes[i] = descrizioneCoorte;
    FaFasceEtaMin[i] = sEta;
    FaFasceEtaMax[i] = sEta;
}

// A year is still being typed at every change, so it is checked only when a walk is asked for
// (CoortiAccettate); the edits are left as typed.
void TfrmMain::edt_coorte1Change() {}
void TfrmMain::edt_coorte2Change() {}

bool TfrmMain::CoortiAccettate()
{
    if (!campagna(FTipo).coorti)
        return true;
    const qint32 corrente = application::Now().date().year();
    for (QLineEdit *edit : {m_ui->edt_coorte1, m_ui->edt_coorte2}) {
        // The items as SetTipo takes them; a blank one adds no cohort.
        for (const QString &voce : tools::string2array(edit->text(), QStringLiteral(","))) {
            if (tools::is_blank(voce))
                continue;
            if (annoDiNascita(numero(voce), corrente))
                continue;
            // A whole date, or a year out of range, would otherwise add no cohort, silently.
            platform::ui().messageBox({QStringLiteral("Coorti: \"") + voce.trimmed()
                                           + QStringLiteral("\" non è un anno di nascita. Inserire solo l'anno di nascita (per esempio 1961), dal 1901 al ")
                                           + QString::number(corrente) + QStringLiteral("."),
                                       QString::fromLatin1(application::Title), platform::mb::OK | platform::mb::ICONWARNING, this});
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            return false;
        }
    }
    return true;
}
