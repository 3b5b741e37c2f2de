// The main window: the spreadsheets of vaccinations and eligible patients, the regional registry
// file and the save dialog that every export asks its file name through.
#include "app/Main_FRM.h"

#include "platform/ui.h"

#include <QHash>

bool TfrmMain::ScegliFile(QWidget *hWnd, const QString &sDefaultExt, const QString &sFilter,
                          const QString &sInitialDir, const QString &sTitle, QString &sFileName)
{
    // All five every time, so that nothing of the previous export carries over.
    SaveDialog.title = sTitle;
    SaveDialog.filter = sFilter;
    SaveDialog.initialDir = sInitialDir;
    SaveDialog.defaultExt = sDefaultExt;
    SaveDialog.fileName = sFileName;
    SaveDialog.owner = hWnd;
    const std::optional<QString> chosen = platform::ui().saveFileName(SaveDialog);
    if (!chosen)
        return false;
    sFileName = *chosen;
    return true;
}

QString TfrmMain::DecodeCategoriaRegione(const QString &sCategoria) const
{
    if (FRegione != QLatin1String("090"))
        return {};
    static const QHash<QString, QString> codici{
        {QStringLiteral("A01"), QStringLiteral("1")},   {QStringLiteral("A02"), QStringLiteral("2")},
        {QStringLiteral("A03"), QStringLiteral("6")},   {QStringLiteral("A04"), QStringLiteral("5")},
        {QStringLiteral("A05"), QStringLiteral("8")},   {QStringLiteral("A06"), QStringLiteral("2")},
        {QStringLiteral("A07"), QStringLiteral("3")},   {QStringLiteral("A08"), QStringLiteral("2.l")},
        {QStringLiteral("A09"), QStringLiteral("7")},   {QStringLiteral("A10"), QStringLiteral("8")},
        {QStringLiteral("A11"), QStringLiteral("4")},   {QStringLiteral("A20"), QStringLiteral("2.a")},
        {QStringLiteral("A21"), QStringLiteral("2.b")}, {QStringLiteral("A22"), QStringLiteral("2.c")},
        {QStringLiteral("A23"), QStringLiteral("2.m")}, {QStringLiteral("A24"), QStringLiteral("2.e")},
        {QStringLiteral("A25"), QStringLiteral("2.f")}, {QStringLiteral("A26"), QStringLiteral("2.g")},
        {QStringLiteral("A27"), QStringLiteral("2.h")}, {QStringLiteral("A28"), QStringLiteral("2.i")},
        {QStringLiteral("A29"), QStringLiteral("2.l")},
    };
    return codici.value(sCategoria);
}
