#pragma once
// What the program's entry and the main window share about the application as a whole: the
// request to terminate (a failed sign-in), the clock of the start-up and the language. All are
// hooks so that tests can drive the start-up in their own process.
#include <QDateTime>
#include <functional>

namespace application {

// Asks the application to end: a running message loop stops, and the entry does not start one.
void Terminate();
bool Terminated();
void ResetTerminated(); // for tests

// The current date and time; tests may inject another clock (nullptr restores the real one).
QDateTime Now();
void SetNowSource(std::function<QDateTime()> source);

// The program speaks Italian whatever the machine's locale: the standard buttons of the boxes and
// dialogs, and the month and day names of the date pickers' calendars. Call after the
// application object is made, before the first window.
void SpeakItalian();

// Caption of the plain message boxes: the program's title.
inline constexpr const char *Title = "Quorvel";

// Names the application by its title, so that the boxes shown beneath the program (the workbook
// writer's, the bridge's, the standard error box), which take the application's name, carry the
// same caption as the program's own. Call after the application object is made.
void UseTitle();

} // namespace application
