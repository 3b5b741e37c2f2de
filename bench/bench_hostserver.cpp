// Cost of one host server call as the bridge makes it: the connection probe "get_error" followed
// by a read of the current patient or of a host object's row.
#include "bench/benchsupport.h"
#include "host/demo/hostbuilder.h"
#include "host/server/hostprotocol.h"
#include "host/server/hostserver.h"

#include "platform/automation.h"

#include <QTemporaryDir>
#include <cstdio>

using platform::OleVariant;

namespace {
// Turns benchsupport's nanoseconds per call into microseconds. The callbacks below take an int;
// setRow and select use it to cycle through rows and keys.
template <typename F>
double microsPerCall(int n, F &&f)
{
    return benchsupport::nanosPerCall(n, std::forward<F>(f)) / 1000.0;
}
} // namespace

int main()
{
    QTemporaryDir dir;
    hostdemo::HostBuilder host(dir.path() + QStringLiteral("/host"));
    host.addUser({QStringLiteral("MRRSSGP"), QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("T"),
                  QStringLiteral("Mario"), QStringLiteral("Rossi"), QStringLiteral("RSSMRA60A01G482X"), QStringLiteral("130"),
                  QString(), QString()});
    host.beginBulk();
    for (int i = 0; i < 1500; ++i) {
        hostdemo::Patient p;
        // Ids run from PZ000000 to PZ001499, zero-padded to six digits; the keys built below use
        // the same format, so every select names an existing patient.
        p.id = QStringLiteral("PZ%1").arg(i, 6, 10, QLatin1Char('0'));
        p.cognome = QStringLiteral("Cognome%1").arg(i);
        p.titolare = QStringLiteral("MRRSSGP");
        host.addPatient(p);
        hostdemo::Vaccination v;
        v.patientId = p.id;
        v.codiceZt = QStringLiteral("IADV");
        // i % 28 cycles the dates through 2024-10-01 to 2024-10-28, all inside the
        // dalla_data/alla_data range that carica uses below.
        v.dataEsecuzione = QStringLiteral("2024-10-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        host.addVaccination(v);
    }
    host.endBulk();
    host.writeInstallation();
    // The registry file and the server registration must come before the server object is created
    // by name.
    hostdemo::useRegistryFile(host.registryFile());
    hostserver::registerServer();

    auto s = platform::automation::createOleObject(QStringLiteral("Zeltraco.Server"));
    s->call(QStringLiteral("new"));
    s->call(QStringLiteral("connetti"), QStringLiteral("demo"), QStringLiteral("demo"));
    // The count of loaded patients sets how many skip calls are timed below.
    const int patients = s->call(QStringLiteral("carica"), QStringLiteral("titolare=MRRSSGP"), QStringLiteral("alfabetico")).toInt();
    const QString h = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino")).toString();
    const int rows = s->call(QStringLiteral("call_method_pipe"), h, QStringLiteral("carica"),
                             QStringLiteral("codice=%|titolare=MRRSSGP|dalla_data=2024-08-31|alla_data=2025-01-15|filtro_quorvel_eseguiti"))
                         .toInt();
    const int n = 200000;
    // Stands for an omitted optional argument in the get_error and skip calls.
    const OleVariant omitted = OleVariant::paramNotFound();

    const double probe = microsPerCall(n, [&](int) { s->call(QStringLiteral("get_error"), omitted); });
    const double attribute = microsPerCall(n, [&](int) {
        s->call(QStringLiteral("get_error"), omitted);
        s->call(QStringLiteral("leggi_attributo"), QStringLiteral("persona\\domicilio\\indirizzo\\via_piazza"));
    });
    const double pipeRead = microsPerCall(n, [&](int) {
        s->call(QStringLiteral("get_error"), omitted);
        s->call(QStringLiteral("call_method_pipe"), h, QStringLiteral("leggi_attributo"), QStringLiteral("codice_zt_vaccino"));
    });
    const double setRow = microsPerCall(n, [&](int i) {
        s->call(QStringLiteral("get_error"), omitted);
        // Rows are numbered from 1: with 1500 rows, i = 1499 selects row 1500 and i = 1500 goes
        // back to row 1.
        s->call(QStringLiteral("call_method_pipe"), h, QStringLiteral("setrow"), QString::number(1 + i % rows));
    });
    QStringList keys;
    for (int i = 0; i < 1500; ++i)
        keys << hostserver::toHexKey(QStringLiteral("PZ%1").arg(i, 6, 10, QLatin1Char('0')));
    // Only n / 10 calls, 20,000, each cycling through the 1500 hex keys.
    const double select = microsPerCall(n / 10, [&](int i) {
        s->call(QStringLiteral("get_error"), omitted);
        s->call(QStringLiteral("select_single"), keys.at(i % keys.size()));
    });
    const double skip = microsPerCall(patients, [&](int) {
        s->call(QStringLiteral("get_error"), omitted);
        s->call(QStringLiteral("skip"), omitted);
    });
    // 200 full reloads of the same query that counted the rows above.
    const double load = microsPerCall(200, [&](int) {
        s->call(QStringLiteral("call_method_pipe"), h, QStringLiteral("carica"),
                QStringLiteral("codice=%|titolare=MRRSSGP|dalla_data=2024-08-31|alla_data=2025-01-15|filtro_quorvel_eseguiti"));
    });

    std::printf("host server, %d patients, %d vaccination rows (microseconds per call)\n", patients, rows);
    std::printf("  get_error                           %8.2f\n", probe);
    std::printf("  get_error + leggi_attributo         %8.2f\n", attribute);
    std::printf("  get_error + pipe leggi_attributo    %8.2f\n", pipeRead);
    std::printf("  get_error + pipe setrow             %8.2f\n", setRow);
    std::printf("  get_error + select_single           %8.2f\n", select);
    std::printf("  get_error + skip                    %8.2f\n", skip);
    std::printf("  pipe carica of %4d rows            %8.2f\n", rows, load);
    return 0;
}
