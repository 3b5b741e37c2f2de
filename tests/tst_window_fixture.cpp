// The window fixture's one teardown: whatever a case changed in the process, and wherever it
// stopped, the next case finds the process as it was. The failing case runs in a child of this
// program, so that its failure is the child's.
#include "bridge/zt_wrap_quenbrik.h"
#include "testsupport.h"
#include "window_fixture.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

using hostserver::TestControl;

namespace {

constexpr char kChild[] = "WINDOW_FIXTURE_CHILD";
// Names what the child takes away from its host before it signs in.
constexpr char kSignInChild[] = "WINDOW_FIXTURE_SIGN_IN_CHILD";
const QDateTime kLongAgo(QDate(2001, 2, 3), QTime(4, 5, 6));

// What the process looked like before a case.
struct Baseline {
    QString programDirectory = platform::programDirectory();
    QString currentDirectory = platform::currentDirectory();
    QByteArray registryFile = qgetenv("ZT_REGISTRY_FILE");
    bool registryFileSet = qEnvironmentVariableIsSet("ZT_REGISTRY_FILE");
    QByteArray appData = qgetenv("XDG_DATA_HOME");
    bool appDataSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
};

// What a case changed and the teardown left as it was: every part of the process the window, the
// host and the fixture touch.
void meddle(windowtest::SignedInWindow &f, const QTemporaryDir &folder)
{
    f.tickEvery(1000);
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    platform::setProgramDirectory(folder.path());
    platform::setCurrentDirectory(folder.path());
    f.signIn(); // names the host's registry file
    TestControl::setRecording(true);
    f.window->Quenbrik()->get_opzione(QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio")); // recorded
    application::Terminate();
}

// What is not as it was; empty when the process is.
QStringList leftovers(const Baseline &before)
{
    QStringList left;
    if (qAbs(application::Now().secsTo(QDateTime::currentDateTime())) > 60)
        left << QStringLiteral("injected date");
    const quint32 tick = platform::tickCount();
    if (platform::tickCount() - tick >= 1000)
        left << QStringLiteral("injected tick count");
    if (dynamic_cast<platform::ScriptedUi *>(&platform::ui()))
        left << QStringLiteral("scripted dialogs");
    if (!TestControl::calls().isEmpty())
        left << QStringLiteral("host test controls");
    if (application::Terminated())
        left << QStringLiteral("terminate request");
    if (platform::programDirectory() != before.programDirectory)
        left << QStringLiteral("program folder");
    if (platform::currentDirectory() != before.currentDirectory)
        left << QStringLiteral("current folder");
    if (qEnvironmentVariableIsSet("ZT_REGISTRY_FILE") != before.registryFileSet || qgetenv("ZT_REGISTRY_FILE") != before.registryFile)
        left << QStringLiteral("ZT_REGISTRY_FILE");
    if (qEnvironmentVariableIsSet("XDG_DATA_HOME") != before.appDataSet || qgetenv("XDG_DATA_HOME") != before.appData)
        left << QStringLiteral("XDG_DATA_HOME");
    return left;
}

} // namespace

// Run in the child: a case that fails half-way, then one that looks at the process.
class TstWindowFixtureChild : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apptest::registerObjects(); }

    void failsHalfWay()
    {
        windowtest::SignedInWindow f(kLongAgo);
        meddle(f, m_folder);
        QVERIFY2(false, "stopped half-way");
        f.ui->clear(); // never reached
    }

    void findsTheProcessAsItWas() { QCOMPARE(leftovers(m_before), QStringList()); }

private:
    Baseline m_before;
    QTemporaryDir m_folder;
};

class TstWindowFixture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apptest::registerObjects(); }
    void teardownAfterACase();
    void teardownAfterAFailureHalfWay();
    void signInThatFailsEndsAtOnce_data();
    void signInThatFailsEndsAtOnce();
};

void TstWindowFixture::teardownAfterACase()
{
    const Baseline before;
    QTemporaryDir folder;
    {
        windowtest::SignedInWindow f(kLongAgo);
        meddle(f, folder);
        // Everything the check looks at is changed while the fixture lives.
        QCOMPARE(leftovers(before), (QStringList{"injected date", "injected tick count", "scripted dialogs", "host test controls",
                                                 "terminate request", "program folder", "current folder", "ZT_REGISTRY_FILE",
                                                 "XDG_DATA_HOME"}));
    }
    QCOMPARE(leftovers(before), QStringList());
}

void TstWindowFixture::teardownAfterAFailureHalfWay()
{
    const testsupport::ChildRun child = testsupport::runThisProgram(kChild, 120000);
    const QByteArray &output = child.output;
    QVERIFY2(child.succeeded, output.constData()); // the child's one failure is the planned one
    QVERIFY2(output.contains("FAIL!  : TstWindowFixtureChild::failsHalfWay() 'false' returned FALSE. (stopped half-way)"),
             output.constData());
    QVERIFY2(output.contains("PASS   : TstWindowFixtureChild::findsTheProcessAsItWas()"), output.constData());
}

void TstWindowFixture::signInThatFailsEndsAtOnce_data()
{
    QTest::addColumn<QString>("gone");
    QTest::addColumn<QString>("said");
    // Without its registry file the start-up finds single sign-on off and opens the sign-in form.
    QTest::newRow("registry file") << "registry" << "the start-up opened TfrmLogin";
    QTest::newRow("single sign-on reply") << "sso" << "the single sign-on reply of";
}

// A start-up that signs nobody in ends the suite with the reason, rather than leaving it waiting on
// a dialog nobody answers (as when another run removed the host under it).
void TstWindowFixture::signInThatFailsEndsAtOnce()
{
    QFETCH(QString, gone);
    QFETCH(QString, said);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSignInChild), gone);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    // The limit only ends a child that waits for good; one that fails ends within seconds.
    const bool ended = child.waitForFinished(120000);
    if (!ended)
        child.kill();
    const QByteArray output = child.readAll();
    QVERIFY2(ended, output.constData());
    QVERIFY2(child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0, output.constData());
    QVERIFY2(output.contains("the test doctor was not signed in: "), output.constData());
    QVERIFY2(output.contains(said.toUtf8()), output.constData());
}

// The child of signInThatFailsEndsAtOnce: a host made, part of it taken away, then the sign-in.
int signInWithout(const QString &gone)
{
    apptest::registerObjects();
    windowtest::SignedInWindow f(kLongAgo);
    apptest::TestHost &host = f.makeHost();
    if (gone == QLatin1String("registry"))
        QFile::remove(qEnvironmentVariable("ZT_REGISTRY_FILE"));
    else
        QFile::remove(host.folder() + QStringLiteral("sso_reply.txt"));
    f.signIn();
    return 0;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kSignInChild))
        return signInWithout(qEnvironmentVariable(kSignInChild));
    if (qEnvironmentVariableIsSet(kChild)) {
        TstWindowFixtureChild cases;
        return QTest::qExec(&cases, argc, argv) == 1 ? 0 : 1; // the one planned failure
    }
    TstWindowFixture cases;
    return QTest::qExec(&cases, argc, argv);
}

#include "tst_window_fixture.moc"
