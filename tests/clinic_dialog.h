#pragma once
// Answers the clinic data dialog that the regional registry file opens, from a test that then
// presses the export button.
#include "app/frmAmbulatorio.h"
#include "app_test_host.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace apptest {

// Answers the next clinic data dialog: types the search text, or waits for the stored municipality
// that the dialog shows as it opens, and presses "OK"; or presses "Annulla". A dialog still
// open after "OK" is cancelled, so that a failing case cannot hang.
inline void answerClinicDialog(bool accept = true, const QString &search = QString())
{
    QTimer::singleShot(0, [accept, search] {
        auto *dialog = qobject_cast<TfrmDatiAmbulatorio *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (accept) {
            auto *istat = child<QLineEdit>(dialog, "edt_comune_istat");
            if (!search.isEmpty())
                child<QLineEdit>(dialog, "edt_rampa")->setText(search);
            else
                (void)QTest::qWaitFor([istat] { return !istat->text().isEmpty(); }, 5000);
            child<QPushButton>(dialog, "Button1")->click();
        }
        if (dialog->isVisible())
            child<QPushButton>(dialog, "Button2")->click();
    });
}

} // namespace apptest
