// The controls the doctor aims at keep their places on the screen whatever the main window shows or
// hides: the campaign buttons, the period fields and "Esci" stay where they were at start-up through
// the campaign choice, the walks, the doctor/patients choice and the registry button of the region.
// Every step is a click aimed at the place its control had at start-up. The suite also runs on
// scaled screens. With ZT_SCREENSHOT_DIR set, the window is saved there after every step.
#include "campaign_window.h"

#include <QAbstractButton>
#include <QDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

const char *const kKept[] = {"chk_influenza", "chk_influenza_vit_D", "chk_pneumococco", "chk_meningococco",
                             "chk_tetano",    "chk_covid",           "chk_zoster",      "edt_Dal",
                             "edt_Al",        "btn_Esci"};

QRect onScreen(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QHash<QString, QRect> places(QWidget *window, const QStringList &names)
{
    QHash<QString, QRect> result;
    for (const QString &name : names)
        result.insert(name, onScreen(apptest::child<QWidget>(window, name.toLatin1().constData())));
    return result;
}

// What the window shows or hides is laid out by posted requests.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void saveShot(QWidget *window, const QString &step)
{
    const QString folder = qEnvironmentVariable("ZT_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QString name = QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('-') + step;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    QVERIFY(window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

} // namespace

class TstMainWindowPlaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apptest::registerObjects(); }
    void cleanup() { m_fixture.reset(); }
    void placesStayPut_data();
    void placesStayPut();

private:
    std::unique_ptr<campaigntest::Fixture> m_fixture;
    QHash<QString, QHash<QString, QRect>> m_firstStart; // by host version: the places at the first start-up
};

void TstMainWindowPlaces::placesStayPut_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("serverVersion"); // an older one hides the doctor/patients choice
    QTest::addColumn<QString>("surname");       // of the doctor: the doctor line is as wide as it
    QTest::addColumn<QStringList>("clicks");
    const QStringList campaigns{"chk_influenza_vit_D", "chk_pneumococco", "chk_meningococco", "chk_tetano",
                                "chk_covid",           "chk_zoster",      "chk_pneumococco",  "chk_influenza"};
    // "Estrai" with region "130" shows the registry button; "Vaccinabili" hides the vaccinations'
    // exports and shows the eligible patients' ones; the vitamin-D view hides "Stampa...".
    const QStringList influenzaWalks{"btn_Carica", "btn_vaccinabili", "btn_Carica", "chk_influenza_vit_D",
                                     "btn_Carica", "chk_influenza"};
    const QStringList pneumococcalWalks{"chk_pneumococco", "btn_Carica", "btn_vaccinabili", "chk_covid",
                                        "btn_Carica",      "chk_influenza", "btn_Carica"};
    // The doctor line grows with "Vaccinazioni dei pazienti di ".
    const QStringList doctorsPatients{"rbTitolare", "chk_pneumococco", "btn_Carica", "rbEsecutore"};
    const QString newer = QStringLiteral("13.39.46.128");
    const QString rossi = apptest::doctor().cognome;
    for (const QString &region : {QStringLiteral("130"), QStringLiteral("080")}) {
        QTest::addRow("%s, each campaign", qPrintable(region)) << region << newer << rossi << campaigns;
        QTest::addRow("%s, influenza walks", qPrintable(region)) << region << newer << rossi << influenzaWalks;
        QTest::addRow("%s, pneumococcal walks", qPrintable(region)) << region << newer << rossi << pneumococcalWalks;
        QTest::addRow("%s, doctor's patients", qPrintable(region)) << region << newer << rossi << doctorsPatients;
    }
    // A doctor line wider than the rest of the left part: on a scaled screen the first one still has
    // room to grow with "Vaccinazioni dei pazienti di ", the second is cut by the window's width.
    for (const char *surname : {"Rossi Bevilacqua Del", "Rossi Bevilacqua Dell'Acqua Santambrogio"})
        QTest::addRow("130, doctor %s, doctor's patients", surname) << "130" << newer << surname << doctorsPatients;
    const QString older = QStringLiteral("13.39.46.127");
    QTest::newRow("130, older host, each campaign") << "130" << older << rossi << campaigns;
    QTest::newRow("130, older host, influenza walks") << "130" << older << rossi << influenzaWalks;
    QTest::newRow("080, older host, pneumococcal walks") << "080" << older << rossi << pneumococcalWalks;
}

void TstMainWindowPlaces::placesStayPut()
{
    QFETCH(QString, region);
    QFETCH(QString, serverVersion);
    QFETCH(QString, surname);
    QFETCH(QStringList, clicks);
    hostdemo::User doctor = apptest::doctor();
    doctor.codiceRegione = region;
    doctor.cognome = surname;
    apptest::HostOptions options = apptest::ssoHostOptions(doctor);
    options.serverVersion = serverVersion;
    m_fixture = std::make_unique<campaigntest::Fixture>(options);
    TfrmMain *window = m_fixture->start();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    settle();
    saveShot(window, QStringLiteral("0-start"));

    QStringList kept;
    for (const char *name : kKept)
        kept << QString::fromLatin1(name);
    // Neither the region nor the doctor moves anything at start-up: the places are those of every
    // window of this host.
    const QHash<QString, QRect> start = places(window, kept);
    QHash<QString, QRect> &first = m_firstStart[serverVersion];
    if (first.isEmpty())
        first = start;
    for (const QString &name : kept)
        QVERIFY2(start.value(name) == first.value(name), qPrintable(name + QStringLiteral(" at start-up")));
    // A radio button takes a click on its mark and caption only: the doctor aims there.
    QHash<QString, QPoint> aims;
    for (const QString &name : clicks) {
        const QWidget *w = apptest::child<QWidget>(window, name.toLatin1().constData());
        aims.insert(name, QRect(onScreen(w).topLeft(), w->sizeHint().boundedTo(w->size())).center());
    }

    for (qsizetype i = 0; i < clicks.size(); ++i) {
        const QString &target = clicks.at(i);
        const QString step = QStringLiteral("%1-%2").arg(i + 1).arg(target);
        // The doctor clicks where the control was at start-up.
        const QPoint aim = aims.value(target);
        QWidget *hit = window->childAt(window->mapFromGlobal(aim));
        QVERIFY2(hit && hit->objectName() == target,
                 qPrintable(step + QStringLiteral(": the click lands on ") + (hit ? hit->objectName() : QStringLiteral("nothing"))));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(aim));
        if (auto *radio = qobject_cast<QAbstractButton *>(hit); radio && radio->isCheckable())
            QVERIFY2(radio->isChecked(), qPrintable(step));
        QVERIFY2(m_fixture->ui->exceptions().isEmpty(), qPrintable(step));
        settle();
        saveShot(window, step);
        for (const QString &name : kept) {
            const QRect now = onScreen(apptest::child<QWidget>(window, name.toLatin1().constData()));
            QVERIFY2(now == start.value(name),
                     qPrintable(QStringLiteral("%1: %2 moved from %3,%4 %5x%6 to %7,%8 %9x%10")
                                    .arg(step, name)
                                    .arg(start.value(name).x()).arg(start.value(name).y())
                                    .arg(start.value(name).width()).arg(start.value(name).height())
                                    .arg(now.x()).arg(now.y()).arg(now.width()).arg(now.height())));
        }
    }
}

QTEST_MAIN(TstMainWindowPlaces)
#include "tst_mainwindow_places.moc"
