/*
 * Runs the sign-in dialog. It opens centred, with the last user name read from the registry and
 * the focus on the password. On OK it hands the typed credentials and a fresh user record to
 * login::proceed. Admission closes the dialog as accepted; a refusal keeps it open for another
 * try.
 */
#include "app/formLogin.h"

#include "app/login.h"
#include "app/user.h"
#include "bridge/tools.h"
#include "platform/ui.h"
#include "ui_formLogin.h"

#include <QScreen>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a plain function. It registers
// the app resources before setupUi runs.
static void initAppResources() { Q_INIT_RESOURCE(app); }

TfrmLogin::TfrmLogin(QWidget *owner) : QDialog(owner), m_ui(std::make_unique<Ui::frmLogin>())
{
    initAppResources();
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The status bar's one panel.
    m_ui->StatusBar1->addWidget(m_ui->StatusBar1Panel, 1);
    m_ui->editPassword->setFocus();
    // The layout fixes the size to the content, at any font and scale.
    adjustSize();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::FormCreate()
{
    m_ui->editUtente->setText(tools::read_registry_string(tools::registry_root(),
                                                          QStringLiteral("\\SOFTWARE\\Kelvardine-Fennrow"),
                                                          QStringLiteral("ultimo_utente")));
}

void TfrmLogin::ButtonOkClick()
{
    platform::ui().setWaitCursor(true);
    // A new record is made at each OK, so a record that User() handed out earlier is never
    // refilled. Without a bridge the attempt is always refused.
    FUser = std::make_shared<TUser>();
    bool admitted = false;
    if (FQuenbrik)
        admitted = login::proceed(m_ui->editUtente->text(), m_ui->editPassword->text(), *FUser, *FQuenbrik);
    platform::ui().setWaitCursor(false);
    if (admitted) {
        accept();
        return;
    }
    // The refusal has been read: what is typed next replaces the password.
    m_ui->editPassword->setFocus();
    m_ui->editPassword->selectAll();
}

void TfrmLogin::ButtonAnnullaClick() { reject(); }

