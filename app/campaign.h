#pragma once
// What each campaign means to the main window, in one row per campaign: the words its exports
// write, its age threshold and bands, where its vaccine codes come from, its class in the regional
// registry, and which buttons and grid columns it shows. The exports' words differ on purpose
// (case, spaces, plural): each export keeps its own column.
#include "app/Main_FRM_types.h"

#include <QString>

struct DatiCampagna {
    // The campaign words: of the default file names ("influenza", "pneumococco", ...), of the
    // summary XML's "Campagna" and of the title of the workbook by band (both followed by the
    // year), and of the summary of eligible patients.
    const char16_t *nomeFile, *parolaRiepilogo, *parolaRiepilogoExcel, *parolaVaccinabili;

    // From this age (the difference of the years) a patient is eligible for age, category "1";
    // with categoriaPerEta a vaccination over it without a host category counts as given for age.
    qint32 etaSoglia;
    bool categoriaPerEta;

    // The age bands: codes, descriptions, lowest ages, highest ages ("" each: no bands).
    const char16_t *fasceCodici, *fasceDescrizioni, *fasceEtaMin, *fasceEtaMax;

    // The vaccine codes: the first query (followed by the region code and "'"), the second one
    // (nullptr: none) and the fixed list when the host gives nothing; the class of the codes in
    // the regional registry.
    const char16_t *primaQuery, *secondaQuery, *codiciPredefiniti;
    const char *classeRegionale;

    // What shows: the search for eligible patients and its buttons; the two birth-cohort edits;
    // the regional registry file (in region "130"); the summary counted by category and band
    // (otherwise it lists the vaccinations); no category (the grid hides the category columns and
    // the spreadsheet takes the list layout); the band in the grid (otherwise the column is titled
    // "Età" and hidden); the dose number in the grid and the full spreadsheet.
    bool vaccinabili, coorti, fileRegionale, riepilogoPerFasce, senzaCategoria, fasciaVisibile, dose;
    // The vitamin-D view of the same vaccinations (choosing the other view keeps the data and the
    // spreadsheet button).
    bool vistaVitaminaD;

    QString descrizioneEtaSoglia() const;
};

// The row of a campaign.
const DatiCampagna &campagna(typeVaccino tipo);
