// Handlers of the main window whose behaviour comes with their own concern (campaign choice, age
// bands, extraction, eligible patients, exports). Each concern moves its handlers out of here.
#include "app/Main_FRM.h"

void TfrmMain::btn_CaricaClick() {}
void TfrmMain::Button1Click() {}
void TfrmMain::btn_saveClick() {}
void TfrmMain::chk_influenzaClick() {}
void TfrmMain::chk_pneumococcoClick() {}
void TfrmMain::btn_vaccinabiliClick() {}
void TfrmMain::btn_save_csvClick() {}
void TfrmMain::chk_meningococcoClick() {}
void TfrmMain::chk_tetanoClick() {}
void TfrmMain::btn_Salva_VaccinabiliClick() {}
void TfrmMain::chk_influenza_vit_DClick() {}
void TfrmMain::btn_EstraiNoVaxClick() {}
void TfrmMain::chk_covidClick() {}
void TfrmMain::rbEsecutoreClick() {}
void TfrmMain::chk_zosterClick() {}
void TfrmMain::edt_coorte1Change() {}
void TfrmMain::edt_coorte2Change() {}
void TfrmMain::GridQuorvelTitleClick(QTableView *, int) {}
bool TfrmMain::ClientDSQuorvelFilterRecord(platform::ClientDataSet &) { return true; }
