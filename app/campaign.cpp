#include "app/campaign.h"

#include <array>

namespace {

// Indexed by typeVaccino. Influenza bands 1 and 2 share the age 2, bands 4 and 5 the age 9: the
// first band wins. The eligible patients are searched for influenza and pneumococcal only; the
// other rows keep the word that summary has always given them.
const std::array<DatiCampagna, 6> kCampagne{{
    {u"influenza", u"influenzali ", u"influenzali ", u"influenzali ", 60, true,
     u"0,4,6,8,14,17,44,59,64,65",
     u"6-23 mesi,2-4 anni,5-6 anni,7-8 anni,9-14 anni,15-17 anni,18-44 anni,45-59 anni,60-64 anni,>65 anni",
     u"0,2,5,7,9,15,18,45,60,65", u"2,4,6,9,14,17,44,59,64,120",
     u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore ='INFLUENZA' AND regione = '",
     nullptr, u"0005,IADV,IDRM,ISPL,ISUB,IVRS", "INFL",
     /*vaccinabili*/ true, /*coorti*/ false, /*fileRegionale*/ true, /*riepilogoPerFasce*/ true,
     /*senzaCategoria*/ false, /*fasciaVisibile*/ true, /*dose*/ false},
    {u"pneumococco", u"pneumococciche ", u"pneumococciche ", u"pneumococciche ", 65, true,
     u"0,5,9,15,18,45,60,65", u"0-4 anni,5-8 anni,9-14 anni,15-17 anni,18-44 anni,45-59 anni,60-64 anni,>65 anni",
     u"0,5,9,15,18,45,60,65", u"4,8,14,17,44,59,64,120",
     u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore ='PNEUMOCOCCO' AND regione = '",
     u"SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'PNEU%'", u"000Q,001G,001Q,000W", "PCV",
     true, true, false, true, false, false, false},
    {u"meningococco", u" meningococciche ", u"meningococciche ", u"pneumococciche ", 65, false, u"", u"", u"", u"",
     u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore LIKE 'Men%' AND regione = '",
     u"SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'MENING%'", u"0013,001D,001E,001F,0012,MEN4,001A,001B,001C",
     "MCV", false, false, false, false, true, false, false},
    {u"tetano", u" antitetaniche ", u"antitetaniche ", u"pneumococciche ", 65, false, u"", u"", u"", u"",
     u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore IN ( 'T', 'dT', 'dTpa-IPV', 'dT-IPV', 'dTpa', 'DTpa', 'dTpa-Hib-IPV')  AND regione = '",
     nullptr, u"0001,0003,0006,0007,001I,001H,000K,000S,000U,000V,000Z", "TET",
     false, false, false, false, true, false, true},
    {u"Covid", u" COVID ", u"COVID ", u"pneumococciche ", 65, false, u"", u"", u"", u"",
     u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore = 'COVID-19' AND regione = '",
     nullptr, u"CO01,CO02,CO03,CO04,CO05,CO06,CO07,CO08", "COVID", false, false, false, false, false, false, true},
    {u"herpes zoster", u"herpes zoster ", u"HERPES ZOSTER ", u"pneumococciche ", 65, false,
     u"0,18,51,65,66,76", u"0-17 anni,18-50 anni,51-64 anni,65 anni,66-75 anni,>76 anni", u"0,18,51,65,66,76",
     u"17,50,64,65,75,120",
     u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore = 'ANTI H.ZOSTER' AND regione = '",
     nullptr, u"AHZ0", "VARZV", false, false, false, true, false, false, true},
}};

} // namespace

QString DatiCampagna::descrizioneEtaSoglia() const
{
    return QStringLiteral("Soggetti di età pari o superiore a ") + QString::number(etaSoglia) + QStringLiteral(" anni");
}

const DatiCampagna &campagna(typeVaccino tipo)
{
    return kCampagne.at(std::size_t(tipo));
}
