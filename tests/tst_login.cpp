/*
 * Drives the log-in dialog, the single-sign-on switch, the single-sign-on reply parser and the
 * main window's start-up through a scripted test host. init builds a fresh SignedInWindow session
 * for every case. The session has extra users of differing types and a registry entry that
 * proposes a last user name. Dialogs, message boxes and the wait cursor are recorded by the
 * session's scripted UI and read back through m_ui. m_host rewrites the registry and the sign-on
 * reply that the code under test reads. Both pointers point into the session, so they are valid
 * only between init and cleanup.
 */
#include "app/formLogin.h"
#include "app/login.h"
#include "app/user.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "testsupport.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QLabel>
#include <QtTest>

using namespace platform;

namespace {

// The same refusal is expected for a wrong password and for an unknown user, so the dialog does
// not reveal which one failed.
const QString kRefused = QStringLiteral("ERRORE: Dati Utente o Password non riconosciuti.");
const QString kNotTitolare = QStringLiteral("ERRORE: Procedura riservata ai soli medici titolari.");

// The next widget that Tab moves to.
QWidget *nextTabStop(QWidget *w)
{
    // Walks the focus chain from w and skips widgets without Tab focus or that are disabled. It
    // stops with nullptr once the chain returns to w.
    for (QWidget *n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
        if ((n->focusPolicy() & Qt::TabFocus) && n->isEnabled())
            return n;
    return nullptr;
}

QStringList boxTexts(ScriptedUi &ui)
{
    QStringList texts;
    for (const MessageBoxRequest &box : ui.messageBoxes())
        texts << box.text;
    return texts;
}

// Starts from the default doctor, so only the identity, password and type differ from the user
// that signs in successfully.
hostdemo::User userOfType(const QString &name, const QString &type)
{
    hostdemo::User u = apptest::doctor();
    // The id is the upper-cased first seven letters of the name, for example "sostituto" gives
    // "SOSTITU".
    u.userId = name.toUpper().left(7);
    u.username = name;
    u.password = QStringLiteral("pw");
    u.tipo = type;
    return u;
}

} // namespace

class TstLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dialogLayout();
    void dialogFitsTheScreen();
    void dialogAccepts();
    void dialogRefuses_data();
    void dialogRefuses();
    void dialogCancelAndEscape_data();
    void dialogCancelAndEscape();
    void enterConfirms();
    void refusedPasswordIsRetyped();

    void ssoSwitch_data();
    void ssoSwitch();
    void ssoCredentials_data();
    void ssoCredentials();
    void ssoObjectMissing();
    void startUpBySso_data();
    void startUpBySso();

private:
    std::unique_ptr<windowtest::SignedInWindow> m_session;
    windowtest::ScriptedDialogs *m_ui = nullptr; // the session's
    apptest::TestHost *m_host = nullptr;         // the session's
};

void TstLogin::initTestCase() { apptest::registerObjects(); }

void TstLogin::init()
{
    apptest::HostOptions options;
    // These types are "S", lower-case "t" and none; the refusal cases show that only upper-case
    // "T" may sign in.
    options.users << userOfType(QStringLiteral("sostituto"), QStringLiteral("S"))
                  << userOfType(QStringLiteral("minuscolo"), QStringLiteral("t"))
                  << userOfType(QStringLiteral("senzatipo"), QString());
    // A password containing '=' lets the single-sign-on cases show that the reply parser splits at
    // the first '=' only.
    hostdemo::User equals = userOfType(QStringLiteral("uguale"), QStringLiteral("T"));
    equals.password = QStringLiteral("pa=ss=");
    options.users << equals;
    // The dialog reads this last-user entry and fills in the user name, which dialogLayout checks.
    options.registryExtra = QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow]\r\n\"ultimo_utente\"=\"rossi\"");
    m_session = std::make_unique<windowtest::SignedInWindow>(QDateTime()); // the real clock
    // makeHost must follow the session's construction, and the options are fixed from here on;
    // later changes go through m_host.
    m_host = &m_session->makeHost(options);
    m_ui = &m_session->ui;
}

// Destroying the session ends m_ui and m_host as well, so the next init must set them again.
void TstLogin::cleanup() { m_session.reset(); }

void TstLogin::dialogLayout()
{
    TfrmLogin dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Quorvel"));
    // Laid out to its content rather than to a fixed design size (301 by 159 at the default font).
    dialog.show();
    // The dialog must be exposed before its size against the screen can be measured.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    testsupport::verifyDialogFits(&dialog);
    QCOMPARE(apptest::child<QLabel>(&dialog, "labelUtente")->text(), QStringLiteral("Utente"));
    QVERIFY(apptest::child<QLabel>(&dialog, "labelUtente")->font().bold());
    QCOMPARE(apptest::child<QLabel>(&dialog, "labelPassword")->text(), QStringLiteral("Password"));
    QCOMPARE(apptest::child<QPushButton>(&dialog, "ButtonOk")->text(), QStringLiteral("&OK"));
    QVERIFY(apptest::child<QPushButton>(&dialog, "ButtonOk")->isDefault());
    QVERIFY(apptest::child<QPushButton>(&dialog, "ButtonOk")->font().bold());
    QCOMPARE(apptest::child<QPushButton>(&dialog, "ButtonAnnulla")->text(), QStringLiteral("&Annulla"));
    QCOMPARE(apptest::child<QLineEdit>(&dialog, "editPassword")->echoMode(), QLineEdit::Password);
    QVERIFY(!apptest::child<QLabel>(&dialog, "ZorpaLogo")->pixmap().isNull());
    QLabel *panel = apptest::child<QStatusBar>(&dialog, "StatusBar1")->findChild<QLabel *>();
    QVERIFY(panel);
    QCOMPARE(panel->text(), QStringLiteral(" Inserire Nome Utente e Password di Zeltraco"));
    // The last user name is proposed; the password field has the focus.
    QCOMPARE(apptest::child<QLineEdit>(&dialog, "editUtente")->text(), QStringLiteral("rossi"));
    // Focus only reaches a widget in the active window and arrives through events, so the window
    // is activated first and QTRY polls for the focus.
    QApplication::setActiveWindow(&dialog);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(apptest::child<QLineEdit>(&dialog, "editPassword")));
    // Tab order: password, OK, Annulla, user.
    QCOMPARE(nextTabStop(apptest::child<QLineEdit>(&dialog, "editPassword")), static_cast<QWidget *>(apptest::child<QPushButton>(&dialog, "ButtonOk")));
    QCOMPARE(nextTabStop(apptest::child<QPushButton>(&dialog, "ButtonOk")), static_cast<QWidget *>(apptest::child<QPushButton>(&dialog, "ButtonAnnulla")));
    QCOMPARE(nextTabStop(apptest::child<QPushButton>(&dialog, "ButtonAnnulla")), static_cast<QWidget *>(apptest::child<QLineEdit>(&dialog, "editUtente")));
}

void TstLogin::dialogAccepts()
{
    // The bridge is what the dialog checks credentials through; without SetQuenbrik no sign-in can
    // be tried.
    Tzt_wrap_quenbrik bridge;
    TfrmLogin dialog;
    dialog.SetQuenbrik(&bridge);
    dialog.show();
    apptest::child<QLineEdit>(&dialog, "editPassword")->setText(QStringLiteral("segreta"));
    apptest::child<QPushButton>(&dialog, "ButtonOk")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    // A successful sign-in shows no box and must turn the wait cursor off again.
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
    QVERIFY(!(*m_ui)->waitCursorOn);
    // User() is filled only on acceptance; the cancel cases expect it to be empty.
    const std::shared_ptr<TUser> user = dialog.User();
    QVERIFY(user);
    QCOMPARE(user->CodiceMedico(), QStringLiteral("MRSSGPP"));
    QCOMPARE(user->TipoUtente(), QStringLiteral("T"));
    QCOMPARE(user->NomeMedico(), QStringLiteral("Giuseppe"));
    QCOMPARE(user->CognomeMedico(), QStringLiteral("Rossi"));
    QCOMPARE(user->CodiceFiscale(), QStringLiteral("RSSGPP60A01H501X"));
    QCOMPARE(user->CodiceRegionale(), QStringLiteral("123456"));
    QCOMPARE(user->Usl(), QStringLiteral("ASL 1"));
}

void TstLogin::dialogRefuses_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "rossi" << "sbagliata" << kRefused;
    QTest::newRow("unknown user") << "nessuno" << "x" << kRefused;
    QTest::newRow("type S") << "sostituto" << "pw" << kNotTitolare;
    // Lower-case "t" is refused, so the type check is case-sensitive.
    QTest::newRow("type t in lower case") << "minuscolo" << "pw" << kNotTitolare;
    QTest::newRow("no type") << "senzatipo" << "pw" << kNotTitolare;
}

void TstLogin::dialogRefuses()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, message);
    Tzt_wrap_quenbrik bridge;
    TfrmLogin dialog;
    dialog.SetQuenbrik(&bridge);
    dialog.show();
    apptest::child<QLineEdit>(&dialog, "editUtente")->setText(username);
    apptest::child<QLineEdit>(&dialog, "editPassword")->setText(password);
    apptest::child<QPushButton>(&dialog, "ButtonOk")->click();
    // Exactly one box is expected, holding the message for this row.
    QCOMPARE(boxTexts(**m_ui), QStringList{message});
    QCOMPARE((*m_ui)->messageBoxes().first().caption, QStringLiteral("Quorvel"));
    // A refusal keeps the dialog open with both fields as typed, so the user can correct them.
    QVERIFY(dialog.isVisible());
    QCOMPARE(apptest::child<QLineEdit>(&dialog, "editUtente")->text(), username);
    QCOMPARE(apptest::child<QLineEdit>(&dialog, "editPassword")->text(), password);
    QVERIFY(!(*m_ui)->waitCursorOn);
    // A second attempt with good credentials goes through.
    (*m_ui)->clear();
    apptest::child<QLineEdit>(&dialog, "editUtente")->setText(QStringLiteral("rossi"));
    apptest::child<QLineEdit>(&dialog, "editPassword")->setText(QStringLiteral("segreta"));
    apptest::child<QPushButton>(&dialog, "ButtonOk")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.User()->CodiceMedico(), QStringLiteral("MRSSGPP"));
}

void TstLogin::dialogFitsTheScreen()
{
    TfrmLogin dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    testsupport::verifyDialogFits(&dialog);
}

void TstLogin::dialogCancelAndEscape_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Annulla") << QStringLiteral("button");
    QTest::newRow("Esc in the password") << QStringLiteral("escape");
    QTest::newRow("Esc on Annulla") << QStringLiteral("escape on Annulla");
}

void TstLogin::dialogCancelAndEscape()
{
    QFETCH(QString, how);
    Tzt_wrap_quenbrik bridge;
    TfrmLogin dialog;
    dialog.SetQuenbrik(&bridge);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *password = apptest::child<QLineEdit>(&dialog, "editPassword");
    auto *annulla = apptest::child<QPushButton>(&dialog, "ButtonAnnulla");
    // Real key events are used, so the password is typed into the field before the dialog is
    // cancelled.
    QTest::keyClicks(password, QStringLiteral("segreta"));
    if (how == QLatin1String("button")) {
        QTest::mouseClick(annulla, Qt::LeftButton);
    } else if (how == QLatin1String("escape")) {
        QTest::keyClick(password, Qt::Key_Escape);
    } else {
        annulla->setFocus();
        QTest::keyClick(annulla, Qt::Key_Escape);
    }
    // Esc cancels as "Annulla" does: no sign-in is tried.
    QVERIFY(!dialog.isVisible());
    // All three routes give Rejected with no box, so no sign-in was tried.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.User());
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
}

void TstLogin::enterConfirms()
{
    Tzt_wrap_quenbrik bridge;
    TfrmLogin dialog;
    dialog.SetQuenbrik(&bridge);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(apptest::child<QLineEdit>(&dialog, "editPassword"), QStringLiteral("segreta"));
    // Return in the password field presses the default OK button.
    QTest::keyClick(apptest::child<QLineEdit>(&dialog, "editPassword"), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.User());

    // Enter on the focused "Annulla" presses that button, as on any dialog: no sign-in.
    TfrmLogin second;
    // The same bridge serves a second dialog, so one bridge can back more than one dialog.
    second.SetQuenbrik(&bridge);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QTest::keyClicks(apptest::child<QLineEdit>(&second, "editPassword"), QStringLiteral("segreta"));
    apptest::child<QPushButton>(&second, "ButtonAnnulla")->setFocus();
    QTest::keyClick(apptest::child<QPushButton>(&second, "ButtonAnnulla"), Qt::Key_Return);
    QVERIFY(!second.isVisible());
    QCOMPARE(second.result(), int(QDialog::Rejected));
    QVERIFY(!second.User());
}

void TstLogin::refusedPasswordIsRetyped()
{
    Tzt_wrap_quenbrik bridge;
    TfrmLogin dialog;
    dialog.SetQuenbrik(&bridge);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    auto *password = apptest::child<QLineEdit>(&dialog, "editPassword");
    // The password field gets the focus only after activation, so the test polls for it.
    QTRY_VERIFY(password->hasFocus());
    QTest::keyClicks(password, QStringLiteral("sbagliata"));
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(boxTexts(**m_ui), QStringList{kRefused});
    QVERIFY(dialog.isVisible());
    // After the refusal the wrong password is selected in the focused box: typing replaces it.
    QVERIFY(password->hasFocus());
    QCOMPARE(password->selectedText(), QStringLiteral("sbagliata"));
    // The keys go to whatever widget has the focus, which shows that typing really lands in the
    // password field and replaces the selected text.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("segreta"));
    QCOMPARE(password->text(), QStringLiteral("segreta"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.User()->CodiceMedico(), QStringLiteral("MRSSGPP"));
}

void TstLogin::ssoSwitch_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");
    // Only the exact lower-case string "yes" turns single sign-on on.
    QTest::newRow("yes") << "\"SSO_attiva\"=\"yes\"" << true;
    QTest::newRow("YES") << "\"SSO_attiva\"=\"YES\"" << false;
    QTest::newRow("yes and a blank") << "\"SSO_attiva\"=\"yes \"" << false;
    QTest::newRow("no") << "\"SSO_attiva\"=\"no\"" << false;
    QTest::newRow("missing") << "\"altro\"=\"yes\"" << false;
    // A number value is off even when it is 1, so only a string value is read.
    QTest::newRow("a number") << "\"SSO_attiva\"=dword:00000001" << false;
}

void TstLogin::ssoSwitch()
{
    QFETCH(QString, value);
    QFETCH(bool, on);
    // The switch is read from the WOW6432Node branch of the key; appending adds to the registry
    // that makeHost wrote.
    m_host->appendRegistry(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Kelvardine-Fennrow]\r\n") + value);
    QCOMPARE(SSOAttivo(), on);
}

void TstLogin::ssoCredentials_data()
{
    QTest::addColumn<bool>("writeReply");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("outputs"); // user name, password, token, user id
    // The columns give whether a reply is written, the reply text, LoginSSO's result, and the user
    // name, password, token and user id it should give back.
    QTest::newRow("full reply") << true << apptest::ssoReplyFor(apptest::doctor()) << true
                                << QStringList{"rossi", "segreta", "tok-1", "MRSSGPP"};
    // An abort in any letter case, also with a trailing line end, fails like an empty reply and
    // empties all four outputs.
    QTest::newRow("abort") << true << "abort" << false << QStringList{"", "", "", ""};
    QTest::newRow("Abort") << true << "Abort" << false << QStringList{"", "", "", ""};
    QTest::newRow("ABORT with line end") << true << "ABORT\n" << false << QStringList{"", "", "", ""};
    QTest::newRow("empty") << true << "" << false << QStringList{"", "", "", ""};
    // Each line splits at its first '=', so the rest of the value keeps its '=' signs. Keys not in
    // the reply, such as token here, come back empty.
    QTest::newRow("password holding =") << true << "username=rossi\r\npassword=a=b==\r\nuserid=X" << true
                                        << QStringList{"rossi", "a=b==", "", "X"};
    // A later line for the same key overwrites an earlier one. "Username" is a different key, a
    // line with no '=' is skipped, and values keep their spaces.
    QTest::newRow("later key wins, keys case-sensitive")
        << true << "username=primo\r\nUsername=altro\r\nusername=secondo\r\nnoequal\r\npassword= spazi " << true
        << QStringList{"secondo", " spazi ", "", ""};
    // Plain line feeds split lines as well as carriage return plus line feed.
    QTest::newRow("LF line ends") << true << "username=rossi\npassword=segreta\n" << true
                                  << QStringList{"rossi", "segreta", "", ""};
}

void TstLogin::ssoCredentials()
{
    QFETCH(bool, writeReply);
    QFETCH(QString, reply);
    QFETCH(bool, result);
    QFETCH(QStringList, outputs);
    if (writeReply)
        m_host->setSsoReply(reply);
    // The outputs start as "x", so an empty expected value shows LoginSSO cleared them rather than
    // leaving them alone.
    QString user = QStringLiteral("x"), password = QStringLiteral("x"), token = QStringLiteral("x"), userId = QStringLiteral("x");
    QCOMPARE(LoginSSO(user, password, token, userId), result);
    QCOMPARE((QStringList{user, password, token, userId}), outputs);
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
}

void TstLogin::ssoObjectMissing()
{
    QString user, password, token, userId;
    // No reply file: the object raises.
    QVERIFY(!LoginSSO(user, password, token, userId));
    QCOMPARE((*m_ui)->messageBoxes().size(), 1);
    MessageBoxRequest box = (*m_ui)->messageBoxes().first();
    QVERIFY2(box.text.startsWith(QStringLiteral("Errore imprevisto durante il login.\r\n")), qPrintable(box.text));
    QVERIFY(box.text.size() > QStringLiteral("Errore imprevisto durante il login.\r\n").size());
    // The box has the error icon and a single OK button, checked through the flag masks.
    QCOMPARE(box.flags & mb::ICON_MASK, mb::ICONERROR);
    QCOMPARE(box.flags & mb::BUTTONS_MASK, mb::OK);

    // Not registered at all.
    (*m_ui)->clear();
    m_host->setSsoReply(apptest::ssoReplyFor(apptest::doctor()));
    // With the class unregistered, creating the sign-on object fails and gives the same
    // unexpected-error box.
    automation::unregisterProgId(QStringLiteral("ZorpaSSO"));
    QVERIFY(!LoginSSO(user, password, token, userId));
    // The registration is restored before the outcome is checked.
    host::registerZorpaSso();
    QCOMPARE((*m_ui)->messageBoxes().size(), 1);
    QVERIFY((*m_ui)->messageBoxes().first().text.startsWith(QStringLiteral("Errore imprevisto durante il login.\r\n")));
    QVERIFY(user.isEmpty() && password.isEmpty());
}

void TstLogin::startUpBySso_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("accepted") << apptest::ssoReplyFor(apptest::doctor()) << true << QStringList();
    QTest::newRow("abort") << "aBoRt" << false << QStringList();
    QTest::newRow("empty") << "" << false << QStringList();
    // The value is kept whole after the first '=', so it does not match the password and the
    // refusal message appears as in the dialog.
    QTest::newRow("password with = refused")
        << "username=rossi\r\npassword=segreta=1" << false << QStringList{kRefused};
    // This user's real password contains '=', so it matches and sign-in succeeds.
    QTest::newRow("password with = accepted") << "username=uguale\r\npassword=pa=ss=" << true << QStringList();
    QTest::newRow("not titolare") << "username=sostituto\r\npassword=pw" << false << QStringList{kNotTitolare};
}

void TstLogin::startUpBySso()
{
    QFETCH(QString, reply);
    QFETCH(bool, signedIn);
    QFETCH(QStringList, messages);
    m_host->appendRegistry(QString::fromLatin1(apptest::ssoOn()));
    m_host->setSsoReply(reply);
    // Constructing the main window runs the start-up; with single sign-on on it signs in from the
    // reply without any dialog.
    TfrmMain window;
    // Start-up ends the application exactly when sign-in did not succeed.
    QCOMPARE(application::Terminated(), !signedIn);
    QCOMPARE(boxTexts(**m_ui), messages);
    QVERIFY((*m_ui)->exceptions().isEmpty());
    // No dialog was shown on the way.
    QVERIFY(!QApplication::activeModalWidget());
    if (signedIn) {
        QVERIFY(!window.User()->CodiceMedico().isEmpty());
        QCOMPARE(window.User()->TipoUtente(), QStringLiteral("T"));
    }
}

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
