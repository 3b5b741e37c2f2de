/*
 * Implements the variant type that late-bound calls pass around, its conversions, a name-keyed
 * method table for dispatch objects and a process-wide table of ProgID factories. A variant keeps
 * a type tag and a separate member for each kind of value, and only the member that matches the
 * tag is read. Any conversion that cannot be made throws AutomationError with DISP_E_TYPEMISMATCH.
 * The method table and the ProgID table both lower-case names when storing and when looking up, so
 * registration and calls agree whatever the case.
 */
#include "platform/automation.h"

#include <QLocale>
#include <cmath>

namespace platform {

OleVariant::OleVariant(const QString &text) : m_type(Type::String), m_text(text) {}
OleVariant::OleVariant(const char *text) : m_type(Type::String), m_text(QString::fromUtf8(text)) {}
OleVariant::OleVariant(qint32 number) : m_type(Type::Int), m_int(number) {}
OleVariant::OleVariant(bool flag) : m_type(Type::Bool), m_bool(flag) {}
OleVariant::OleVariant(double number) : m_type(Type::Double), m_double(number) {}
// A null pointer becomes Empty, so toDispatch on it throws instead of returning a null object.
OleVariant::OleVariant(DispatchPtr object)
    : m_type(object ? Type::Dispatch : Type::Empty), m_object(std::move(object))
{
}

OleVariant OleVariant::null()
{
    // Each named factory starts from the default Empty variant and then sets only the tag and the
    // member it uses.
    OleVariant v;
    v.m_type = Type::Null;
    return v;
}

OleVariant OleVariant::date(double automationDate)
{
    OleVariant v;
    v.m_type = Type::Date;
    v.m_double = automationDate;
    return v;
}

OleVariant OleVariant::error(qint32 scode)
{
    OleVariant v;
    v.m_type = Type::Error;
    v.m_error = scode;
    return v;
}

namespace {
// Marked noreturn, so the switch cases that call it need no break and never fall into the next
// case.
[[noreturn]] void nullConversion()
{
    throw AutomationError(QStringLiteral("Could not convert variant of type (Null) into the requested type"),
                          DISP_E_TYPEMISMATCH);
}
[[noreturn]] void badConversion(const QString &what)
{
    throw AutomationError(QStringLiteral("Could not convert variant %1").arg(what), DISP_E_TYPEMISMATCH);
}
QString formatDouble(double d)
{
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}
// The limits sit half a unit outside the qint32 range, so values that round into range are
// accepted: 2147483647.4 gives 2147483647, while 2147483647.6 throws, and so do NaN and
// infinities.
qint32 roundToInt(double d)
{
    if (!std::isfinite(d) || d > 2147483647.5 || d < -2147483648.5)
        badConversion(QStringLiteral("(Double) into (Integer): overflow"));
    // For example, 2.5 gives 2 and 3.5 gives 4.
    return qint32(std::nearbyint(d)); // default rounding mode: half to even
}
} // namespace

QString OleVariant::toString() const
{
    switch (m_type) {
    // Empty converts to an empty string. Bool gives "True" or "False".
    case Type::Empty: return QString();
    case Type::Null: nullConversion();
    case Type::String: return m_text;
    case Type::Int: return QString::number(m_int);
    case Type::Bool: return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Double: return formatDouble(m_double);
    case Type::Date: return formatDouble(m_double);
    case Type::Error: badConversion(QStringLiteral("of type (Error) into (String)"));
    case Type::Dispatch: badConversion(QStringLiteral("of type (Dispatch) into (String)"));
    }
    // Reached only if m_type holds a value outside the enumerators.
    return QString();
}

qint32 OleVariant::toInt() const
{
    switch (m_type) {
    case Type::Empty: return 0;
    case Type::Null: nullConversion();
    case Type::String: {
        const QString t = m_text.trimmed();
        bool ok = false;
        // An exact integer parse comes first, so a large whole number does not pass through a
        // double.
        const qint32 n = t.toInt(&ok);
        if (ok)
            return n;
        // Next comes a C-locale parse, so the decimal point is '.' whatever the user's locale.
        // "3.7" gives 4, "2.5" gives 2, "1e3" gives 1000 and "abc" throws.
        const double d = QLocale::c().toDouble(t, &ok);
        if (ok)
            return roundToInt(d);
        badConversion(QStringLiteral("of type (String) \"%1\" into (Integer)").arg(m_text));
    }
    case Type::Int: return m_int;
    case Type::Bool: return m_bool ? -1 : 0;
    case Type::Double:
    case Type::Date: return roundToInt(m_double);
    case Type::Error: badConversion(QStringLiteral("of type (Error) into (Integer)"));
    case Type::Dispatch: badConversion(QStringLiteral("of type (Dispatch) into (Integer)"));
    }
    return 0;
}

bool OleVariant::toBool() const
{
    switch (m_type) {
    case Type::Empty: return false;
    case Type::Null: nullConversion();
    case Type::String: {
        const QString t = m_text.trimmed();
        // After trimming, "true" and "false" in any case are accepted. Any other text must be a
        // number: "0" gives false, "0.5" gives true and "yes" throws.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = QLocale::c().toDouble(t, &ok);
        if (ok)
            return d != 0.0;
        badConversion(QStringLiteral("of type (String) \"%1\" into (Boolean)").arg(m_text));
    }
    case Type::Int: return m_int != 0;
    case Type::Bool: return m_bool;
    case Type::Double:
    case Type::Date: return m_double != 0.0;
    case Type::Error: badConversion(QStringLiteral("of type (Error) into (Boolean)"));
    case Type::Dispatch: badConversion(QStringLiteral("of type (Dispatch) into (Boolean)"));
    }
    return false;
}

double OleVariant::toDouble() const
{
    switch (m_type) {
    case Type::Empty: return 0.0;
    case Type::Null: nullConversion();
    case Type::String: {
        bool ok = false;
        const double d = QLocale::c().toDouble(m_text.trimmed(), &ok);
        if (ok)
            return d;
        badConversion(QStringLiteral("of type (String) \"%1\" into (Double)").arg(m_text));
    }
    case Type::Int: return m_int;
    case Type::Bool: return m_bool ? -1.0 : 0.0;
    case Type::Double:
    case Type::Date: return m_double;
    case Type::Error: badConversion(QStringLiteral("of type (Error) into (Double)"));
    case Type::Dispatch: badConversion(QStringLiteral("of type (Dispatch) into (Double)"));
    }
    return 0.0;
}

DispatchPtr OleVariant::toDispatch() const
{
    if (m_type != Type::Dispatch)
        badConversion(QStringLiteral("into (Dispatch)"));
    return m_object;
}

bool OleVariant::operator==(const OleVariant &o) const
{
    // The tags must match, so Int 1 and Double 1.0 are unequal. Two Empty or two Null variants are
    // always equal, dispatch objects compare by pointer identity, and a NaN double never equals
    // itself.
    if (m_type != o.m_type)
        return false;
    switch (m_type) {
    case Type::Empty:
    case Type::Null: return true;
    case Type::String: return m_text == o.m_text;
    case Type::Int: return m_int == o.m_int;
    case Type::Bool: return m_bool == o.m_bool;
    case Type::Double:
    case Type::Date: return m_double == o.m_double;
    case Type::Error: return m_error == o.m_error;
    case Type::Dispatch: return m_object == o.m_object;
    }
    return false;
}

OleVariant MethodTableDispatch::invoke(const QString &method, OleArgs &args)
{
    // The name is lower-cased to match the keys stored by addMethod. The error message quotes the
    // name as the caller passed it.
    const auto it = m_methods.constFind(method.toLower());
    if (it == m_methods.constEnd())
        throw AutomationError(QStringLiteral("Method '%1' not supported by automation object").arg(method),
                              DISP_E_UNKNOWNNAME);
    // args goes to the method by reference, so the method's writes reach the caller's list.
    return it.value()(args);
}

// Adding a name a second time, in any case, replaces the earlier method.
void MethodTableDispatch::addMethod(const QString &name, Method method) { m_methods.insert(name.toLower(), std::move(method)); }

OleVariant MethodTableDispatch::arg(const OleArgs &args, int n)
{
    // This lets a method treat missing trailing arguments like omitted optional ones: with two
    // arguments passed, arg(args, 2) gives an Error variant with DISP_E_PARAMNOTFOUND.
    return n < args.size() ? args.at(n) : OleVariant::paramNotFound();
}

namespace automation {
namespace {
QHash<QString, Factory> &factories()
{
    // One table serves the whole process. It is built on first use, so registrations made while
    // other files run their static initialisers find it already constructed.
    static QHash<QString, Factory> table;
    return table;
}
} // namespace

// Registering an existing ProgID again, in any case, replaces its factory.
void registerProgId(const QString &progId, Factory factory) { factories().insert(progId.toLower(), std::move(factory)); }
void unregisterProgId(const QString &progId) { factories().remove(progId.toLower()); }
bool isRegistered(const QString &progId) { return factories().contains(progId.toLower()); }

DispatchPtr createOleObject(const QString &progId)
{
    const auto it = factories().constFind(progId.toLower());
    if (it == factories().constEnd())
        throw AutomationError(QStringLiteral("Invalid class string"), qint32(0x800401F3));
    // The factory runs on every call, so each call gets whatever object the factory builds. A
    // factory that returns null is reported as a failure, so callers never receive a null object.
    DispatchPtr object = it.value()();
    if (!object)
        throw AutomationError(QStringLiteral("Server execution failed"), qint32(0x80080005));
    return object;
}
} // namespace automation
} // namespace platform
