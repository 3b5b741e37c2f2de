// Handlers of the main window whose behaviour comes with their own concern (campaign choice, age
// bands, extraction, eligible patients, exports). Each concern moves its handlers out of here.
#include "app/Main_FRM.h"
