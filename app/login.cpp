/*
 * Signs the doctor in through the bridge. It initialises the bridge under the program's name,
 * connects with the credentials, copies the doctor's attributes into the record and admits only
 * user type "T". Every refusal and every exception becomes a message box under the title, and the
 * caller gets false.
 */
#include "app/login.h"

#include "app/application.h"
#include "app/exceptiontext.h"
#include "app/user.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "platform/ui.h"

namespace login {
namespace {

void showMessage(const QString &text)
{
    platform::ui().messageBox({text, QString::fromLatin1(application::Title), platform::mb::OK, nullptr});
}

} // namespace

bool proceed(const QString &sUsername, const QString &sPassword, TUser &user, Tzt_wrap_quenbrik &quenbrik)
{
    try {
        quenbrik.init(QStringLiteral("Quorvel"), QString());
        if (!quenbrik.connetti(sUsername, sPassword)) {
            showMessage(QStringLiteral("ERRORE: Dati Utente o Password non riconosciuti."));
            return false;
        }
        // The doctor code comes from the session's attributes and the rest from the user's. All
        // are read before the type check, so a refused user still leaves them in the record.
        user.SetCodiceMedico(quenbrik.leggi_attributo(QStringLiteral("userid_utente")));
        user.SetTipoUtente(quenbrik.utente_leggi_attributo(QStringLiteral("tipo_zorpa")));
        user.SetCodiceRegionale(quenbrik.utente_leggi_attributo(QStringLiteral("codice_regionale")));
        user.SetCodiceFiscale(quenbrik.utente_leggi_attributo(QStringLiteral("codice_fiscale")));
        user.SetNomeMedico(quenbrik.utente_leggi_attributo(QStringLiteral("nome")));
        user.SetCognomeMedico(quenbrik.utente_leggi_attributo(QStringLiteral("cognome")));
        user.SetUsl(quenbrik.utente_leggi_attributo(QStringLiteral("asl_di_convenzione")));
        if (user.TipoUtente() != QLatin1String("T")) {
            showMessage(QStringLiteral("ERRORE: Procedura riservata ai soli medici titolari."));
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        showMessage(QStringLiteral("sFunz: proceed - Eccezione:") + exceptionText(e));
    }
    return false;
}

} // namespace login
