#pragma once
// What each campaign means to the main window, in one row per campaign: the words its exports
// write, its age threshold and bands, where its vaccine codes come from, its class in the regional
// registry, and which buttons and grid columns it shows. The exports' words differ on purpose
// (case, spaces, plural): each export keeps its own column.
#include "app/Main_FRM_types.h"

#include <QString>

struct DatiCampagna {
    // The campaign word of the default file names ("influenza", "pneumococco", ...).
    const char16_t *nomeFile;
    // The campaign word of the summary XML ("Campagna"), followed by the year.
    const char16_t *parolaRiepilogo;
    // The same in the title of the workbook by band.
    const char16_t *parolaRiepilogoExcel;
    // The same in the summary of eligible patients.
    const char16_t *parolaVaccinabili;

    // From this age (the difference of the years) a patient is eligible for age, category "1".
    qint32 etaSoglia;
    // Whether a vaccination over the threshold without a host category counts as given for age.
    bool categoriaPerEta;

    // The age bands: codes, descriptions, lowest ages, highest ages ("" each: no bands).
    const char16_t *fasceCodici;
    const char16_t *fasceDescrizioni;
    const char16_t *fasceEtaMin;
    const char16_t *fasceEtaMax;

    // The vaccine codes: the first query (followed by the region code and "'"), the second one
    // (nullptr: none) and the fixed list when the host gives nothing.
    const char16_t *primaQuery;
    const char16_t *secondaQuery;
    const char16_t *codiciPredefiniti;

    // The vaccine class of the regional registry.
    const char *classeRegionale;

    // The search for eligible patients and its buttons.
    bool vaccinabili;
    // The two birth-cohort edits.
    bool coorti;
    // The regional registry file (in region "130").
    bool fileRegionale;
    // The summary counts by category and band; otherwise it lists the vaccinations.
    bool riepilogoPerFasce;
    // No category: the grid hides the category columns and the spreadsheet takes the list layout.
    bool senzaCategoria;
    // The grid shows the band ("Fascia"); otherwise the column is titled "Età" and hidden.
    bool fasciaVisibile;
    // The grid and the full spreadsheet show the dose number.
    bool dose;

    QString descrizioneEtaSoglia() const;
};

// The row of a campaign.
const DatiCampagna &campagna(typeVaccino tipo);
