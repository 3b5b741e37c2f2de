#pragma once
// The sign-in routine: connects the bridge with the doctor's credentials and fills the doctor record.
#include <QString>

class TUser;
class Tzt_wrap_quenbrik;

namespace login {

// True when the doctor is admitted (connection accepted and host user type exactly "T").
// Shows its own refusal messages; the record is filled in place and may stay partly filled.
bool proceed(const QString &sUsername, const QString &sPassword, TUser &user, Tzt_wrap_quenbrik &quenbrik);

} // namespace login
