#pragma once
// Builds a host installation in a folder: the database "quenbrik.db" with exactly the rows a case
// needs, the placeholder files with their version sidecars, "Temp/" and a registry file naming
// the folder. The demo generator fills it with a whole practice; tests add a handful of rows.
#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;

namespace hostdemo {

// A host user (a doctor or any other operator).
struct User {
    QString userId;            // "userid_utente", e.g. 7 characters "MRSSGPP"
    QString username;          // sign-in name
    QString password;
    QString tipo = QStringLiteral("T"); // "tipo_zorpa"
    QString nome;
    QString cognome;
    QString codiceFiscale;
    QString codiceRegione = QStringLiteral("130");
    QString codiceRegionale;
    QString asl;               // "asl_di_convenzione"
};

struct Patient {
    QString id;                // "id_paziente_zt" (raw; the key is its hex form)
    QString codiceFiscale;
    QString cognome;
    QString nome;
    QString sesso;             // "M" / "F"
    QString dataNascita;       // "yyyy-mm-dd"
    QString titolare;          // user id of the patient's doctor
    QString convenzioneSsn = QStringLiteral("S");
    QString dataScelta;        // "yyyy-mm-dd" or empty
    QString dataRevoca;
    QString dataDecesso;
    QString telefono;
    QString cellulare;
    QString email;
    QString via;
    QString civico;
    QString cap;
    QString comune;
    QString siglaProvincia;
    QString residenzaComune;
};

struct Vaccination {
    QString id;                // "id_vaccino_zt" (7 characters); generated when empty
    QString patientId;
    bool eseguita = true;      // false: planned, not given (left out by "filtro_quorvel_eseguiti")
    QString codiceZt;          // "codice_zt_vaccino"
    QString dataEsecuzione;    // "yyyy-mm-dd"
    QString flagVari;          // "vaccino_flag_vari": "X" for a refusal
    QString codiceNoVax;
    QString minsan;
    QString farmaco;
    QString lottoEScadenza;    // lot in characters 1-14, expiry yymmdd in 15-20
    QString lotto;
    QString dataScadenzaLotto;
    QString numeroRichiamo;
    QString nota;
    QString inoculatore;       // user id of who gave it
    QString luogo;             // "luogo_esecuzione"
    QString fornitoAsl;        // "vaccino_fornito_da_asl"
    QString categoria;         // "codice_zt_categoria_rischio_vaccino"
    QString categoriaNome;
    QString sani;              // "codice_zt_categoria_rischio_vaccino_sani"
    QString saniReg;
    QString saniDescrizione;
    QString cond;
    QString condReg;
    QString condDescrizione;
};

struct Exemption {
    QString patientId;
    QString codice;            // "codice_zt_esenzione"
    QString dataInizio;
    QString dataScadenza;      // empty: never expires
};

struct Problem {
    QString patientId;
    QString icd9;              // "codice_icd9_cm"
    QString nome;              // "nome_problema"
    QString dataInizio;
    bool attivo = true;
};

struct ExamResult {
    QString patientId;
    QString accertamento;      // e.g. "3550"
    QString data;
    QString risultato;
};

struct Municipality {
    QString istat;             // code1
    QString nome;              // dbvdescr
    QString siglaProvincia;
    QString regione;           // code4: the health ministry's region code ("130", "090")
    QString catastale;
    QString cap;
    int popolazione = 0;
};

class HostBuilder {
public:
    // Creates the folder when missing and a fresh database with the host's schema.
    explicit HostBuilder(const QString &folder);
    ~HostBuilder();
    HostBuilder(const HostBuilder &) = delete;
    HostBuilder &operator=(const HostBuilder &) = delete;

    QString folder() const;         // with a trailing "/"
    QString databasePath() const;
    QString registryFile() const;   // folder + "registry.reg"

    void addUser(const User &user);
    void addPatient(const Patient &patient);
    QString addVaccination(const Vaccination &vaccination); // returns its id
    void addExemption(const Exemption &exemption);
    void addProblem(const Problem &problem);
    void addExamResult(const ExamResult &result);
    void addMunicipality(const Municipality &municipality);
    // A row of "tbl_attributi".
    void addAttribute(const QString &tabella, const QString &attributo, const QString &codice,
                      const QString &valore, const QString &regione);
    // A row of "tab_vac".
    void addVaccineType(const QString &codice, const QString &descrizione);
    void setOption(const QString &soggetto, const QString &opzione, const QString &valore);
    void dropAttributeTable();
    // Raw SQL on the database (several statements allowed); raises platform::Exception on error.
    void exec(const QString &sql);
    void beginBulk();  // one transaction for many rows
    void endBulk();

    // Installation files. Versions "a.b.c.d"; an empty version writes no sidecar.
    void setServerVersion(const QString &version);   // "quenbrik.exe", default 13.39.46.128
    void setXmlDllVersion(const QString &version);   // "zorpaxml.dll", default 2.0.1.11
    void setLogSwitch(bool on);                      // "log" = "yes" in the registry file (default on)
    // Any further text value of the registry file, e.g. ("SOFTWARE\\Kelvardine-Fennrow", "ultimo_utente").
    void setRegistryValue(const QString &key, const QString &name, const QString &value);
    // Writes the placeholders with their sidecars, copies "libzorpaapi.so" and "libexpzorpa.so" from the build's run-time
    // folder when present, creates "Temp/" and the registry file. The database stays open for
    // further rows.
    void writeInstallation();

    sqlite3 *database();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Points the registry of this process at a host's registry file (ZT_REGISTRY_FILE) and drops the
// cached registry. For tests.
void useRegistryFile(const QString &path);

} // namespace hostdemo
