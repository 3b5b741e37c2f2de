// The main window: eligibility categories, age thresholds and the risk-condition code lists.
#include "app/Main_FRM.h"

#include "app/campaign.h"

#include <array>

namespace {

// Risk-condition exemptions, tested in this order.
constexpr std::array<const char16_t *, 20> EsenzioniARischio{
    u"M002|M002A|MC02|MA02|M002C|MB02|M002N",
    u"M007",
    u"M008",
    u"M009",
    u"M013",
    u"M016",
    u"M018",
    u"M020",
    u"M021",
    u"M022",
    u"M023|M023D",
    u"M024",
    u"M031",
    u"M040",
    u"M048|M0481",
    u"M049",
    u"M050",
    u"M051",
    u"M052",
    u"M053",
};

// Which part of an ICD-9 code is looked up in a list.
enum class Chiave { K3, K5, W };

struct ListaDiagnosi {
    Chiave chiave;
    const char16_t *codici;
};

// Risk diagnoses, tested in this order.
constexpr std::array<ListaDiagnosi, 18> DiagnosiARischio{{
    {Chiave::K3, u"395|395|396|397|414|416|417|424|426|427|433|434|440|442|444|452|453|745|746|747|"},
    {Chiave::K5, u"429.4|441.2|441.4|441.7|441.9|447.0|447.1|447.6|459.1|557.1|V42.2|V43.3|V45.0|"},
    {Chiave::K3, u"493"},
    {Chiave::K5, u"571.2|571.5|571.6"},
    {Chiave::K3, u"555|556"},
    {Chiave::K3, u"250"},
    {Chiave::K5, u"571.4|070.9|"},
    {Chiave::W, u"|070.32|070.33|070.54|"},
    {Chiave::K5, u"|277.0|"},
    {Chiave::K3, u"|042|V08|"},
    {Chiave::W, u"|079.53|"},
    {Chiave::K3, u"|428|"},
    {Chiave::K5, u"|255.4|"},
    {Chiave::K3, u"|585|"},
    {Chiave::W, u"|518.81|"},
    {Chiave::K3, u"|402|403|404|"},
    {Chiave::K5, u"|V42.0|V42.1|V42.6|V42.7|V42.8|V42.9|"},
    {Chiave::K5, u"|V42.5|"},
}};

// Pregnancy codes, looked up by their first three characters.
constexpr const char16_t *CodiciGravidanza = u"|633|645|650|651|V22|V23|";

// The lists are plain texts: a key counts wherever it occurs as a contiguous piece, separators
// included, and an empty key occurs nowhere.
bool InLista(const QString &chiave, const char16_t *lista)
{
    return !chiave.isEmpty() && QString::fromUtf16(lista).contains(chiave, Qt::CaseSensitive);
}

} // namespace

bool TfrmMain::SuperaEtaSoglia(typeVaccino tipo, double dataRiferimento, double dataNascita)
{
    const qint32 eta = CalcolaEta(dataRiferimento, dataNascita);
    return eta >= campagna(tipo).etaSoglia;
}

bool TfrmMain::IsEsenzioneARischio(const QString &codice)
{
    for (const char16_t *lista : EsenzioniARischio) {
        if (InLista(codice, lista))
            return true;
    }
    return false;
}

bool TfrmMain::IsDiagnosiARischio(const QString &codice, bool &gravidanza)
{
    const QString k3 = codice.left(3);
    const QString k5 = codice.left(5);
    gravidanza = false;
    for (const ListaDiagnosi &lista : DiagnosiARischio) {
        const QString &chiave = lista.chiave == Chiave::K3 ? k3 : lista.chiave == Chiave::K5 ? k5 : codice;
        if (InLista(chiave, lista.codici))
            return true;
    }
    gravidanza = InLista(k3, CodiciGravidanza);
    return false;
}

QString TfrmMain::DescrizioneCategoria(const QString &categoria) const
{
    if (categoria == u"1")
        return campagna(FTipo).descrizioneEtaSoglia();
    if (categoria == u"2")
        return QStringLiteral("Soggetti con condizioni di rischio");
    if (categoria == u"3")
        return QStringLiteral("Donne nel secondo o terzo trimestre di gravidanza");
    if (categoria == u"4")
        return QStringLiteral("Insegnanti");
    if (categoria == u"5")
        return QStringLiteral("Militari");
    return QString();
}
