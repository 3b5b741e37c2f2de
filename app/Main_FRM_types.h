#pragma once
// The campaign kinds of the main window and its age-band table.
#include "bridge/global_types.h"

#include <QString>

enum typeVaccino { VAC_INFLUENZA, VAC_PNEUMOCOCCO, VAC_MENINGOCOCCO, VAC_ANTITETANICA, VAC_COVID, VAC_ZOSTER };
enum typeFascia { FASCIA_CODE, FASCIA_DESCRIZIONE };

// The age-band table of the current campaign: four parallel arrays (code, description, lowest and
// highest age in whole years, both inclusive) in ascending order of age, and the birth years that
// the pneumococcal campaign cuts out as one-year bands. Ages are compared as numbers read from the
// texts at every comparison.
class TFascia {
public:
    typeVaccino FtipoVaccino = VAC_INFLUENZA;
    StrArray FaFasceCod;
    StrArray FaFasceDes;
    StrArray FaFasceEtaMin;
    StrArray FaFasceEtaMax;
    StrArray FaCoorti;

    // Loads the table of the campaign and, for pneumococcal, applies the cohorts typed in the main
    // window's two cohort edits at this moment.
    void SetTipo(typeVaccino Value);
    // The codes or the descriptions joined by ","; the campaign argument does not enter the result.
    QString DammiListaFasce(typeFascia tipoFascia, typeVaccino tipoVaccino) const;
    // The code of the first band that holds the age; the last band when none does (two bands or
    // more); otherwise "". The birth date does not enter the result.
    QString DecodeFascia(qint32 eta, double nascita) const;
    // The description of the band with that code, "" when there is none.
    QString DecodeFasciaEncoded(const QString &sFasciaCode) const;
    qint32 NumFasce() const;
    void AggiungiCoorti();
    // Cuts the one-year band of a birth year (1901 to the current year) out of the band that holds
    // its age; anything else leaves the table unchanged.
    void AggiungiCoorte(const QString &sCoorte);

private:
    static QString CercaInLista(const StrArray &keys, const StrArray &values, const QString &key);
};
