/*
 * Holds the six campaign rows in one constant table and hands out a row by campaign kind. Each row
 * is built with designated initializers, which must follow the member order of DatiCampagna. The
 * texts are UTF-16 literals. The band lists are comma-separated, and the four lists of a row carry
 * one item per band, in the same order. Each first query stops inside an open quote after "regione
 * =", so the caller must append the region code and the closing quote.
 */
#include "app/campaign.h"

#include <array>

namespace {

// Indexed by typeVaccino. Influenza bands 1 and 2 share the age 2, bands 4 and 5 the age 9: the
// first band wins. The eligible patients are searched for influenza and pneumococcal only; the
// other rows keep the word that summary has always given them.
const std::array<DatiCampagna, 6> kCampagne{{
    {.nomeFile = u"influenza", .parolaRiepilogo = u"influenzali ", .parolaRiepilogoExcel = u"influenzali ",
     .parolaVaccinabili = u"influenzali ", .etaSoglia = 60, .categoriaPerEta = true,
     .fasceCodici = u"0,4,6,8,14,17,44,59,64,65",
     .fasceDescrizioni = u"6-23 mesi,2-4 anni,5-6 anni,7-8 anni,9-14 anni,15-17 anni,18-44 anni,45-59 anni,60-64 anni,>65 anni",
     .fasceEtaMin = u"0,2,5,7,9,15,18,45,60,65", .fasceEtaMax = u"2,4,6,9,14,17,44,59,64,120",
     .primaQuery = u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore ='INFLUENZA' AND regione = '", .secondaQuery = nullptr, .codiciPredefiniti = u"0005,IADV,IDRM,ISPL,ISUB,IVRS",
     .classeRegionale = "INFL", .vaccinabili = true, .coorti = false, .fileRegionale = true, .riepilogoPerFasce = true,
     .senzaCategoria = false, .fasciaVisibile = true, .dose = false, .vistaVitaminaD = true},
    {.nomeFile = u"pneumococco", .parolaRiepilogo = u"pneumococciche ", .parolaRiepilogoExcel = u"pneumococciche ",
     .parolaVaccinabili = u"pneumococciche ", .etaSoglia = 65, .categoriaPerEta = true,
     .fasceCodici = u"0,5,9,15,18,45,60,65",
     .fasceDescrizioni = u"0-4 anni,5-8 anni,9-14 anni,15-17 anni,18-44 anni,45-59 anni,60-64 anni,>65 anni",
     .fasceEtaMin = u"0,5,9,15,18,45,60,65", .fasceEtaMax = u"4,8,14,17,44,59,64,120",
     .primaQuery = u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore ='PNEUMOCOCCO' AND regione = '", .secondaQuery = u"SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'PNEU%'",
     .codiciPredefiniti = u"000Q,001G,001Q,000W",
     .classeRegionale = "PCV", .vaccinabili = true, .coorti = true, .fileRegionale = false, .riepilogoPerFasce = true,
     .senzaCategoria = false, .fasciaVisibile = false, .dose = false, .vistaVitaminaD = false},
    {.nomeFile = u"meningococco", .parolaRiepilogo = u" meningococciche ", .parolaRiepilogoExcel = u"meningococciche ",
     .parolaVaccinabili = u"pneumococciche ", .etaSoglia = 65, .categoriaPerEta = false,
     .fasceCodici = u"", .fasceDescrizioni = u"", .fasceEtaMin = u"", .fasceEtaMax = u"",
     .primaQuery = u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore LIKE 'Men%' AND regione = '", .secondaQuery = u"SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'MENING%'",
     .codiciPredefiniti = u"0013,001D,001E,001F,0012,MEN4,001A,001B,001C",
     .classeRegionale = "MCV", .vaccinabili = false, .coorti = false, .fileRegionale = false, .riepilogoPerFasce = false,
     .senzaCategoria = true, .fasciaVisibile = false, .dose = false, .vistaVitaminaD = false},
    {.nomeFile = u"tetano", .parolaRiepilogo = u" antitetaniche ", .parolaRiepilogoExcel = u"antitetaniche ",
     .parolaVaccinabili = u"pneumococciche ", .etaSoglia = 65, .categoriaPerEta = false,
     .fasceCodici = u"", .fasceDescrizioni = u"", .fasceEtaMin = u"", .fasceEtaMax = u"",
     .primaQuery = u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore IN ( 'T', 'dT', 'dTpa-IPV', 'dT-IPV', 'dTpa', 'DTpa', 'dTpa-Hib-IPV')  AND regione = '", .secondaQuery = nullptr, .codiciPredefiniti = u"0001,0003,0006,0007,001I,001H,000K,000S,000U,000V,000Z",
     .classeRegionale = "TET", .vaccinabili = false, .coorti = false, .fileRegionale = false, .riepilogoPerFasce = false,
     .senzaCategoria = true, .fasciaVisibile = false, .dose = true, .vistaVitaminaD = false},
    {.nomeFile = u"Covid", .parolaRiepilogo = u" COVID ", .parolaRiepilogoExcel = u"COVID ",
     .parolaVaccinabili = u"pneumococciche ", .etaSoglia = 65, .categoriaPerEta = false,
     .fasceCodici = u"", .fasceDescrizioni = u"", .fasceEtaMin = u"", .fasceEtaMax = u"",
     .primaQuery = u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore = 'COVID-19' AND regione = '", .secondaQuery = nullptr, .codiciPredefiniti = u"CO01,CO02,CO03,CO04,CO05,CO06,CO07,CO08",
     .classeRegionale = "COVID", .vaccinabili = false, .coorti = false, .fileRegionale = false, .riepilogoPerFasce = false,
     .senzaCategoria = false, .fasciaVisibile = false, .dose = true, .vistaVitaminaD = false},
    {.nomeFile = u"herpes zoster", .parolaRiepilogo = u"herpes zoster ", .parolaRiepilogoExcel = u"HERPES ZOSTER ",
     .parolaVaccinabili = u"pneumococciche ", .etaSoglia = 65, .categoriaPerEta = false,
     .fasceCodici = u"0,18,51,65,66,76", .fasceDescrizioni = u"0-17 anni,18-50 anni,51-64 anni,65 anni,66-75 anni,>76 anni",
     .fasceEtaMin = u"0,18,51,65,66,76", .fasceEtaMax = u"17,50,64,65,75,120",
     .primaQuery = u"SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore = 'ANTI H.ZOSTER' AND regione = '", .secondaQuery = nullptr, .codiciPredefiniti = u"AHZ0",
     .classeRegionale = "VARZV", .vaccinabili = false, .coorti = false, .fileRegionale = false, .riepilogoPerFasce = true,
     .senzaCategoria = false, .fasciaVisibile = false, .dose = true, .vistaVitaminaD = false},
}};

} // namespace

// Builds the threshold sentence from etaSoglia alone: the influenza row gives "Soggetti di età
// pari o superiore a 60 anni", and every other row gives the same sentence with 65.
QString DatiCampagna::descrizioneEtaSoglia() const
{
    return QStringLiteral("Soggetti di età pari o superiore a ") + QString::number(etaSoglia) + QStringLiteral(" anni");
}

// A row's position in kCampagne is the enumerator's value, so typeVaccino and the table must keep
// the same order: VAC_INFLUENZA is row 0 and VAC_ZOSTER is row 5. Only the pneumococcal row turns
// on the cohorts. Only the influenza row turns on the regional file, the visible band and the
// vitamin-D view. The meningococcal, tetanus and Covid rows carry no bands.
const DatiCampagna &campagna(typeVaccino tipo)
{
    // at() checks the index, so a value cast from outside the six enumerators throws
    // std::out_of_range instead of reading past the array. Band lookups follow the lists as
    // written: in influenza a patient of 9 gets code 8 (ages 7 to 9) before 14, and in herpes
    // zoster a patient of 65 gets the one-year band 65.
    return kCampagne.at(std::size_t(tipo));
}
