#pragma once
// Process environment: the program's folder, the current folder, pauses, the tick count and the
// roaming application-data folder. Tests may make pauses instant and inject the clock.
#include <QString>
#include <functional>

namespace platform {

// The folder of the running executable, ending in "/". Tests may override it.
QString programDirectory();
void setProgramDirectory(const QString &dir); // "" restores the real one

QString currentDirectory(); // ends in "/"
bool setCurrentDirectory(const QString &dir);

// Sleep(ms). With instant sleep on, returns at once but still counts the pause.
void sleepMs(int ms);
void setInstantSleep(bool instant);
int totalSleptMs(); // sum of requested pauses since the last reset
void resetSleepCount();

// GetTickCount: a steady clock in milliseconds as 32-bit unsigned (wraps after ~49.7 days).
quint32 tickCount();
void setTickSource(std::function<quint32()> source); // nullptr restores the steady clock

// Roaming application-data folder: $XDG_DATA_HOME or ~/.local/share, ending in "/".
QString appDataDirectory();

} // namespace platform
