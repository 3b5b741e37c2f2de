#pragma once
// "ZorpaSSO", the host's single sign-on object:
//   Login(application by reference, executable name, flag) -> the text of "sso_reply.txt" in the
//   host folder (the App Paths "Path" of ZELTRACO.EXE in the registry), its lines ended by CR LF.
// A missing reply file raises, as a sign-on service that is not running would.
namespace host {
void registerZorpaSso(); // registers the ProgID "ZorpaSSO"
} // namespace host
