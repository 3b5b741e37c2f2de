#include "app/Main_FRM.h"

#include "app/application.h"
#include "app/datasets.h"
#include "app/exceptiontext.h"
#include "app/formLogin.h"
#include "app/login.h"
#include "app/user.h"
#include "bridge/XLSWrite.h"
#include "bridge/tools.h"
#include "bridge/zt_tools.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "platform/registry.h"
#include "ui_Main_FRM.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>
#include <initializer_list>

TfrmMain *frmMain = nullptr;

static void initAppResources() { Q_INIT_RESOURCE(app); }

bool SSOAttivo()
{
    try {
        const auto value = platform::registry::readString(platform::RegistryRoot::LocalMachine,
                                                          QStringLiteral("SOFTWARE\\WOW6432Node\\Kelvardine-Fennrow"),
                                                          QStringLiteral("SSO_attiva"));
        return value && *value == QLatin1String("yes");
    } catch (const std::exception &) {
        // A value stored as anything but text does not switch single sign-on on.
        return false;
    }
}

bool LoginSSO(QString &sUsername, QString &sPassword, QString &sToken, QString &sUserId)
{
    sUsername.clear();
    sPassword.clear();
    sToken.clear();
    sUserId.clear();
    try {
        platform::DispatchPtr sso = platform::automation::createOleObject(QStringLiteral("ZorpaSSO"));
        platform::OleArgs args{platform::OleVariant(QStringLiteral("Quorvel")),
                               platform::OleVariant(QStringLiteral("Quorvel.exe")), platform::OleVariant(true)};
        const QString reply = sso->invoke(QStringLiteral("Login"), args).toString();
        if (reply.isEmpty() || reply.compare(QLatin1String("abort"), Qt::CaseInsensitive) == 0)
            return false;
        QHash<QString, QString> values;
        for (const QString &line : reply.split(QStringLiteral("\r\n"))) {
            // Only the first "=" separates: a password may hold "=" itself.
            const qsizetype separator = line.indexOf(QLatin1Char('='));
            if (separator < 0)
                continue;
            values.insert(line.left(separator), line.mid(separator + 1));
        }
        sUsername = values.value(QStringLiteral("username"));
        sPassword = values.value(QStringLiteral("password"));
        sToken = values.value(QStringLiteral("SSOToken"));
        sUserId = values.value(QStringLiteral("userid"));
        return true;
    } catch (const std::exception &e) {
        platform::ui().messageBox({QStringLiteral("Errore imprevisto durante il login.\r\n") + exceptionText(e),
                                   QStringLiteral("Errore"), platform::mb::OK | platform::mb::ICONERROR, nullptr});
    }
    return false;
}

qint32 TfrmMain::PackVersione(const QString &versione)
{
    quint32 packed = 0;
    for (const QString &parte : tools::string2array(versione, QStringLiteral(".")))
        packed = packed * 256u + quint32(tools::string2int(parte, 10));
    return qint32(packed);
}

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::frmMain>())
{
    initAppResources();
    frmMain = this;
    m_ui->setupUi(this);
    // What the campaign, the walks and the region show and hide keeps its room while hidden, so
    // that the form does not move under the doctor's mouse: a click aimed at a campaign or at "Esci"
    // lands where it was aimed. The cohort group's inner parts keep theirs too, or the group would
    // be laid out narrower and lower while hidden. The doctor/patients panel, hidden for good on an
    // older host, leaves its room to the cohort group.
    const Ui::frmMain &f = *m_ui;
    for (QWidget *w : std::initializer_list<QWidget *>{
             f.gb_coorti, f.lb_coorti, f.edt_coorte1, f.edt_coorte2, f.panelvaccinatore, f.btn_vaccinabili,
             f.btn_StampaVaccinabili, f.btn_Salva_Vaccinabili, f.btn_Salva, f.btn_save, f.btn_save_csv}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // The cohort edits show a whole date as typed, so that a date typed for a year is seen, and
    // told, as it is: its width follows the font, the edit's frame and margins as Qt sizes them.
    for (QLineEdit *edit : {m_ui->edt_coorte1, m_ui->edt_coorte2}) {
        const QFontMetrics metrics = edit->fontMetrics();
        const int margins = edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
        edit->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("00/00/0000")) + 2 + margins);
    }
    // A radio button's handler runs when the button becomes selected, by the user or by the
    // program; clicking the button that is already selected does nothing.
    const struct {
        QRadioButton *button;
        void (TfrmMain::*handler)();
    } radios[] = {{m_ui->chk_influenza, &TfrmMain::chk_influenzaClick},
                  {m_ui->chk_influenza_vit_D, &TfrmMain::chk_influenza_vit_DClick},
                  {m_ui->chk_pneumococco, &TfrmMain::chk_pneumococcoClick},
                  {m_ui->chk_meningococco, &TfrmMain::chk_meningococcoClick},
                  {m_ui->chk_tetano, &TfrmMain::chk_tetanoClick},
                  {m_ui->chk_covid, &TfrmMain::chk_covidClick},
                  {m_ui->chk_zoster, &TfrmMain::chk_zosterClick},
                  {m_ui->rbEsecutore, &TfrmMain::rbEsecutoreClick},
                  {m_ui->rbTitolare, &TfrmMain::rbEsecutoreClick}};
    for (const auto &r : radios) {
        connect(r.button, &QAbstractButton::toggled, this, [this, handler = r.handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    }

    // The non-visual components: the two datasets, their grid models and the save dialog.
    FClientDSQuorvel = new platform::ClientDataSet(QStringLiteral("ClientDSQuorvel"), this);
    defineClientDSQuorvel(*FClientDSQuorvel);
    FClientDSQuorvel->setFilterPredicate([this](platform::ClientDataSet &d) { return ClientDSQuorvelFilterRecord(d); });
    FPazientiDS = new platform::ClientDataSet(QStringLiteral("PazientiDS"), this);
    definePazientiDS(*FPazientiDS);
    FDSQuorvel = new platform::ClientDataSetModel(FClientDSQuorvel, this);
    FDSQuorvel->setObjectName(QStringLiteral("DSQuorvel"));
    FDSPazienti = new platform::ClientDataSetModel(FPazientiDS, this);
    FDSPazienti->setObjectName(QStringLiteral("DSPazienti"));
    const struct {
        platform::ClientDataSetModel *model;
        QTableView *grid;
    } grids[] = {{FDSQuorvel, m_ui->GridQuorvel}, {FDSPazienti, m_ui->GridPazienti}};
    for (const auto &g : grids) {
        g.model->attachView(g.grid);
        connect(g.model, &platform::ClientDataSetModel::titleClicked, this,
                [this, grid = g.grid](int column) { GridQuorvelTitleClick(grid, column); });
    }
    // The exports state the period of the fields: once it changes it no longer describes the rows
    // of the last walk, which then wait for the next one; while a field shows no date they wait for it.
    for (platform::DatePicker *edit : {m_ui->edt_Dal, m_ui->edt_Al}) {
        connect(edit, &platform::DatePicker::dateChanged, this, [this] {
            if (FCaricati != Caricati::Nulla)
                FCaricatiPeriodoPrecedente = FCaricati;
            FCaricati = Caricati::Nulla;
            AggiornaEsportazioni();
        });
        connect(edit, &platform::DatePicker::dateAcceptedChanged, this, &TfrmMain::AggiornaEsportazioni);
    }
    // Enter presses the focused button, as in the dialogs.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(true);
    FSaveDialog.defaultExt = QStringLiteral("pdf");
    FSaveDialog.filter = QStringLiteral("PDF file|*.pdf");
    FSaveDialog.overwritePrompt = true;
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::FormCreate()
{
    XLSWrite = new TXLSWrite(this);
    FPreviousColumnIndex = -1;
    SetQuenbrik(std::make_shared<Tzt_wrap_quenbrik>());
    SetUser(std::make_shared<TUser>());
    FFascia = std::make_unique<TFascia>();
    FnVac = 0;
    if (!SignIn()) {
        application::Terminate();
        return;
    }

    // Each step of the set-up after the sign-in shows its own failure and the set-up goes on.

    runShowingError([this] {
        const QDate today = application::Now().date();
        const int year = today.month() >= 9 ? today.year() : today.year() - 1;
        m_ui->edt_Dal->setDateTime(QDateTime(QDate(year, 8, 31), QTime(0, 0)));
    });
    runShowingError([this] { FFOEngine = platform::OleVariant(platform::automation::createOleObject(QStringLiteral("FOEngine.1.0"))); });
    runShowingError([this] { m_ui->edt_Al->setDateTime(application::Now()); });
    runShowingError([this] {
        SetTipoVaccino(VAC_INFLUENZA);
        SetvitaminaD(false);
        FNoVax = false;
    });
    LeggiInstallazioneHost();
    runShowingError([this] { InizializzaCampagna(); });
    FListaInfluenza.clear();
    FListaPneumococco.clear();
    FListaMeningococco.clear();
    FListaTetano.clear();
    FListaCovid.clear();
    FListaZoster.clear();
    runShowingError([this] { FPazientiDS->createDataSet(); });
    runShowingError([this] { FClientDSQuorvel->createDataSet(); });
}

void TfrmMain::LeggiInstallazioneHost()
{
    runShowingError([this] {
        FRegione = FQuenbrik->utente_leggi_attributo(QStringLiteral("codice_regione"));
        if (FRegione == QLatin1String("130"))
            m_ui->btn_save_csv->setText(QStringLiteral("Salva [CSV]..."));
    });
    // A version that cannot be read counts as no version (0), after its error has been shown.
    if (!runShowingError([this] { FVersioneXmlDll = VersioneFile(QStringLiteral("zorpaxml.dll")); }))
        FVersioneXmlDll = 0;
    FXmlDllNew = VersioneAlmeno(FVersioneXmlDll, VersioneXmlDllNuova);
    runShowingError([this] {
        FbHaTabellaAttributi = FQuenbrik->sql_into(QStringLiteral("Report Quorvel"),
                                                   QStringLiteral("SELECT 1 FROM systable WHERE table_name='tbl_attributi'"))
                               == QLatin1String("1");
    });
    if (!runShowingError([this] { FVersioneZTExe = VersioneFile(QStringLiteral("quenbrik.exe")); }))
        FVersioneZTExe = 0;
    FZTExeNew = VersioneAlmeno(FVersioneZTExe, VersioneZTExeNuova);
    if (!FZTExeNew) {
        m_ui->panelvaccinatore->setVisible(false);
        m_ui->rbTitolare->setChecked(true);
        m_ui->rbEsecutore->setVisible(false);
        m_ui->rbTitolare->setVisible(false);
        m_ui->rbEsecutore->setEnabled(false);
        m_ui->rbTitolare->setEnabled(false);
    }
}

// The sign-in at start-up. Any failure inside it, raised or refused, means no doctor: the
// window must never be used then.
bool TfrmMain::SignIn()
{
    std::unique_ptr<TfrmLogin> frmLogin;
    bool firmato = false;
    runShowingError([&] {
        frmLogin = std::make_unique<TfrmLogin>(this);
        frmLogin->SetQuenbrik(FQuenbrik.get());
        if (SSOAttivo()) {
            QString sUsername, sPassword, sToken, sUserId;
            if (!LoginSSO(sUsername, sPassword, sToken, sUserId))
                return;
            if (!login::proceed(sUsername, sPassword, *FUser, *FQuenbrik))
                return;
        } else {
            if (frmLogin->exec() != QDialog::Accepted || !frmLogin->User())
                return;
            SetUser(frmLogin->User());
        }
        m_ui->Label3->setText(frmLogin->Firmatario());
        firmato = true;
    });
    return firmato;
}

qint32 TfrmMain::VersioneFile(const QString &sNomeFile)
{
    const QString path = zt_tools::appl_directory() + sNomeFile;
    if (!QFileInfo::exists(path))
        return 0;
    platform::DispatchPtr fso = platform::automation::createOleObject(QStringLiteral("Scripting.FileSystemObject"));
    platform::OleArgs args{platform::OleVariant(path)};
    return PackVersione(fso->invoke(QStringLiteral("GetFileVersion"), args).toString());
}

QList<QWidget *> TfrmMain::ControlliDelCammino() const
{
    const Ui::frmMain &f = *m_ui;
    return {f.chk_influenza, f.chk_influenza_vit_D, f.chk_pneumococco, f.chk_meningococco, f.chk_tetano,
            f.chk_covid, f.chk_zoster, f.edt_Dal, f.edt_Al, f.chk_solo_asl, f.cbx_anche_non_in_carico,
            f.cbx_newmode, f.rbEsecutore, f.rbTitolare, f.edt_coorte1, f.edt_coorte2, f.btn_vaccinabili,
            f.btn_StampaVaccinabili, f.btn_Salva_Vaccinabili, f.btn_Carica, f.btn_EstraiNoVax, f.btn_Salva,
            f.btn_save, f.btn_save_csv, f.Button1};
}

bool TfrmMain::event(QEvent *event)
{
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        FitToScreen();
    } else if (m_frameFitPending && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible()
               && windowHandle() && !windowHandle()->frameMargins().isNull()) {
        m_frameFitPending = false;
        FitToScreen();
    }
    return QMainWindow::event(event);
}

void TfrmMain::FitToScreen()
{
    const QScreen *screen = this->screen();
    if (!screen || isMaximized() || isFullScreen())
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize fitted = size().boundedTo(area.size().shrunkBy(frame)).expandedTo(minimumSize());
    if (fitted != size())
        resize(fitted);
    // A top-level window's position is its frame's.
    const QRect outer(pos(), fitted.grownBy(frame));
    const QPoint inside(qBound(area.left(), outer.left(), qMax(area.left(), area.right() + 1 - outer.width())),
                        qBound(area.top(), outer.top(), qMax(area.top(), area.bottom() + 1 - outer.height())));
    if (inside != outer.topLeft())
        move(inside);
}

void TfrmMain::btn_EsciClick() { close(); }
