// The main window: the period of the walks, checked before any of them starts.
#include "app/Main_FRM.h"

#include "app/application.h"
#include "platform/datepicker.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

#include <array>
#include <utility>

namespace {

// The two fields of the period, each with the words that name it to the doctor.
std::array<std::pair<platform::DatePicker *, const char *>, 2> campiPeriodo(const Ui::frmMain &f)
{
    // The order of the pairs decides which field is checked and named first, both in
    // PeriodoAccettato and in CampoPeriodoRifiutato.
    return {{{f.edt_Dal, "inizio del periodo (dal)"}, {f.edt_Al, "fine del periodo (al)"}}};
}

} // namespace

// The check stops at the first problem: it tells it, puts the focus on the field concerned and
// returns false, so no walk starts with a faulty period.
bool TfrmMain::PeriodoAccettato()
{
    Ui::frmMain &f = *m_ui;
    // rifiuta always returns false, so each check can end the method with its result.
    const auto rifiuta = [this](const QString &testo, platform::DatePicker *campo) {
        platform::ui().messageBox({testo, QString::fromLatin1(application::Title),
                                   platform::mb::OK | platform::mb::ICONWARNING, this});
        campo->setFocus(Qt::OtherFocusReason);
        return false;
    };
    for (const auto &[campo, quale] : campiPeriodo(f)) {
        // Both fields must take their typed text before the dates are read below; a rejected text
        // is quoted back in the message.
        if (!campo->finishTyping())
            return rifiuta(QStringLiteral("La data di %1 non è valida: \"%2\".\r\n"
                                          "Scrivere giorno, mese e anno, per esempio 31/08/2026.")
                               .arg(QLatin1String(quale), campo->rejectedText()),
                           campo);
    }
    const QDate dal = f.edt_Dal->date();
    const QDate al = f.edt_Al->date();
    // Equal dates pass, so a one-day period such as 01/09/2026 to 01/09/2026 is accepted.
    if (dal > al)
        return rifiuta(QStringLiteral("La data di inizio del periodo (%1) è successiva alla data di fine (%2).\r\n"
                                      "Correggere il periodo.")
                           .arg(dal.toString(QStringLiteral("dd/MM/yyyy")), al.toString(QStringLiteral("dd/MM/yyyy"))),
                       f.edt_Dal);
    return true;
}

// No message here: the words of the first field whose date is not accepted, or an empty string
// when both are.
QString TfrmMain::CampoPeriodoRifiutato() const
{
    for (const auto &[campo, quale] : campiPeriodo(*m_ui))
        if (!campo->isDateAccepted())
            return QLatin1String(quale);
    return QString();
}
