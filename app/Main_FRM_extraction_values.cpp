// Ages, lot texts and dates as the extraction and the exports of vaccinations present them.
#include "app/Main_FRM.h"

#include "bridge/tools.h"
#include "platform/oledate.h"

#include <QDate>

#include <cmath>

namespace {

// The calendar day of an automation date (the time part is dropped towards zero); an invalid
// QDate when the value lies outside the calendar.
QDate giornoDi(double dData)
{
    if (!std::isfinite(dData) || std::fabs(dData) > 1e7)
        return {};
    return platform::automationDay(dData);
}

QString giornoMeseAnno(int giorno, int mese, int anno)
{
    return QString::asprintf("%2.2d-%2.2d-%4.4d", giorno, mese, anno);
}

} // namespace

qint32 TfrmMain::CalcolaEta(double dDataRiferimento, double dDataNascita)
{
    return giornoDi(dDataRiferimento).year() - giornoDi(dDataNascita).year();
}

QString TfrmMain::DecodeLotto(const QString &sLotto, bool bScadenza)
{
    if (!bScadenza)
        return tools::trim_controls(sLotto.left(14));
    const QString sScadenza = tools::trim_controls(sLotto.mid(14, 6));
    if (sScadenza.isEmpty())
        return QString();
    // A piece that is no number reads as 0, which leaves the expiry empty.
    auto parte = [&sScadenza](int pos) { return tools::string2int(sScadenza.mid(pos, 2), 10); };
    const int anno = parte(0);
    const int mese = parte(2);
    const int giorno = parte(4);
    if (anno == 0 || mese == 0 || giorno == 0)
        return QString();
    return giornoMeseAnno(giorno, mese, anno + 2000);
}

QString TfrmMain::FormattaData(double dData)
{
    const QDate giorno = giornoDi(dData);
    if (!giorno.isValid())
        return QString();
    return giornoMeseAnno(giorno.day(), giorno.month(), giorno.year());
}
