#pragma once
// The contacts of the host's current patient, read in one fixed order: telephone, mobile, the
// home address in its five parts, e-mail.
#include <QString>

class Tzt_wrap_quenbrik;

struct Recapiti {
    QString telefono;
    QString cellulare;
    QString via; // street and number, "via civico"
    QString cap;
    QString comune;
    QString provincia;
    QString email;

    // "via civico cap comune (prov)".
    QString indirizzo() const;
};

Recapiti leggiRecapiti(Tzt_wrap_quenbrik &quenbrik);
