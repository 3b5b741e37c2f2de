#pragma once
// The signed-in doctor: seven texts filled once by the sign-in and read by the main window,
// the exports and the clinic data dialog.
#include <QString>

class TUser {
public:
    QString NomeMedico() const { return FNomeMedico; }
    void SetNomeMedico(const QString &value) { FNomeMedico = value; }
    QString CognomeMedico() const { return FCognomeMedico; }
    void SetCognomeMedico(const QString &value) { FCognomeMedico = value; }
    QString CodiceMedico() const { return FCodiceMedico; }
    void SetCodiceMedico(const QString &value) { FCodiceMedico = value; }
    QString TipoUtente() const { return FTipoUtente; }
    void SetTipoUtente(const QString &value) { FTipoUtente = value; }
    QString CodiceFiscale() const { return FCodiceFiscale; }
    void SetCodiceFiscale(const QString &value) { FCodiceFiscale = value; }
    QString CodiceRegionale() const { return FCodiceRegionale; }
    void SetCodiceRegionale(const QString &value) { FCodiceRegionale = value; }
    QString Usl() const { return FUsl; }
    void SetUsl(const QString &value) { FUsl = value; }

private:
    QString FNomeMedico;
    QString FCognomeMedico;
    QString FCodiceMedico;
    QString FTipoUtente;
    QString FCodiceFiscale;
    QString FCodiceRegionale;
    QString FUsl;
};
