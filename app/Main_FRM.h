#pragma once
// The main window: campaign choice, period, extraction and eligible-patient grids, and exports.
// The class spans several files, one per concern (Main_FRM_<concern>.cpp); Main_FRM.cpp holds the
// start-up, the sign-in at start-up and the shut-down.
#include "app/Main_FRM_types.h"
#include "bridge/global_types.h"
#include "platform/automation.h"
#include "platform/ui.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class OggettoHost;
class QTableView;
struct Recapiti;
class TUser;
class TXLSWrite;
class Tzt_wrap_quenbrik;
namespace platform {
class ClientDataSet;
class ClientDataSetModel;
class XmlDocument;
class XmlNode;
} // namespace platform
namespace Ui {
class frmMain;
}

// Whether single sign-on is switched on ("SSO_attiva" reads exactly "yes").
bool SSOAttivo();
// Asks "ZorpaSSO" for the credentials; false when there is nothing to sign in with (no reply,
// "abort", or the object failing, which is shown).
bool LoginSSO(QString &sUsername, QString &sPassword, QString &sToken, QString &sUserId);

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Packed file versions: a.b.c.d folded as value * 256 + part, 32-bit wrap-around.
    static constexpr quint32 VersioneXmlDllNuova = 33554699;   // 2.0.1.11
    static constexpr quint32 VersioneZTExeNuova = 220671616;   // 13.39.46.128
    static qint32 PackVersione(const QString &versione);
    // Compared as unsigned numbers, so that a first part of 128 or more still counts as newer.
    static bool VersioneAlmeno(qint32 versione, quint32 soglia) { return quint32(versione) >= soglia; }

    // Runs the whole set-up (FormCreate) before returning. When the sign-in fails the application
    // is told to terminate (application::Terminated()) and the window must not be shown.
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    Ui::frmMain *ui() const { return m_ui.get(); }

    // ---- properties ----
    Tzt_wrap_quenbrik *Quenbrik() const { return FQuenbrik.get(); }
    void SetQuenbrik(std::shared_ptr<Tzt_wrap_quenbrik> value) { FQuenbrik = std::move(value); }
    TFascia *Fascia() const { return FFascia.get(); }
    TUser *User() const { return FUser.get(); }
    void SetUser(std::shared_ptr<TUser> value) { FUser = std::move(value); }
    QString Campagna() const { return sCampagna; }
    void SetCampagna(const QString &value) { sCampagna = value; }
    QString FileXml() const { return FFileXml; }
    QString FilePdf() const { return FFilePdf; }
    typeVaccino TipoVaccino() const { return FTipo; }
    void SetTipoVaccino(typeVaccino value);
    bool vitaminaD() const { return FvitaminaD; }
    void SetvitaminaD(bool value);
    // Whether the vitamin-D view is on (a campaign that has one, the influenza campaign).
    bool VistaVitaminaD() const;
    // Whether the regional registry file is made: region "130" and a campaign it takes.
    bool FileRegionale() const;
    QString Regione() const { return FRegione; }
    bool NoVax() const { return FNoVax; }
    qint32 VersioneXmlDll() const { return FVersioneXmlDll; }
    bool XmlDllNew() const { return FXmlDllNew; }
    qint32 VersioneZTExe() const { return FVersioneZTExe; }
    bool ZTExeNew() const { return FZTExeNew; }
    bool bNuovoPat() const { return FbNuovoPat; }
    bool HaTabellaAttributi() const { return FbHaTabellaAttributi; }
    TXLSWrite *XLSWriter() const { return XLSWrite; }

    // The datasets and their grid models (the data sources), owned by the window.
    platform::ClientDataSet *ClientDSQuorvel() const { return FClientDSQuorvel; }
    platform::ClientDataSet *PazientiDS() const { return FPazientiDS; }
    platform::ClientDataSetModel *DSQuorvel() const { return FDSQuorvel; }
    platform::ClientDataSetModel *DSPazienti() const { return FDSPazienti; }
    // The settings of the exports' save dialog as the last export left them.
    const platform::SaveDialogRequest &SaveDialog() const { return FSaveDialog; }
    // The rows of the last extraction and of the last search for eligible patients.
    qint32 nVac() const { return FnVac; }
    void SetnVac(qint32 value) { FnVac = value; }
    qint32 nVaccinabili() const { return FnVaccinabili; }
    void SetnVaccinabili(qint32 value) { FnVaccinabili = value; }
    // The column whose title was clicked last (-1: none).
    qint32 PreviousColumnIndex() const { return FPreviousColumnIndex; }
    // The PDF renderer (empty when it could not be made).
    const platform::OleVariant &FOEngine() const { return FFOEngine; }
    void SetFOEngine(const platform::OleVariant &value) { FFOEngine = value; }
    // The vaccine codes kept for a campaign in this run ("" or blank: not asked yet).
    QString ListaCodiciTenuta(typeVaccino tipo) const { return this->*ListaCodiciMembro(tipo); }
    void SetListaCodiciTenuta(typeVaccino tipo, const QString &value) { this->*ListaCodiciMembro(tipo) = value; }

    // ---- campaign choice, view state and vaccine code lists ----
    // The period's campaign year and label, and the export buttons off until a walk has loaded data.
    void InizializzaCampagna();
    // Every export button's enabled state, decided here alone from what the last walk that ran to
    // its end loaded: an export reads only rows that a walk loaded for the campaign now chosen
    // (also none, when the walk found none), never a grid emptied since, and only while both fields
    // of the period show a date. One that is off because the period changed, a field shows no
    // date or nothing is loaded says so in its tooltip.
    void AggiornaEsportazioni();
    // true: the vaccinations grid and its buttons; false: the eligible patients and theirs.
    void MostraGriglia(bool b);
    // The campaign word of the default file names ("influenza", "pneumococco", ...).
    QString DammiNomeCampagna() const;
    // The host vaccine codes of a campaign, asked once per run and kept (the fixed default when the
    // host gives nothing).
    QString DammiListaCodiciVaccino(typeVaccino tipo);
    // Whether the code occurs in the campaign's list text (a substring test; "" never does).
    bool IsVaccinoTipo(const QString &sCodice, typeVaccino tipo);
    // The same for the current campaign (TipoVaccino).
    bool IsVaccinoDelTipoScelto(const QString &sCodice);

    // ---- values of the extraction ----
    // The year of the reference date minus the year of birth (month and day do not count).
    static qint32 CalcolaEta(double dDataRiferimento, double dDataNascita);
    // The lot number (characters 1-14) or, with bScadenza, the expiry "dd-mm-yyyy" held as yymmdd
    // in characters 15-20; "" when the expiry is missing or has a zero part.
    static QString DecodeLotto(const QString &sLotto, bool bScadenza);
    // "dd-mm-yyyy"; the time is ignored.
    static QString FormattaData(double dData);

    // ---- eligible patients and their categories ----
    // Eligibility categories: whether the age reaches the campaign's threshold (60 for
    // influenza, 65 otherwise; the age is the difference of the years), whether an exemption or an
    // ICD-9 code marks a risk condition (a code outside the risk lists may flag a pregnancy), and
    // the text of a category code "1" to "5" for the current campaign.
    static bool SuperaEtaSoglia(typeVaccino tipo, double dataRiferimento, double dataNascita);
    static bool IsEsenzioneARischio(const QString &codice);
    static bool IsDiagnosiARischio(const QString &codice, bool &gravidanza);
    QString DescrizioneCategoria(const QString &categoria) const;

    // ---- summaries, spreadsheets and the regional registry file ----
    // Summary of vaccinations: the XML of the current campaign in its form (counted or list).
    void CreaXmlRiepilogo();
    // Workbook of the vaccinations by band, with its own save dialog and message.
    void SalvaRiepilogoExcel();
    // Summary of eligible patients: writes the "vaccinabili" file and returns its text.
    QString EstraiFasceVaccinabili();
    void SaveExcelFasceVaccinabili();
    // The save dialog of every export: sets all five settings of SaveDialog, shows it owned by
    // hWnd; true with the chosen path in sFileName, false (sFileName untouched) on cancel.
    bool ScegliFile(QWidget *hWnd, const QString &sDefaultExt, const QString &sFilter,
                    const QString &sInitialDir, const QString &sTitle, QString &sFileName);
    // The regional category code of region "090"; empty elsewhere and for unknown categories.
    QString DecodeCategoriaRegione(const QString &sCategoria) const;
    // The vaccine class of the regional registry for a host vaccine code (region "130" only).
    QString CodiceVaccinoRegione(const QString &sCodice);
    // A date text from "yyyy-mm-dd" to "dd-mm-yyyy"; any other pair of formats, or a blank year,
    // leaves it unchanged.
    static QString ConvertiData(const QString &sData, const QString &sFormatoIn, const QString &sFormatoOut);

public slots:
    void btn_EsciClick();
    void btn_CaricaClick();
    void btn_SalvaClick();
    void Button1Click();
    void btn_saveClick();
    void chk_influenzaClick();
    void chk_pneumococcoClick();
    void btn_vaccinabiliClick();
    void btn_StampaVaccinabiliClick();
    void btn_save_csvClick();
    void chk_meningococcoClick();
    void chk_tetanoClick();
    void btn_Salva_VaccinabiliClick();
    void chk_influenza_vit_DClick();
    void btn_EstraiNoVaxClick();
    void chk_covidClick();
    void rbEsecutoreClick();
    void chk_zosterClick();
    void edt_coorte1Change();
    void edt_coorte2Change();
    void GridQuorvelTitleClick(QTableView *grid, int column);

protected:
    bool event(QEvent *event) override;
    // Tab and Shift+Tab as usual; the focus of a control that the program disables or hides goes
    // to the harmless control of RifugioFocus, never on along the tab chain.
    bool focusNextPrevChild(bool next) override;

private:
    // ---- start-up ----
    void FormCreate();
    // Shrinks the window to the screen's free area (not below its minimum size) and moves it inside.
    void FitToScreen();
    bool SignIn();
    // The packed file version of a file of the host installation folder; 0 when the file is
    // missing or has no version. Raises when the file system object fails.
    qint32 VersioneFile(const QString &sNomeFile);
    // The region, the host's file versions and its attribute table, each step showing its own
    // failure; an older host hides the choice of the vaccinating doctor.
    void LeggiInstallazioneHost();
    void AggiornaLabelDottore();
    // What a walk ("Estrai", "Estrai NO VAX", "Vaccinabili") locks while it runs: every control that
    // changes what is extracted or shown, the other walk and every export; "Esci" stays usable.
    QList<QWidget *> ControlliDelCammino() const;
    // The vitamin-D view's record filter of ClientDSQuorvel.
    bool ClientDSQuorvelFilterRecord(platform::ClientDataSet &dataSet);
    // The member that keeps the vaccine codes of a campaign.
    static QString TfrmMain::*ListaCodiciMembro(typeVaccino tipo);
    // One value from the host database; "" when the call fails.
    QString EseguiSqlInto(const QString &sSql);

    // Whether the period can be walked: both fields hold a date and the start is not after the
    // end. Otherwise the doctor is told which field to correct, and it takes the focus.
    bool PeriodoAccettato();
    // The words naming the first field of the period that shows a text that is no date ("inizio
    // del periodo (dal)"); empty when both show a date.
    QString CampoPeriodoRifiutato() const;
    // Where the focus goes when the program takes away the control that holds it: the walk that
    // loads again what the grid in front shows, else the other walk, else that grid; null when none
    // of them can take it.
    QWidget *RifugioFocus() const;

    // ---- extraction of vaccinations ----
    // Fills ClientDSQuorvel with the vaccinations (or, with NoVax, the refusals) of the campaign
    // and period; run by "Estrai" and "Estrai NO VAX".
    void EstraiVaccinazioni();
    // Runs the extraction of vaccinations or refusals; a failure is shown.
    void AvviaEstrazione(bool bNoVax);
    // Whether each birth-cohort entry of a campaign that has them is a year from 1901 to the
    // current year; the first that is not is told, asking for the year of birth, and false returned.
    bool CoortiAccettate();
    // The steps of the extraction walk: the load filter, the grid's fields, whether the current
    // host row is taken (with what the walk already read of it), the row's fields, and whether the
    // patient had an earlier dose of the campaign.
    struct RigaVaccinazione {
        QString codice;
        QString chiavePaziente;
        double esecuzione = 0;
    };
    // The host objects of the walk: the vaccinations (returned) and the earlier doses.
    QString CreaOggettiVaccini(QString &hDosiPrecedenti);
    QString FiltroVaccinazioni() const;
    // The grid's fields shown and editable for the campaign and kind; after the walk, the read-only ones.
    void PresentaCampiVaccinazioni();
    void BloccaCampiVaccinazioni();
    std::optional<RigaVaccinazione> AccettaVaccinazione(OggettoHost &vaccini, bool bSoloAsl);
    void ScriviVaccinazione(const RigaVaccinazione &riga, OggettoHost &vaccini, OggettoHost &dosiPrecedenti);
    bool DosePrecedente(OggettoHost &dosi, const RigaVaccinazione &riga);
    // An attribute of a host user read through the doctor's professional object; "" when the
    // user is not found.
    QString LeggiAttributoUtente(const QString &sUserId, const QString &sAttributo);
    // Whether a vaccination row's "vaccino_flag_vari" marks a refusal (exactly "X").
    static bool IsRifiuto(const QString &sFlagVari);
    // Whether a host id can go into a "|"-separated filter: one holding "|" would end its item and
    // start others, so it names nobody and nothing is loaded with it.
    static bool IsIdPerFiltro(const QString &sId);
    // A failed host load leaves its error as the bridge's last error and an empty result.
    // AzzeraErroreHost forgets older errors just before the load; VerificaCaricamento raises the
    // load's own as "Errore nel caricamento dei dati: " + the error, so that it never reads as no rows.
    void AzzeraErroreHost();
    void VerificaCaricamento();

    // ---- eligible patients ----
    // The search behind "Vaccinabili"; raises what the datasets raise.
    void CercaVaccinabili();
    // Examines the current patient of the loaded list and appends a row when one category holds.
    void EsaminaPaziente(double dataRiferimento);
    // Why a patient is eligible: the category ("1" age, "2" risk, "3" pregnancy, "4" teacher,
    // "5" military) and the exemption or diagnosis that shows it.
    struct Eleggibilita {
        QString categoria;
        QString esenzione;
        QString diagnosi;
        QString icd9;
    };
    std::optional<Eleggibilita> CategoriaPaziente(const QString &chiave, const QString &sesso, const QString &professione,
                                                  double dataRiferimento, double nascita);
    std::optional<Eleggibilita> EleggibilePerEsenzione(const QString &chiave);
    std::optional<Eleggibilita> EleggibilePerDiagnosi(const QString &chiave, bool donna, double dataRiferimento);
    static std::optional<Eleggibilita> EleggibilePerProfessione(const QString &professione);
    void AggiungiVaccinabile(const Eleggibilita &motivo, const QString &chiave, const Recapiti &recapiti, qint32 eta,
                             double nascita);
    // The latest execution date ("yyyy-mm-dd") of a vaccination of the current campaign in the
    // period for the patient with this key (hex form of the host id); empty when there is none.
    QString DataUltimaVaccinazione(const QString &chiave);

    // ---- summaries ----
    // A new summary document with its root element.
    platform::XmlNode NuovoRiepilogoXml(const QString &radice);
    void EstraiRiepilogoVaccinazioni();
    void EstraiRiepilogoLista();
    // Appends "Fasce" with one "Fascia" (Code, Desc) per band of the current table; the campaign is not used.
    void AggiungiFasceXml(platform::XmlNode element, typeVaccino tipo);
    // Saves the vaccinations summary being built to its fixed path; sets FileXml and FilePdf.
    void SalvaXmlRiepilogo();
    // The PDF of the summary read back (sXml) at the chosen path, opened, and the workbook by band
    // when asked for.
    void StampaRiepilogo(const QString &sXml, QString sFilePdf);
    // The workbook by band: its sheets named (one per vaccine), then its counts written.
    void FogliRiepilogoExcel();
    void ScriviRiepilogoExcel();

    // ---- spreadsheets and the regional registry file ----
    // The regional registry file: every line built and checked (false, told, at the first value
    // the format cannot hold), the line of the current record, the file written.
    bool RigheRegistro(const QString &istat, const QString &comune, QList<QStringList> &righe);
    QStringList RigaRegistro(const QString &istat, const QString &comune);
    void ScriviFileRegistro(const QString &sNomeFile, const QList<QStringList> &righe);
    void SalvaExcelLista();
    void SalvaExcelVaccinazioni();
    void SalvaVaccinabiliExcel();
    // The title of the spreadsheets of vaccinations (bCompleto: the full layout).
    QString TitoloVaccinazioni(bool bCompleto) const;
    // "Salvato in: " and the writer's file name, under "Export vaccinazioni".
    void MostraSalvato();

    // ---- state ----
    std::unique_ptr<Ui::frmMain> m_ui;
    // The window manager's frame is known only once the window is on screen: fitted again then.
    bool m_frameFitPending = true;
    std::unique_ptr<TFascia> FFascia;
    std::shared_ptr<Tzt_wrap_quenbrik> FQuenbrik;
    std::shared_ptr<TUser> FUser;
    platform::ClientDataSet *FClientDSQuorvel = nullptr;
    platform::ClientDataSet *FPazientiDS = nullptr;
    platform::ClientDataSetModel *FDSQuorvel = nullptr;
    platform::ClientDataSetModel *FDSPazienti = nullptr;
    platform::SaveDialogRequest FSaveDialog;
    // The XML document component of both summaries.
    std::shared_ptr<platform::XmlDocument> XMLDoc;
    TXLSWrite *XLSWrite = nullptr; // owned by the window
    platform::OleVariant FFOEngine;

    // What the last walk that ran to its end loaded, always for the campaign now chosen: the walks'
    // set-up (InizializzaCampagna) forgets it, and so does a change of campaign, which empties the
    // datasets.
    enum class Caricati { Nulla, Vaccinazioni, Rifiuti, Vaccinabili };
    Caricati FCaricati = Caricati::Nulla;
    // What the last walk loaded for a period changed since (the exports tell it), until a walk
    // starts or the campaign changes.
    Caricati FCaricatiPeriodoPrecedente = Caricati::Nulla;

    qint32 FnVac = 0;
    qint32 FnVaccinabili = 0;
    qint32 FPreviousColumnIndex = 0;
    // The campaign year ("yyyy" of the period's start).
    QString sCampagna;
    QString FFileXml;
    QString FFilePdf;
    typeVaccino FTipo = VAC_INFLUENZA;
    bool FvitaminaD = false;
    bool FNoVax = false;
    qint32 FVersioneXmlDll = 0;
    bool FXmlDllNew = false;
    qint32 FVersioneZTExe = 0;
    bool FZTExeNew = false;
    bool FbNuovoPat = false;
    QString FRegione;
    // Cached vaccine code lists per campaign.
    QString FListaInfluenza, FListaPneumococco, FListaMeningococco, FListaTetano, FListaCovid, FListaZoster;
    bool FbHaTabellaAttributi = false;
    // The vaccinating user's fiscal code, kept while consecutive rows name the same user.
    QString sPrevInoculatore;
    QString sPrevCodiceFiscaleInoculatore;
};

// The main window of the running program (the entry's form variable).
extern TfrmMain *frmMain;
