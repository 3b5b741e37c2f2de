// The program's entry: registers the automation objects of the platform and of the host, builds
// the application and its forms, and runs the message loop unless the sign-in failed.
#include "app/Main_FRM.h"
#include "app/application.h"
#include "app/formLogin.h"
#include "app/frmAmbulatorio.h"
#include "host/server/hostserver.h"
#include "host/sso/zorpasso.h"
#include "platform/filesystemobject.h"
#include "platform/foengine.h"
#include "platform/msxmldom.h"
#include "platform/xdom.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::registerXdom();
    platform::registerFoEngine();
    platform::registerMsxmlDom();
    platform::registerFileSystemObject();
    hostserver::registerServer();
    host::registerZorpaSso();

    QApplication app(argc, argv);
    application::SpeakItalian(); // as on the doctors' desks, whatever this machine's locale
    application::UseTitle();
    // The main window signs the doctor in while it is made; the other two forms are never shown.
    // The main window is not deleted when it closes: what it made for the life of the process (the
    // bridge with its open server session and call log) ends with the process, untouched.
    auto *mainWindow = new TfrmMain();
    new TfrmLogin(mainWindow); // owned by the main window
    new TfrmDatiAmbulatorio(mainWindow);
    if (application::Terminated())
        return 0;
    mainWindow->show();
    return app.exec();
}
