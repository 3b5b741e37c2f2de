// Handlers of the main window whose behaviour comes with their own concern (campaign choice, age
// bands, extraction, eligible patients, exports). Each concern moves its handlers out of here.
#include "app/Main_FRM.h"

void TfrmMain::Button1Click() {}
void TfrmMain::btn_saveClick() {}
void TfrmMain::btn_save_csvClick() {}
void TfrmMain::btn_Salva_VaccinabiliClick() {}
