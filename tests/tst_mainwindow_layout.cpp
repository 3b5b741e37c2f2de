// The main window as the doctor sees it after signing in: it opens within the screen's free area,
// nothing overlaps and no caption is cut, at the design size and at the smallest size. The suite
// also runs on a 1366x768 screen at 144 dpi (the screen named by the offscreen platform's
// configuration file). With ZT_SCREENSHOT set, the window at its design
// size is also saved as a picture there, and with ZT_SCREENSHOT_EXTRACTION after an extraction; with
// ZT_SCREENSHOT_REGISTRY naming the registry file of a demo host, the run signs in to that host
// through the log-in dialog as the demo doctor.
#include "app/formLogin.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

// Widgets that the doctor sees as single items: the leaves of the form, plus grids and text fields
// such as the date pickers (whose inner parts, as their calendar button, are theirs).
QList<QWidget *> visibleItems(QWidget *window)
{
    QList<QWidget *> items;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        bool insideItem = false;
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p) || qobject_cast<QAbstractSpinBox *>(p)
                || qobject_cast<QLineEdit *>(p))
                insideItem = true;
        if (insideItem)
            continue;
        const bool container = !w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty()
                               && !qobject_cast<QAbstractScrollArea *>(w) && !qobject_cast<QAbstractSpinBox *>(w)
                               && !qobject_cast<QLineEdit *>(w);
        if (!container)
            items << w;
    }
    return items;
}

QRect onWindow(QWidget *w, QWidget *window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

} // namespace

class TstMainWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensWithinTheScreen();
    void layout_data();
    void layout();

private:
    std::unique_ptr<windowtest::SignedInWindow> m_session;
    windowtest::ScriptedDialogs *m_ui = nullptr; // the session's
    std::unique_ptr<TfrmMain> m_window;          // goes before the session
};

void TstMainWindowLayout::initTestCase()
{
    apptest::registerObjects();
    application::SpeakItalian(); // as the program's entry does
    const QString demoRegistry = qEnvironmentVariable("ZT_SCREENSHOT_REGISTRY");
    if (demoRegistry.isEmpty()) {
        m_session = std::make_unique<windowtest::SignedInWindow>(QDateTime(QDate(2024, 11, 15), QTime(10, 30)));
        m_session->makeHost();
    } else {
        m_session = std::make_unique<windowtest::SignedInWindow>(QDateTime()); // the real clock
        hostdemo::useRegistryFile(demoRegistry);
        QTimer::singleShot(0, this, [] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!qobject_cast<TfrmLogin *>(dialog))
                return;
            dialog->findChild<QLineEdit *>(QStringLiteral("editUtente"))->setText(QStringLiteral("demo"));
            dialog->findChild<QLineEdit *>(QStringLiteral("editPassword"))->setText(QStringLiteral("demo"));
            dialog->findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
        });
    }
    m_ui = &m_session->ui;
    m_window = std::make_unique<TfrmMain>();
    QVERIFY(!application::Terminated());
    QVERIFY((*m_ui)->exceptions().isEmpty());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The window as the start-up leaves it.
    const QString shot = qEnvironmentVariable("ZT_SCREENSHOT");
    if (!shot.isEmpty())
        QVERIFY(m_window->grab().save(shot));
    // And after an extraction of the demo host's vaccinations, with the grid full.
    const QString extracted = qEnvironmentVariable("ZT_SCREENSHOT_EXTRACTION");
    if (!extracted.isEmpty()) {
        m_window->findChild<QPushButton *>(QStringLiteral("btn_Carica"))->click();
        QVERIFY((*m_ui)->exceptions().isEmpty());
        QVERIFY(m_window->findChild<QTableView *>(QStringLiteral("GridQuorvel"))->model()->rowCount() > 0);
        QVERIFY(m_window->grab().save(extracted));
    }
}

void TstMainWindowLayout::cleanupTestCase()
{
    m_window.reset();
    m_session.reset();
}

void TstMainWindowLayout::opensWithinTheScreen()
{
    TfrmMain *window = m_window.get();
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize design(920, 534);
    const QSize room = area.size() - (frame.size() - window->size());
    // Shrunk to the free area, never below the smallest size, never grown.
    QCOMPARE(window->size(), design.boundedTo(room).expandedTo(window->minimumSize()));
    if (window->minimumWidth() <= room.width()) {
        QVERIFY2(area.left() <= frame.left() && frame.right() <= area.right(),
                 qPrintable(QStringLiteral("%1 in %2").arg(frame.left()).arg(area.width())));
    }
    if (window->minimumHeight() <= room.height()) {
        QVERIFY2(area.top() <= frame.top() && frame.bottom() <= area.bottom(),
                 qPrintable(QStringLiteral("%1 in %2").arg(frame.top()).arg(area.height())));
    }
    // The title bar is on the screen in any case.
    QVERIFY(area.contains(frame.topLeft()));
    if (qEnvironmentVariableIsSet("ZT_LAYOUT_DUMP"))
        qInfo() << "screen" << window->screen()->geometry() << "dpr" << window->devicePixelRatio() << "window" << frame;
}

void TstMainWindowLayout::layout_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("cohorts"); // the pneumococcal view shows the cohort group
    QTest::newRow("design size") << QSize(920, 534) << false;
    QTest::newRow("design size, cohorts shown") << QSize(920, 534) << true;
    QTest::newRow("smallest size, cohorts shown") << QSize(850, 350) << true;
}

void TstMainWindowLayout::layout()
{
    QFETCH(QSize, size);
    QFETCH(bool, cohorts);
    TfrmMain *window = m_window.get();
    window->SetTipoVaccino(cohorts ? VAC_PNEUMOCOCCO : VAC_INFLUENZA);
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    QCoreApplication::processEvents();

    const QList<QWidget *> items = visibleItems(window);
    if (qEnvironmentVariableIsSet("ZT_LAYOUT_DUMP"))
        for (QWidget *w : items)
            qInfo() << w->objectName() << onWindow(w, window) << w->minimumSizeHint();
    QVERIFY(items.size() > 20);
    for (QWidget *a : items) {
        const QRect ra = onWindow(a, window);
        QVERIFY2(window->rect().contains(ra), qPrintable(a->objectName()));
        // A caption that does not fit is cut.
        if (qobject_cast<QAbstractButton *>(a) || qobject_cast<QLabel *>(a))
            QVERIFY2(a->width() >= a->minimumSizeHint().width(), qPrintable(a->objectName()));
        for (QWidget *b : items) {
            if (a >= b)
                continue;
            const bool grids = qobject_cast<QTableView *>(a) && qobject_cast<QTableView *>(b);
            if (grids)
                continue; // the two grids share their place by design
            QVERIFY2(!ra.intersects(onWindow(b, window)),
                     qPrintable(a->objectName() + QStringLiteral(" / ") + b->objectName()));
        }
    }
    // The grids take what the window grows by; at the design size they show a good number of rows.
    const int gridHeight = window->findChild<QTableView *>(QStringLiteral("GridPazienti"))->height();
    QVERIFY2(gridHeight >= (size.height() >= 534 ? 220 : 50), qPrintable(QString::number(gridHeight)));
}

QTEST_MAIN(TstMainWindowLayout)
#include "tst_mainwindow_layout.moc"
