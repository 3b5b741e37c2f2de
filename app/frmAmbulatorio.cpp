#include "app/frmAmbulatorio.h"

#include "ui_frmAmbulatorio.h"

#include "app/sqltext.h"
#include "bridge/tools.h"
#include "bridge/zt_wrap_quenbrik.h"

#include <QEvent>

namespace {
const QString kCaller = QStringLiteral("zt_gate");
const QString kSoggetto = QStringLiteral("macchina");
const QString kOpzione = QStringLiteral("codice_comune_ambulatorio");
} // namespace

TfrmDatiAmbulatorio::TfrmDatiAmbulatorio(QWidget *owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::frmDatiAmbulatorio>())
{
    m_ui->setupUi(this);
    // The layout fixes the size to the content, at any font and scale, before the window exists:
    // a window manager must never see the unbounded maximum of an unlaid-out form.
    adjustSize();
}

TfrmDatiAmbulatorio::~TfrmDatiAmbulatorio() = default;

bool TfrmDatiAmbulatorio::event(QEvent *event)
{
    // Filled once as it opens: coming back to it from another window (a message box of ours,
    // another application) must not replace what the user has looked up meanwhile.
    if (event->type() == QEvent::Show && !event->spontaneous())
        FormActivate();
    return QDialog::event(event);
}

void TfrmDatiAmbulatorio::FormActivate()
{
    if (!FQuenbrik)
        return;
    const QString codice = FQuenbrik->get_opzione(kSoggetto, kOpzione);
    if (tools::is_blank(codice))
        return;
    m_ui->edt_comune_istat->setText(codice);
    // A stored code that cannot sit safely in the query names no municipality.
    const std::optional<QString> code1 = sqltext::literalBody(codice);
    m_ui->edt_Comune->setText(
        code1 ? FQuenbrik->sql_into(kCaller, QStringLiteral("SELECT dbvdescr FROM comu_diz WHERE tipo = '10' and code1 = '")
                                                 + *code1 + QStringLiteral("'"))
              : QString());
}

void TfrmDatiAmbulatorio::edt_ComuneChange()
{
    if (!FQuenbrik)
        return;
    const std::optional<QString> nome = sqltext::literalBody(m_ui->edt_rampa->text());
    const std::optional<QString> regione = sqltext::literalBody(FRegione);
    QString count = QStringLiteral("0");
    QString clause;
    // Without a safe literal no query is sent: such a text matches no municipality.
    if (nome && regione) {
        const QString exact = QStringLiteral(" FROM comu_diz WHERE tipo = '10' and code4 = '") + *regione
                              + QStringLiteral("' and dbvdescr ilike '") + *nome + QStringLiteral("'");
        count = FQuenbrik->sql_into(kCaller, QStringLiteral("SELECT count(*)") + exact);
        clause = exact;
        // An exact match wins over the names it begins: it counts as one however many rows it has.
        if (count != QLatin1String("0")) {
            count = QStringLiteral("1");
        } else {
            clause = exact.chopped(1) + QStringLiteral("%'");
            count = FQuenbrik->sql_into(kCaller, QStringLiteral("SELECT count(*)") + clause);
        }
    }
    if (count == QLatin1String("1")) {
        m_ui->edt_Comune->setText(FQuenbrik->sql_into(kCaller, QStringLiteral("SELECT dbvdescr") + clause));
        m_ui->edt_comune_istat->setText(FQuenbrik->sql_into(kCaller, QStringLiteral("SELECT code1") + clause));
        m_ui->edt_eco->clear();
    } else {
        m_ui->edt_Comune->clear();
        m_ui->edt_comune_istat->clear();
        m_ui->edt_eco->setText(QStringLiteral("Trovati ") + count + QStringLiteral(" comuni!"));
    }
}

bool TfrmDatiAmbulatorio::IsComuneValorizzato()
{
    if (tools::is_blank(m_ui->edt_comune_istat->text())) {
        tools::message_box(QStringLiteral("Deve essere valorizzato il comune dell'ambulatorio!"), QStringLiteral("ERRORE"), 0);
        m_ui->edt_rampa->setFocus();
        return false;
    }
    return true;
}

void TfrmDatiAmbulatorio::Button1Click()
{
    FISTATAmbulatorio = m_ui->edt_comune_istat->text();
    FComuneAmbulatorio = m_ui->edt_Comune->text();
    if (!IsComuneValorizzato())
        return;
    if (FQuenbrik)
        FQuenbrik->set_opzione(kSoggetto, kOpzione, FISTATAmbulatorio);
    accept();
}

void TfrmDatiAmbulatorio::Button2Click()
{
    reject();
}
