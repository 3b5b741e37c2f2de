/*
 * Tests the platform UI layer: the helpers that turn a pipe-separated filter into Qt name filters,
 * resolve a dialog's start folder and add a default extension; the scripted UI that records calls
 * and replays queued answers; the switch between it and the real QtUi; and QtUi itself with real
 * message boxes, save dialogs, cursors, window activation and file opening. Tests that open a
 * modal dialog arm onNextModal before the blocking call, so a polling timer inspects and answers
 * the dialog from inside its event loop. Callbacks store what they see in locals captured by
 * reference, and the checks run only after the blocking call returns, because a QCOMPARE inside a
 * lambda would only return from the lambda.
 */
#include "app/application.h"
#include "platform/sysenv.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <functional>

using namespace platform;

namespace {

// Acts on the next visible modal dialog of type T. The action must not fail mid-way: it only records
// and clicks. A dialog still open afterwards, or one of another kind that shows up instead, is closed
// after a few seconds so that a fault fails the test rather than hanging it.
template <typename T>
QPointer<QTimer> onNextModal(std::function<void(T *)> act)
{
    // Parented to qApp so the timer lives on after this function returns; the caller keeps only a
    // QPointer to it.
    auto *timer = new QTimer(qApp);
    // Shared storage for the try count, because the lambda below is not mutable and its captures
    // are const copies.
    auto tries = std::make_shared<int>(0);
    // The timer is the context object, so the connection goes away when the timer is deleted.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, act]() {
        QWidget *w = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<T *>(w);
        // Only a dialog of the wanted type that is already shown is handed to the action.
        if (dialog && dialog->isVisible()) {
            // Stopped before the action runs, because the action may spin a nested event loop
            // (clicks, qWaitFor, another modal); a still-running timer would then enter this slot
            // again and act twice.
            timer->stop();
            timer->deleteLater();
            act(dialog);
            // If the action left the dialog open, done(0) ends its exec so the blocking call under
            // test can return.
            if (dialog->isVisible())
                static_cast<QDialog *>(dialog)->done(0);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(0);
        }
    });
    timer->start(10);
    // The QPointer becomes null once deleteLater has run, so a caller can delete a watcher that
    // never fired without touching freed memory.
    return timer;
}

// Snapshot of a message box taken inside the callback, because the box is gone once the call under
// test returns. openAfterEscape and openAfterClose record whether Escape, and then close(), left
// the box on screen.
struct SeenBox {
    QString title, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
    bool onTop = false;
    QWidget *parent = nullptr;
    bool openAfterEscape = false;
    bool openAfterClose = false;
};

void recordBox(QMessageBox *box, SeenBox &seen)
{
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.buttons = box->standardButtons();
    // Maps the default push button back to its standard-button value, so it can be compared with
    // the expected first button.
    seen.defaultButton = box->standardButton(box->defaultButton());
    seen.icon = box->icon();
    seen.modality = box->windowModality();
    // Being on top is read from the window flags.
    seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    seen.parent = box->parentWidget();
}

// Registered as the handler for the file scheme, so the URL QDesktopServices would open is
// collected here. The slot name must match the string given to setUrlHandler.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the test of the same
// name.
class TstUi : public QObject {
    Q_OBJECT
private slots:
    void nameFilters_data();
    void nameFilters();
    void dialogFolder_data();
    void dialogFolder();
    void defaultExtension_data();
    void defaultExtension();

    void scriptedRecordsEveryCallInOrder();
    void scriptedDefaultAnswers_data();
    void scriptedDefaultAnswers();
    void scriptedSaveAnswers();
    void serviceSwitch();

    void qtMessageBox_data();
    void qtMessageBox();
    void qtSaveDialog_data();
    void qtSaveDialog();
    void qtSaveDialogCancel();
    void qtSaveDialogSpeaksItalian_data();
    void qtSaveDialogSpeaksItalian();
    void qtShowException();
    void qtWaitCursorDoesNotNest();
    void qtForegroundWindow();
    void qtOpenPassesFileUrl_data();
    void qtOpenPassesFileUrl();
};

void TstUi::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Filters are description|pattern pairs. With "Immagini|*.png;*.jpg" the semicolon becomes a
    // space, giving "Immagini (*.png *.jpg)". The pattern *.* becomes *, an empty description
    // leaves the bare pattern, a description without a pattern is dropped, and an empty filter
    // gives no filters.
    QTest::newRow("one") << "File Excel|*.xls" << QStringList{"File Excel (*.xls)"};
    QTest::newRow("all files") << "File XML|*.xml|Tutti i file|*.*"
                               << QStringList{"File XML (*.xml)", "Tutti i file (*)"};
    QTest::newRow("several patterns") << "Immagini|*.png;*.jpg" << QStringList{"Immagini (*.png *.jpg)"};
    QTest::newRow("no description") << "|*.csv" << QStringList{"*.csv"};
    QTest::newRow("dangling description") << "Testo|*.txt|Altro" << QStringList{"Testo (*.txt)"};
    QTest::newRow("empty") << "" << QStringList();
}

void TstUi::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(qtNameFilters(filter), expected);
}

void TstUi::dialogFolder_data()
{
    // Expected folders are built from the working directory at data time. Backslashes count as
    // separators, trailing separators are dropped, and "..\x" is cleaned to a sibling of the
    // current folder.
    const QString cur = QDir::currentPath();
    QTest::addColumn<QString>("initialDir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dot backslash") << ".\\" << cur;
    QTest::newRow("dot slash") << "./" << cur;
    QTest::newRow("empty") << "" << cur;
    QTest::newRow("relative with backslashes") << "out\\pdf\\" << cur + "/out/pdf";
    QTest::newRow("parent") << "..\\x" << QDir::cleanPath(cur + "/../x");
    QTest::newRow("absolute") << "/srv/data/" << "/srv/data";
}

void TstUi::dialogFolder()
{
    QFETCH(QString, initialDir);
    QFETCH(QString, expected);
    QCOMPARE(resolveDialogFolder(initialDir), expected);
}

void TstUi::defaultExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");
    // The extension is added only when the last path part has no suffix. "/t/v1.2/report" gets
    // .xml because its dot lies in the folder, "report." becomes "report.xls" rather than gaining
    // a second dot, a leading dot in ext is not doubled, and an empty ext leaves the name as is.
    QTest::newRow("added") << "/t/report" << "xls" << "/t/report.xls";
    QTest::newRow("has it") << "/t/report.xls" << "xls" << "/t/report.xls";
    QTest::newRow("has another") << "/t/report.csv" << "xls" << "/t/report.csv";
    QTest::newRow("dot in folder only") << "/t/v1.2/report" << "xml" << "/t/v1.2/report.xml";
    QTest::newRow("trailing dot") << "/t/report." << "xls" << "/t/report.xls";
    QTest::newRow("ext given with dot") << "/t/report" << ".pdf" << "/t/report.pdf";
    QTest::newRow("no default") << "/t/report" << "" << "/t/report";
}

void TstUi::defaultExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    QCOMPARE(withDefaultExtension(name, ext), expected);
}

void TstUi::scriptedRecordsEveryCallInOrder()
{
    // The scoped object puts the scripted UI behind ui() for this block. Turning on
    // recordForegroundSwitches makes setForegroundWindow show up in calls.
    ScopedScriptedUi scripted;
    scripted->recordForegroundSwitches = true;
    QWidget window;
    ui().setWaitCursor(true);
    // With no answer queued, an OK box answers IDOK.
    QCOMPARE(ui().messageBox({QStringLiteral("Salvato in: x"), QStringLiteral("Export vaccinazioni"), mb::OK}), IDOK);
    ui().showException(QStringLiteral("boom"));
    ui().setForegroundWindow(&window);
    QCOMPARE(ui().foregroundWindow(), &window);
    // openResult set to false makes the next open report failure.
    scripted->openResult = false;
    QVERIFY(!ui().openWithDefaultApplication(QStringLiteral("/t/a b.pdf")));
    ui().setWaitCursor(false);

    using K = ScriptedUi::Call::Kind;
    QList<K> kinds;
    for (const auto &c : scripted->calls)
        kinds << c.kind;
    // Calls are listed in the order they were made: index 0 is the cursor turned on, index 3 the
    // window switch and index 4 the open with its path.
    QCOMPARE(kinds, (QList<K>{K::WaitCursor, K::MessageBox, K::Exception, K::SetForeground, K::Open, K::WaitCursor}));
    QCOMPARE(scripted->calls.at(0).on, true);
    QCOMPARE(scripted->calls.at(3).window, &window);
    QCOMPARE(scripted->calls.at(4).text, QStringLiteral("/t/a b.pdf"));
    // The last call turned the cursor off, so the tracked state follows the most recent call.
    QVERIFY(!scripted->waitCursorOn);
    QCOMPARE(scripted->messageBoxes().size(), 1);
    QCOMPARE(scripted->messageBoxes().first().caption, QStringLiteral("Export vaccinazioni"));
    QCOMPARE(scripted->exceptions(), QStringList{QStringLiteral("boom")});
    // clear() empties the call log. It is checked before switch recording is turned off below.
    scripted->clear();
    QVERIFY(scripted->calls.isEmpty());

    // Unasked, the switches made around every host call are not recorded, only followed.
    scripted->recordForegroundSwitches = false;
    QWidget other;
    ui().setForegroundWindow(&other);
    QCOMPARE(ui().foregroundWindow(), &other);
    // The active window still follows the switch, but nothing is logged.
    QVERIFY(scripted->calls.isEmpty());
}

void TstUi::scriptedDefaultAnswers_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK") << mb::OK << IDOK;
    QTest::newRow("OKCANCEL") << (mb::OKCANCEL | mb::ICONQUESTION) << IDOK;
    QTest::newRow("YESNO system-modal") << (mb::YESNO | mb::SYSTEMMODAL) << IDYES;
    QTest::newRow("YESNOCANCEL") << mb::YESNOCANCEL << IDYES;
    QTest::newRow("ABORTRETRYIGNORE") << mb::ABORTRETRYIGNORE << IDABORT;
    QTest::newRow("RETRYCANCEL") << mb::RETRYCANCEL << IDRETRY;
}

void TstUi::scriptedDefaultAnswers()
{
    QFETCH(int, flags);
    QFETCH(int, expected);
    ScriptedUi scripted;
    // Queued answers are used first, in order. Once they run out, the box answers with the first
    // button of its set: YESNO gives IDYES, ABORTRETRYIGNORE gives IDABORT, RETRYCANCEL gives
    // IDRETRY. Icon and SYSTEMMODAL bits do not change that.
    scripted.messageBoxAnswers = {IDNO, IDCANCEL};
    QCOMPARE(scripted.messageBox({QString(), QString(), flags}), IDNO);
    QCOMPARE(scripted.messageBox({QString(), QString(), flags}), IDCANCEL);
    QCOMPARE(scripted.messageBox({QString(), QString(), flags}), expected);
    // The third call, answered by default, is still recorded with the flags it was given.
    QCOMPARE(scripted.messageBoxes().at(2).flags, flags);
}

void TstUi::scriptedSaveAnswers()
{
    ScriptedUi scripted;
    // Replies are queued in order. "/t/out" comes back as "/t/out.xls" through defaultExt, the
    // nullopt stands for a cancel, and "/t/kept.csv" keeps its own suffix.
    scripted.saveAnswers = {QStringLiteral("/t/out"), std::nullopt, QStringLiteral("/t/kept.csv")};
    SaveDialogRequest request;
    request.title = QStringLiteral("Salva");
    request.defaultExt = QStringLiteral("xls");
    QCOMPARE(scripted.saveFileName(request), QStringLiteral("/t/out.xls"));
    QCOMPARE(scripted.saveFileName(request), std::nullopt);
    QCOMPARE(scripted.saveFileName(request), QStringLiteral("/t/kept.csv"));
    QCOMPARE(scripted.saveFileName(request), std::nullopt); // nothing queued: cancel
    // The fourth call, made on an empty queue, is logged like the others.
    QCOMPARE(scripted.calls.size(), 4);
    QCOMPARE(scripted.calls.first().save.title, QStringLiteral("Salva"));
}

void TstUi::serviceSwitch()
{
    // Outside any scope, ui() is the real QtUi. The check after the block shows it is restored
    // when the scoped object is destroyed.
    QVERIFY(dynamic_cast<QtUi *>(&ui()));
    {
        ScopedScriptedUi scripted;
        QCOMPARE(&ui(), &*scripted);
    }
    QVERIFY(dynamic_cast<QtUi *>(&ui()));
}

void TstUi::qtMessageBox_data()
{
    using B = QMessageBox;
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("withOwner");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("icon");
    // escapeCode 0 means the test then closes the box and clicks thenClick, expecting thenCode.
    // For example, ABORTRETRYIGNORE has no button that Escape maps to, so it stays open, Ignore is
    // clicked and IDIGNORE comes back.
    QTest::addColumn<int>("escapeCode");    // 0: Escape and the close button do nothing
    QTest::addColumn<int>("thenClick");     // clicked when Escape did nothing
    QTest::addColumn<int>("thenCode");
    QTest::newRow("OK") << mb::OK << false << int(B::Ok) << int(B::NoIcon) << IDOK << 0 << 0;
    QTest::newRow("OK system-modal, as the tools box")
        << (mb::OK | mb::SYSTEMMODAL) << false << int(B::Ok) << int(B::NoIcon) << IDOK << 0 << 0;
    QTest::newRow("OKCANCEL information, owned")
        << (mb::OKCANCEL | mb::ICONINFORMATION) << true << int(B::Ok | B::Cancel) << int(B::Information) << IDCANCEL
        << 0 << 0;
    QTest::newRow("ABORTRETRYIGNORE warning") << (mb::ABORTRETRYIGNORE | mb::ICONWARNING) << false
                                              << int(B::Abort | B::Retry | B::Ignore) << int(B::Warning) << 0
                                              << int(B::Ignore) << IDIGNORE;
    QTest::newRow("YESNOCANCEL question") << (mb::YESNOCANCEL | mb::ICONQUESTION) << false
                                         << int(B::Yes | B::No | B::Cancel) << int(B::Question) << IDCANCEL << 0
                                         << 0;
    // Esc answers a question "No".
    QTest::newRow("YESNO error system-modal") << (mb::YESNO | mb::ICONERROR | mb::SYSTEMMODAL) << false
                                              << int(B::Yes | B::No) << int(B::Critical) << IDNO << 0 << 0;
    QTest::newRow("YESNO, owned, as \"Salvo anche formato excel?\"")
        << mb::YESNO << true << int(B::Yes | B::No) << int(B::NoIcon) << IDNO << 0 << 0;
    QTest::newRow("RETRYCANCEL") << mb::RETRYCANCEL << false << int(B::Retry | B::Cancel) << int(B::NoIcon)
                                 << IDCANCEL << 0 << 0;
}

void TstUi::qtMessageBox()
{
    QFETCH(int, flags);
    QFETCH(bool, withOwner);
    QFETCH(int, buttons);
    QFETCH(int, icon);
    QFETCH(int, escapeCode);
    QFETCH(int, thenClick);
    QFETCH(int, thenCode);

    // The owner is shown only for rows that pass it; it is then expected as the box's parent.
    QWidget owner;
    if (withOwner)
        owner.show();
    SeenBox seen;
    // Armed before the blocking messageBox call, which returns only when the box closes.
    onNextModal<QMessageBox>([&](QMessageBox *box) {
        recordBox(box, seen);
        // The test sends Escape first. If that closes the box, the answer is the escape code.
        QTest::keyClick(box, Qt::Key_Escape);
        seen.openAfterEscape = box->isVisible();
        if (seen.openAfterEscape) {
            box->close();
            seen.openAfterClose = box->isVisible();
            // For rows where thenClick is 0, no button is found, and onNextModal then ends the box
            // with done(0).
            if (auto *b = box->button(QMessageBox::StandardButton(thenClick)))
                b->click();
        }
    });
    QtUi qt;
    const int code = qt.messageBox({QStringLiteral("Il testo"), QStringLiteral("La didascalia"), flags,
                                    withOwner ? &owner : nullptr});

    QCOMPARE(seen.title, QStringLiteral("La didascalia"));
    QCOMPARE(seen.text, QStringLiteral("Il testo"));
    QCOMPARE(int(seen.buttons), buttons);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.parent, withOwner ? &owner : nullptr);
    // SYSTEMMODAL maps to a stay-on-top box that is application modal. Without it, modality is not
    // checked.
    QCOMPARE(seen.onTop, bool(flags & mb::SYSTEMMODAL));
    if (flags & mb::SYSTEMMODAL)
        QCOMPARE(seen.modality, Qt::ApplicationModal);
    // The first button is the default one, as on Windows.
    const QMessageBox::StandardButton first = (flags & mb::BUTTONS_MASK) == mb::OK ? QMessageBox::Ok
        : (flags & mb::BUTTONS_MASK) == mb::ABORTRETRYIGNORE                    ? QMessageBox::Abort
        : (flags & mb::BUTTONS_MASK) == mb::RETRYCANCEL                         ? QMessageBox::Retry
        : (flags & mb::BUTTONS_MASK) == mb::OKCANCEL                            ? QMessageBox::Ok
                                                                                : QMessageBox::Yes;
    QCOMPARE(seen.defaultButton, first);
    // A non-zero escape code means Escape alone must have closed the box. Otherwise both Escape
    // and close() must have left it open.
    if (escapeCode) {
        QVERIFY(!seen.openAfterEscape);
        QCOMPARE(code, escapeCode);
    } else {
        QVERIFY(seen.openAfterEscape);
        QVERIFY(seen.openAfterClose);
        QCOMPARE(code, thenCode);
    }
}

void TstUi::qtSaveDialog_data()
{
    QTest::addColumn<bool>("overwritePrompt");
    QTest::newRow("overwrite prompt") << true;
    QTest::newRow("no overwrite prompt") << false;
}

void TstUi::qtSaveDialog()
{
    QFETCH(bool, overwritePrompt);
    QTemporaryDir dir;
    // An existing typed.xls in the start folder means the typed name plus the default suffix hits
    // a real file, which is what raises the overwrite question.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
    const QString folder = dir.path() + QStringLiteral("/out");
    QFile existing(folder + QStringLiteral("/typed.xls"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    // The working directory moves to the temp folder so the relative ".\out\" resolves inside it;
    // the previous one is restored after the call.
    const QString previous = currentDirectory();
    QVERIFY(setCurrentDirectory(dir.path()));
    SaveDialogRequest request;
    request.title = QStringLiteral("Salva il file");
    request.filter = QStringLiteral("File Excel|*.xls|Tutti i file|*.*");
    request.initialDir = QStringLiteral(".\\out\\");
    request.defaultExt = QStringLiteral("xls");
    request.fileName = QStringLiteral("vaccinazioni.xls");
    request.overwritePrompt = overwritePrompt;

    QString title, suffix, directory, proposed;
    QStringList filters;
    bool noConfirm = false;
    bool prompted = false;
    bool withinScreen = false;
    QPointer<QTimer> promptWatch;
    onNextModal<QFileDialog>([&](QFileDialog *d) {
        title = d->windowTitle();
        const QSize area = d->screen()->availableGeometry().size();
        // boundedTo leaves a size unchanged only when it already fits, so both the maximum size
        // and the current size must fit the screen's available area.
        withinScreen = d->maximumSize().boundedTo(area) == d->maximumSize() && d->size().boundedTo(area) == d->size();
        filters = d->nameFilters();
        suffix = d->defaultSuffix();
        directory = d->directory().absolutePath();
        proposed = d->selectedFiles().value(0);
        noConfirm = d->testOption(QFileDialog::DontConfirmOverwrite);
        // Armed inside the first callback, so it catches the overwrite question that accept()
        // raises and answers Yes. When no question comes, it is deleted after the call returns.
        promptWatch = onNextModal<QMessageBox>([&](QMessageBox *box) {
            prompted = true;
            box->button(QMessageBox::Yes)->click();
        });
        // The user types a name without extension.
        if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(QStringLiteral("typed"));
        // accept() submits the typed name. The dialog adds the default suffix and, with overwrite
        // prompting on, asks before returning.
        static_cast<QDialog *>(d)->accept();
    });
    const auto chosen = QtUi().saveFileName(request);
    delete promptWatch.data();
    setCurrentDirectory(previous);

    QCOMPARE(title, request.title);
    // Resizable, but never beyond the screen's free area: no unbounded maximum for the window manager.
    QVERIFY(withinScreen);
    QCOMPARE(filters, (QStringList{"File Excel (*.xls)", "Tutti i file (*)"}));
    QCOMPARE(suffix, QStringLiteral("xls"));
    // Compared as canonical paths, so a temp folder reached through a symlink still matches.
    QCOMPARE(directory, QDir(folder).canonicalPath());
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("vaccinazioni.xls"));
    QCOMPARE(noConfirm, !overwritePrompt);
    QCOMPARE(prompted, overwritePrompt);
    QVERIFY(chosen);
    // "typed" with the default suffix xls resolves to the file created above.
    QCOMPARE(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
}

void TstUi::qtSaveDialogCancel()
{
    onNextModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
    // A rejected dialog yields nullopt, even for a request with no fields set.
    QCOMPARE(QtUi().saveFileName(SaveDialogRequest{}), std::nullopt);
}

void TstUi::qtSaveDialogSpeaksItalian_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("workbook") << QStringLiteral("File excel|*.xls") << QStringLiteral("vaccinazioni.xls");
    // tst_ui_long_type_names' MIME data names this type at such length that the name column has to
    // give way.
    QTest::newRow("registry file") << QStringLiteral("File csv|*.csv") << QStringLiteral("registro.csv");
}

void TstUi::qtSaveDialogSpeaksItalian()
{
    QFETCH(QString, filter);
    QFETCH(QString, fileName);
    // The machine speaks C (this suite runs under the C locale); the program speaks Italian.
    application::SpeakItalian();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cartella")));
    QFile file(dir.filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 1536 bytes is 1536/1024 = 1.5 kB, which the Italian locale shows as "1,50 kB".
    QCOMPARE(file.write(QByteArray(1536, 'x')), qint64(1536));
    QVERIFY(file.flush()); // a later write would stamp the file anew
    QVERIFY(file.setFileTime(QDateTime(QDate(2025, 11, 3), QTime(14, 5)), QFileDevice::FileModificationTime));
    file.close();

    QStringList headings;
    QList<int> sections, needed;
    bool listed = false, wholeInView = false;
    QHash<QString, QStringList> rows; // name: size, type, date
    int typeWidth = 0, dateWidth = 0;
    onNextModal<QFileDialog>([&](QFileDialog *d) {
        // Found by object name. If it is missing, the callback returns, onNextModal closes the
        // dialog, and listed stays false, so the test fails.
        auto *view = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!view)
            return;
        QHeaderView *header = view->header();
        const QAbstractItemModel *model = view->model();
        // The folder is read in the background.
        listed = QTest::qWaitFor([&]() { return model->rowCount(view->rootIndex()) == 2; });
        // The dialog widens itself once it is shown.
        wholeInView = QTest::qWaitFor([&]() { return header->length() <= view->viewport()->width(); });
        // A heading needs its text width plus the header margin on each side.
        const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < header->count(); ++c) {
            headings << model->headerData(c, Qt::Horizontal).toString();
            sections << header->sectionSize(c);
            needed << header->fontMetrics().horizontalAdvance(headings.last()) + 2 * headerMargin;
        }
        // Each row is stored under its name (column 0), holding the remaining columns in order:
        // size, type, date.
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            QStringList row;
            for (int c = 1; c < model->columnCount(view->rootIndex()); ++c)
                row << model->index(r, c, view->rootIndex()).data().toString();
            rows.insert(model->index(r, 0, view->rootIndex()).data().toString(), row);
        }
        // Cell text is padded by the focus-frame margin plus one pixel on each side, so the
        // measured width adds twice that.
        const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QStringList shown = rows.value(fileName);
        typeWidth = view->fontMetrics().horizontalAdvance(shown.value(1)) + 2 * textMargin;
        dateWidth = view->fontMetrics().horizontalAdvance(shown.value(2)) + 2 * textMargin;
        // Rejecting closes the dialog with no file, which is why the call below must return
        // nullopt.
        d->reject();
    });
    SaveDialogRequest request;
    request.title = QStringLiteral("Report");
    request.filter = filter;
    request.initialDir = dir.path();
    QCOMPARE(QtUi().saveFileName(request), std::nullopt);

    QVERIFY(listed);
    QCOMPARE(headings, (QStringList{"Nome", "Dimensione", "Tipo", "Data di modifica"}));
    for (int c = 0; c < headings.size(); ++c)
        QVERIFY2(needed.at(c) <= sections.at(c),
                 qPrintable(QStringLiteral("%1: %2 pixels wide, its heading needs %3").arg(headings.at(c)).arg(sections.at(c)).arg(needed.at(c))));
    QVERIFY(wholeInView);
    // The subfolder's type column reads "Cartella".
    QCOMPARE(rows.value(QStringLiteral("cartella")).value(1), QStringLiteral("Cartella"));
    QCOMPARE(rows.value(fileName).value(0), QStringLiteral("1,50 kB"));
    // The fixed modification time is shown as day/month/two-digit year with hours and minutes.
    QCOMPARE(rows.value(fileName).value(2), QStringLiteral("03/11/25 14:05"));
    QVERIFY(!rows.value(fileName).value(1).isEmpty());
    // The type of the files the filter lists and the date are shown whole.
    QVERIFY2(typeWidth <= sections.value(2), qPrintable(QString::number(typeWidth)));
    QVERIFY2(dateWidth <= sections.value(3), qPrintable(QString::number(dateWidth)));
}

void TstUi::qtShowException()
{
    // The display name becomes the title of the error box.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vaccinazioni"));
    const QStringList messages{QStringLiteral("Accesso negato"), QStringLiteral("Fatto!")};
    // Text without end punctuation gets a period, so "Accesso negato" is shown as "Accesso
    // negato."; "Fatto!" is shown unchanged.
    const QStringList shown{QStringLiteral("Accesso negato."), QStringLiteral("Fatto!")};
    for (int i = 0; i < messages.size(); ++i) {
        SeenBox seen;
        onNextModal<QMessageBox>([&](QMessageBox *box) {
            recordBox(box, seen);
            box->button(QMessageBox::Ok)->click();
        });
        QtUi().showException(messages.at(i));
        QCOMPARE(seen.title, QStringLiteral("Vaccinazioni"));
        QCOMPARE(seen.text, shown.at(i));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

void TstUi::qtWaitCursorDoesNotNest()
{
    QtUi qt;
    qt.setWaitCursor(true);
    // Two calls with true leave one override. One call with false then clears it, and a further
    // false does not remove any override it did not set.
    qt.setWaitCursor(true);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    qt.setWaitCursor(false);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    qt.setWaitCursor(false);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TstUi::qtForegroundWindow()
{
    QWidget a, b;
    a.show();
    b.show();
    QtUi qt;
    qt.setForegroundWindow(&a);
    QTRY_COMPARE(qt.foregroundWindow(), &a);
    qt.setForegroundWindow(&b);
    QTRY_COMPARE(qt.foregroundWindow(), &b);
    // With nullptr, the window that is active stays active.
    qt.setForegroundWindow(nullptr); // nothing to restore: no change
    QCOMPARE(qt.foregroundWindow(), &b);

    // Restoring the window that is still active, as around every host call, does nothing at all:
    // the screenless platform would print a warning for each raise.
    QStringList printed;
    // A static pointer is used because the handler must be a capture-less lambda to convert to a
    // QtMessageHandler function pointer.
    static QStringList *sink = nullptr;
    sink = &printed;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { *sink << text; });
    for (int i = 0; i < 100; ++i)
        qt.setForegroundWindow(&b);
    // The previous handler is restored before any check, so a failed comparison cannot leave
    // messages captured.
    qInstallMessageHandler(previous);
    QCOMPARE(printed, QStringList());
    QCOMPARE(qt.foregroundWindow(), &b);
}

void TstUi::qtOpenPassesFileUrl_data()
{
    // An empty answer means the desktop names no application, so opening fails. A null answer
    // installs no xdg-mime at all, so the desktop cannot be asked and the file is opened anyway.
    QTest::addColumn<QString>("answer"); // what the desktop names for a PDF; null: it cannot be asked
    QTest::addColumn<bool>("opened");
    QTest::newRow("an application") << QStringLiteral("viewer.desktop") << true;
    QTest::newRow("no application") << QStringLiteral("") << false;
    QTest::newRow("desktop cannot be asked") << QString() << true;
}

void TstUi::qtOpenPassesFileUrl()
{
    QFETCH(QString, answer);
    QFETCH(bool, opened);
    // The desktop's answer comes from a stand-in "xdg-mime" on a PATH of its own.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    if (!answer.isNull()) {
        QFile tool(bin.filePath(QStringLiteral("xdg-mime")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        // The script prints the answer only for the exact query "query default application/pdf"
        // and prints nothing otherwise.
        tool.write("#!/bin/sh\n[ \"$1 $2 $3\" = \"query default application/pdf\" ] && echo \"" + answer.toUtf8() + "\"\n");
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    // PATH holds only the temp folder, so the xdg-mime found is the script written above, or none.
    qputenv("PATH", QFile::encodeName(bin.path()));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QString name = QStringLiteral("a b;$(x)&c.pdf"); // nothing here may reach a shell
    const bool result = QtUi().openWithDefaultApplication(name);
    // Handler and PATH are put back before the checks, so a failing comparison leaves neither
    // changed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qputenv("PATH", path);
    QCOMPARE(result, opened);
    QCOMPARE(catcher.urls.size(), opened ? 1 : 0);
    if (opened) {
        QVERIFY(catcher.urls.first().isLocalFile());
        // The name, shell characters included, arrives unchanged as a local file URL made absolute
        // against the working directory.
        QCOMPARE(catcher.urls.first().toLocalFile(), QDir::current().absoluteFilePath(name));
    }
}

// Runs every test slot with a QApplication, which the widget tests here need.
QTEST_MAIN(TstUi)
#include "tst_ui.moc"
