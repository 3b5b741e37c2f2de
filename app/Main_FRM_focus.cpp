// The main window: where the keyboard focus goes when the program takes away the control that
// holds it.
#include "app/Main_FRM.h"

#include "ui_Main_FRM.h"

bool TfrmMain::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab come from a control that is enabled and shown. One that the program disables
    // or hides while it holds the focus makes Qt hand the focus on along the tab chain, where the
    // next control may be "Esci", and a stray Space or Enter would end the program.
    QWidget *focus = focusWidget();
    if (!focus || (focus->isEnabled() && focus->isVisibleTo(this)))
        return QMainWindow::focusNextPrevChild(next);
    if (QWidget *rifugio = RifugioFocus())
        rifugio->setFocus(Qt::OtherFocusReason);
    else
        focus->clearFocus();
    return true;
}

QWidget *TfrmMain::RifugioFocus() const
{
    const Ui::frmMain &f = *m_ui;
    const bool pazienti = f.GridPazienti->isVisibleTo(this) && !f.GridQuorvel->isVisibleTo(this);
    QWidget *const candidati[] = {pazienti ? f.btn_vaccinabili : f.btn_Carica, pazienti ? f.btn_Carica : f.btn_vaccinabili,
                                  pazienti ? f.GridPazienti : f.GridQuorvel};
    for (QWidget *w : candidati) {
        if (w->isEnabled() && w->isVisibleTo(this) && w->focusPolicy() != Qt::NoFocus)
            return w;
    }
    return nullptr;
}
