#include "platform/ui.h"

#include "platform/sysenv.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace platform {

QStringList qtNameFilters(const QString &windowsFilter)
{
    QStringList filters;
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        const QStringList items = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &item : items) {
            const QString p = item.trimmed();
            if (!p.isEmpty())
                patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        if (patterns.isEmpty())
            continue;
        const QString description = parts.at(i).trimmed();
        const QString list = patterns.join(QLatin1Char(' '));
        filters << (description.isEmpty() ? list : description + QStringLiteral(" (") + list + QLatin1Char(')'));
    }
    return filters;
}

QString resolveDialogFolder(const QString &initialDir)
{
    const QString dir = QString(initialDir).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir(currentDirectory()).absoluteFilePath(dir));
}

QString withDefaultExtension(const QString &fileName, const QString &defaultExt)
{
    QString ext = defaultExt;
    while (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (ext.isEmpty() || fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName.endsWith(QLatin1Char('.')) ? fileName + ext : fileName + QLatin1Char('.') + ext;
}

namespace {

UiService *g_service = nullptr;

bool haveWidgets() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

// A message box that, like the Windows one, closes on Escape or the title-bar button only when it
// has a Cancel or No button (or is a lone OK).
class WindowsMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool cancellable = true;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && !cancellable) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (!cancellable) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

// The save dialog's file list in the desk's language: Qt's file model writes sizes and dates in the
// machine's locale, not the program's, and its Italian translation has no word for a folder.
class ItalianFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == 0)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case 1: // empty for a folder
            if (!files->isDir(source))
                return QLocale().formattedDataSize(files->size(source), 2, QLocale::DataSizeTraditionalFormat);
            break;
        case 2: // a file's type is its MIME comment, already in the program's language
            if (files->isDir(source))
                return files->fileInfo(source).isRoot() ? QStringLiteral("Unità") : QStringLiteral("Cartella");
            break;
        case 3:
            if (const QDateTime modified = files->lastModified(source); modified.isValid())
                return QLocale().toString(modified, QLocale::ShortFormat);
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt sizes the detail columns for English headings and dates: each column is widened to its
// heading, the type column to the type of the files the filters list and the date column to a date
// (a column the user made wider stays so), then the dialog to show every column whole.
void fitFileColumns(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const auto textWidth = [&](const QString &text) { return view->fontMetrics().horizontalAdvance(text) + 2 * textMargin; };
    int typeWidth = textWidth(QStringLiteral("Cartella"));
    const QMimeDatabase types;
    for (const QString &filter : dialog.nameFilters()) {
        const QString patterns = filter.section(QLatin1Char('('), -1).section(QLatin1Char(')'), 0, 0);
        for (const QString &pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (pattern.startsWith(QLatin1String("*.")) && pattern.size() > 2) {
                const QMimeType type = types.mimeTypeForFile(QStringLiteral("x") + pattern.mid(1), QMimeDatabase::MatchExtension);
                if (!type.isDefault())
                    typeWidth = qMax(typeWidth, textWidth(type.comment()));
            }
        }
    }
    const int dateWidth = textWidth(QLocale().toString(QDateTime(QDate(2000, 12, 31), QTime(23, 59)), QLocale::ShortFormat));
    for (int section = 1; section < header->count(); ++section) {
        int wanted = header->sectionSizeHint(section);
        if (section == 2)
            wanted = qMax(wanted, typeWidth);
        else if (section == 3)
            wanted = qMax(wanted, dateWidth);
        if (header->sectionSize(section) < wanted)
            header->resizeSection(section, wanted);
    }
}

// Where the screen is too narrow even so, the name column gives way to the others, down to room for
// a name of some twenty letters: an elided name still shows its start, a cut type or date says little.
void widenToFileColumns(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    if (header->length() <= view->viewport()->width())
        return;
    dialog.resize(QSize(dialog.width() + header->length() - view->viewport()->width(), dialog.height())
                      .boundedTo(dialog.maximumSize()));
    const int missing = header->length() - view->viewport()->width();
    const int least = qMax(header->sectionSizeHint(0), 20 * view->fontMetrics().averageCharWidth());
    if (missing > 0 && header->sectionSize(0) > least)
        header->resizeSection(0, qMax(least, header->sectionSize(0) - missing));
}

struct ButtonSet {
    QList<QMessageBox::StandardButton> buttons; // first is the default
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
};

ButtonSet buttonsFor(int flags)
{
    using B = QMessageBox;
    switch (flags & mb::BUTTONS_MASK) {
    case mb::OKCANCEL: return {{B::Ok, B::Cancel}, B::Cancel};
    case mb::ABORTRETRYIGNORE: return {{B::Abort, B::Retry, B::Ignore}, B::NoButton};
    case mb::YESNOCANCEL: return {{B::Yes, B::No, B::Cancel}, B::Cancel};
    // Esc on a question answers it "No", as a doctor expects of a Yes/No box.
    case mb::YESNO: return {{B::Yes, B::No}, B::No};
    case mb::RETRYCANCEL: return {{B::Retry, B::Cancel}, B::Cancel};
    default: return {{B::Ok}, B::Ok};
    }
}

QMessageBox::Icon iconFor(int flags)
{
    switch (flags & mb::ICON_MASK) {
    case mb::ICONERROR: return QMessageBox::Critical;
    case mb::ICONQUESTION: return QMessageBox::Question;
    case mb::ICONWARNING: return QMessageBox::Warning;
    case mb::ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int buttonCode(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return 0;
    }
}

QtUi &qtUi()
{
    static QtUi instance;
    return instance;
}

} // namespace

int defaultButtonCode(int flags) { return buttonCode(buttonsFor(flags).buttons.first()); }

UiService &ui() { return g_service ? *g_service : qtUi(); }

void setUi(UiService *service) { g_service = service; }

int QtUi::messageBox(const MessageBoxRequest &request)
{
    if (!haveWidgets())
        return 0;
    WindowsMessageBox box(iconFor(request.flags), request.caption, request.text, QMessageBox::NoButton,
                          request.owner);
    const ButtonSet set = buttonsFor(request.flags);
    for (const auto b : set.buttons)
        box.addButton(b);
    box.setDefaultButton(set.buttons.first());
    if (set.escape != QMessageBox::NoButton)
        box.setEscapeButton(set.escape);
    box.cancellable = set.escape != QMessageBox::NoButton;
    if (!box.cancellable)
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    if (request.flags & mb::SYSTEMMODAL) {
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    box.exec();
    return buttonCode(box.standardButton(box.clickedButton()));
}

std::optional<QString> QtUi::saveFileName(const SaveDialogRequest &request)
{
    if (!haveWidgets())
        return std::nullopt;
    QFileDialog dialog(request.owner, request.title, resolveDialogFolder(request.initialDir));
    // Qt's own dialog, whatever the desktop offers, so that it speaks the program's language.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ItalianFileList(&dialog));
    // Resizable within the screen: a window manager must not be handed an unbounded maximum.
    if (const QScreen *screen = request.owner ? request.owner->screen() : QGuiApplication::primaryScreen()) {
        dialog.setMaximumSize(screen->availableGeometry().size());
        dialog.resize(dialog.sizeHint().boundedTo(dialog.maximumSize()));
    }
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = qtNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(request.defaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    fitFileColumns(dialog);
    QTimer::singleShot(0, &dialog, [&dialog]() { widenToFileColumns(dialog); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return withDefaultExtension(dialog.selectedFiles().first(), request.defaultExt);
}

void QtUi::showException(const QString &message)
{
    if (!haveWidgets())
        return;
    // The standard error box ends a sentence with a full stop.
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.exec();
}

void QtUi::setWaitCursor(bool on)
{
    // Like a screen cursor setting, not a stack: repeated calls do not nest.
    static bool active = false;
    if (!haveWidgets() || on == active)
        return;
    active = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QWidget *QtUi::foregroundWindow() { return haveWidgets() ? QApplication::activeWindow() : nullptr; }

void QtUi::setForegroundWindow(QWidget *window)
{
    // Restored around every host call: the window that is still active is left alone (raising it
    // again costs a round trip, and some platforms print a warning for each raise).
    if (!window || window == QApplication::activeWindow())
        return;
    window->raise();
    window->activateWindow();
}

namespace {

// Whether the desktop names an application for the file's type. xdg-open hands the file on and
// reports success even when no application takes it, so the desktop is asked first; where it
// cannot be asked, the open itself decides.
bool desktopHasApplicationFor(const QString &path)
{
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForStarted(2000))
        return true;
    if (!query.waitForFinished(2000) || query.exitStatus() != QProcess::NormalExit) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool QtUi::openWithDefaultApplication(const QString &path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    if (!desktopHasApplicationFor(file))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

} // namespace platform
